// Modal analysis timings on a generated bridge frame with density (bridge_frame.hpp): the steps
// of the dense road one by one, the decomposition by LAPACK dsyevd and by Eigen side by side, the
// whole modal_analysis and modal_frequencies calls, and a CQC response spectrum over every mode.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: modal_bench [target free DOF count=2000] [--no-eigen] [--threads N]
//   One size per process, so the peak RSS is that size's. The free DOF count is the largest the
//   generator reaches at or below the target.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tbb/global_control.h>

#include <thread>

#include "bridge_frame.hpp"
#include "peak_rss.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_assembly/assembly.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/symmetric_eigen.hpp"

namespace {

using namespace brq_analysis::dynamics;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs f once, adds its seconds to `total`, prints the label with the time and the process's peak
// RSS so far, and returns f's result.
template <typename F>
auto timed(const char* what, double& total, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  auto result = f();
  const double s = seconds_since(t0);
  total += s;
  std::printf("  %-28s %9.3f s   peak RSS %6ld MB\n", what, s, peak_rss_mb());
  return result;
}

// The road of modal_analysis step by step (no nodal masses).
void steps(const brq_model::Model& model, bool eigen_reference) {
  double total = 0.0;
  std::printf("modal_analysis, step by step:\n");
  // The fields are filled in dependency order: `index` before `dofs` and `rotations`, and
  // `rotations` before `bars`, which feed both the mass and the stiffness. K is returned beside
  // the model in sparse form, because dm.stiffness holds the dense one.
  auto prepared = timed("assembly (K sparse, M dense)", total, [&] {
    detail::DenseModel dm;
    dm.index = brq_model::validate(model);
    dm.dofs = brq_assembly::DofMap::build(model, dm.index);
    dm.rotations = brq_assembly::node_rotations(model, dm.index);
    const auto bars = brq_assembly::bar_kinematics(model, dm.index, dm.rotations);
    dm.mass = brq_assembly::assemble_mass(bars, dm.dofs, dm.rotations);
    const auto springs = brq_assembly::elastic_springs(model, dm.index);
    // std::move only casts and pair's constructor takes references. So `dm` is moved only after
    // assemble_stiffness has read dm.dofs.
    return std::pair{std::move(dm), brq_assembly::assemble_stiffness(bars, dm.dofs, springs)};
  });
  detail::DenseModel& dm = prepared.first;
  dm.stiffness = timed("dense conversion of K", total, [&] { return detail::dense_from_csc(prepared.second); });
  // The lower Cholesky factor L of the mass matrix. Both the reduction and the back-substitution
  // below use it.
  const DenseMatrix l = timed("factorisation (Cholesky of M)", total, [&] { return *cholesky_lower(dm.mass); });
  DenseMatrix c = timed("reduction L^-1 K L^-T", total, [&] { return detail::reduce_to_standard(dm.stiffness, l); });
  // The copy is taken before the decomposition overwrites c with eigenvectors. With --no-eigen an
  // empty matrix avoids the copy.
  DenseMatrix reference = eigen_reference ? c : DenseMatrix{};
  std::vector<double> values;
  const double before = total;
  timed("decomposition (dsyevd)", total, [&] {
    return detail::symmetric_eigen(c, values, detail::EigenOutput::ValuesAndVectors);
  });
  // The decomposition's own time is the growth of `total` across the call. It is the divisor of
  // the ratio printed after the sum.
  const double decomposition = total - before;
  // Maps the eigenvectors Y left in c to L^-T Y in place. The lambda returns 0 only because
  // `timed` returns f's result.
  timed("back-substitution L^-T Y", total, [&] {
    detail::back_transform(l, c);
    return 0;
  });
  const ModalResult result = timed("result (modal quantities)", total, [&] {
    // Column j of c occupies values j*n to (j+1)*n, and becomes the vector of mode j.
    std::vector<std::vector<double>> vectors(c.n);
    for (std::size_t j = 0; j < c.n; ++j)
      vectors[j].assign(c.values.begin() + static_cast<std::ptrdiff_t>(j * c.n),
                        c.values.begin() + static_cast<std::ptrdiff_t>((j + 1) * c.n));
    return modal_result_from_eigen(model.nodes, dm.index, dm.dofs, dm.rotations, dm.mass, values, vectors);
  });
  std::printf("  %-28s %9.3f s   (%.2f x the decomposition)\n", "sum of the steps", total, total / decomposition);
  std::printf("  first frequencies: %.4f %.4f %.4f Hz; X ratio over all modes %.12f\n", result.modes[0].frequency,
              result.modes[1].frequency, result.modes[2].frequency, result.cumulative_ratio.back()[0]);
  if (eigen_reference) {
    std::vector<double> eigen_values;
    double eigen_total = 0.0;
    timed("decomposition (Eigen)", eigen_total, [&] {
      return detail::symmetric_eigen(reference, eigen_values, detail::EigenOutput::ValuesAndVectors,
                                     detail::SymmetricEigenMethod::Eigen);
    });
    double worst = 0.0;
    // The two eigenvalue lists are compared index by index. Differences are scaled by the last,
    // largest eigenvalue, so they read as fractions of it.
    for (std::size_t k = 0; k < values.size(); ++k)
      worst = std::max(worst, std::fabs(values[k] - eigen_values[k]) / std::fabs(values.back()));
    std::printf("  dsyevd against Eigen: largest eigenvalue difference %.2e of the largest eigenvalue\n", worst);
  }
}

// Largest relative gap between the combined CQC displacements and Σ_i Σ_k (d_i·ρ_ik)·d_k summed
// in that order, over 32 DOFs spread along the layout.
double cqc_sequential_gap(const ModalResult& modal, const SpectralResponse& cqc) {
  std::vector<double> omegas;
  for (const Mode& m : modal.modes) omegas.push_back(m.omega);
  // The damping ratio of 0.05 is the same for every mode and matches the response_spectrum calls
  // in main.
  const CqcRho rho = CqcRho::new_equal(omegas, 0.05);
  const auto& d = cqc.modal_displacements;
  double worst = 0.0;
  for (std::size_t sample = 0; sample < 32; ++sample) {
    // The samples are spread evenly over the DOFs: with 6000 DOFs, j = 0, 187, 375 and so on. With
    // fewer than 32 DOFs, some indices repeat.
    const std::size_t j = sample * cqc.displacements.size() / 32;
    double s = 0.0;
    for (std::size_t i = 0; i < d.size(); ++i)
      for (std::size_t k = 0; k < d.size(); ++k) s += (d[i][j] * rho.rho[i * rho.n + k]) * d[k][j];
    // A slightly negative sum from rounding is clamped to zero. DOFs with no response are skipped,
    // since a relative gap to zero has no meaning.
    const double exact = std::sqrt(std::max(s, 0.0));
    if (exact > 0.0) worst = std::max(worst, std::fabs(cqc.displacements[j] - exact) / exact);
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t target = 2000;
  bool eigen_reference = true;
  // hardware_concurrency may return 0. The max with 1 below turns that into one thread.
  std::size_t threads = std::thread::hardware_concurrency();
  for (int i = 1; i < argc; ++i) {
    // Any argument that is not a flag is read as the target. A non-number parses to 0 and fails
    // the range check. So does a trailing --threads with no value, because it is parsed as the
    // target.
    if (std::strcmp(argv[i], "--no-eigen") == 0)
      eigen_reference = false;
    else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
      threads = static_cast<std::size_t>(std::strtoul(argv[++i], nullptr, 10));
    else
      target = static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10));
  }
  if (target == 0 || target > kMaxDenseEigenOrder) {
    std::fprintf(stderr, "target free DOF count must be between 1 and %zu\n", kMaxDenseEigenOrder);
    return 2;
  }
  // A false return only prints a warning, and the run goes on.
  if (!brq_solver::init_blas()) std::printf("warning: sequential BLAS build\n");
  // The cap lives until main returns, so it covers the step-by-step run and every whole call
  // below.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, std::max<std::size_t>(threads, 1));
  const brq_model::Model model = brq_bench::dense_bridge(target).first;
  std::printf("bridge frame: %zu nodes, %zu bars, %zu free DOFs; %zu worker threads, one BLAS thread\n",
              model.nodes.size(), model.bars.size(), brq_bench::free_dofs(model), std::max<std::size_t>(threads, 1));
  steps(model, eigen_reference);

  double total = 0.0;
  // A single call, to set against the sum of the steps printed above.
  const ModalResult modal = timed("modal_analysis (whole call)", total, [&] { return modal_analysis(model, {}); });
  timed("modal_frequencies", total, [&] { return modal_frequencies(model); });
  const Spectrum spectrum{Spectrum::Ec8Elastic{2.943, 1.2, 0.15, 0.5, 2.0, 1.0}};
  const SpectralResponse srss = timed("response_spectrum SRSS", total, [&] {
    return response_spectrum(modal, 1, spectrum, ModalCombination::Srss, 0.05);
  });
  // SRSS and CQC use the same modes, spectrum and damping, so their base shears differ only by the
  // combination rule.
  const SpectralResponse cqc = timed("response_spectrum CQC", total, [&] {
    return response_spectrum(modal, 1, spectrum, ModalCombination::Cqc, 0.05);
  });
  std::printf("  base shear Y: SRSS %.6g, CQC %.6g (%zu modes x %zu DOFs)\n", srss.base_shear, cqc.base_shear,
              modal.modes.size(), cqc.displacements.size());
  std::printf("  CQC blocked product against the sequential double sum (32 DOFs): largest relative difference %.2e\n",
              cqc_sequential_gap(modal, cqc));
  return 0;
}
