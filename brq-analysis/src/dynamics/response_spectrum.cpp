// Modal peaks of a response-spectrum analysis and their SRSS or CQC combination.
#include "brq_analysis/dynamics/response_spectrum.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/ordered_parallel.hpp"
#include "lapack.hpp"
#include "modal_sums.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr double kRigidOmega = 1e-9;  // modes at or below contribute nothing
constexpr std::size_t kDofBlock = 256;  // DOFs per matrix product

void modal_peaks(const ModalResult& modal, std::size_t dir, const Spectrum& spectrum, SpectralResponse& out) {
  detail::require(dir < 6, "response_spectrum: direction must be 0..5");
  const std::size_t n_full = modal.modes.empty() ? 0 : modal.modes.front().shape.size();
  out.modal_base_shears.reserve(modal.modes.size());
  out.modal_displacements.reserve(modal.modes.size());
  for (const Mode& mode : modal.modes) {
    const double sa = spectrum.sa(mode.period);
    const double gamma = mode.participation[dir];
    const bool flexible = mode.omega > kRigidOmega;  // false for NaN
    out.modal_base_shears.push_back(flexible ? sa * mode.effective_mass[dir] : 0.0);
    const double c = flexible ? (sa / (mode.omega * mode.omega)) * gamma : 0.0 * gamma;
    std::vector<double> d(n_full, 0.0);
    const std::size_t m = std::min(n_full, mode.shape.size());
    for (std::size_t j = 0; j < m; ++j) d[j] = c * mode.shape[j];
    out.modal_displacements.push_back(std::move(d));
  }
}

void combine_srss(SpectralResponse& out) {
  double s = 0.0;
  for (double v : out.modal_base_shears) s += v * v;
  out.base_shear = std::sqrt(s);
  for (const auto& d : out.modal_displacements)
    for (std::size_t j = 0; j < d.size(); ++j) out.displacements[j] += d[j] * d[j];
  for (double& v : out.displacements) v = std::sqrt(v);
}

// Per DOF j: Σ_i d_i[j]·(Σ_k ρ_ik·d_k[j]). The inner sums of a block of DOFs are one matrix
// product T = D·ρᵀ; they agree with the plain double sum to rounding. Blocks of DOFs are
// independent and each product runs on one BLAS thread, so no result depends on the thread count.
void combine_cqc(const CqcRho& rho, SpectralResponse& out) {
  out.base_shear = detail::sqrt_of_sum(detail::quadratic_form(out.modal_base_shears, rho));
  const auto& d = out.modal_displacements;
  const std::size_t modes = d.size();
  const int m = detail::lapack_int(modes);
  detail::pin_blas_threads();
  const std::size_t n_full = out.displacements.size();
  // Fixed blocks: a block's rows never depend on how the work is shared out.
  const std::size_t blocks = (n_full + kDofBlock - 1) / kDofBlock;
  const std::vector<std::vector<double>> combined =
      brq_model::parallel_map_ordered<std::vector<double>>(blocks, 1, [&](std::size_t b) {
        const std::size_t first = b * kDofBlock, rows = std::min(kDofBlock, n_full - first);
        std::vector<double> block(rows * modes), inner(rows * modes);
        for (std::size_t i = 0; i < modes; ++i)
          std::copy_n(d[i].begin() + static_cast<std::ptrdiff_t>(first), rows,
                      block.begin() + static_cast<std::ptrdiff_t>(i * rows));
        // Row-major ρ read as a column-major matrix is ρᵀ.
        const int ld = detail::lapack_int(rows);
        const double one = 1.0, zero = 0.0;
        dgemm_("N", "N", &ld, &m, &m, &one, block.data(), &ld, rho.rho.data(), &m, &zero, inner.data(), &ld, 1, 1);
        std::vector<double> acc(rows, 0.0);
        for (std::size_t i = 0; i < modes; ++i)
          for (std::size_t j = 0; j < rows; ++j) acc[j] += block[i * rows + j] * inner[i * rows + j];
        for (double& v : acc) v = detail::sqrt_of_sum(v);
        return acc;
      });
  for (std::size_t b = 0; b < blocks; ++b)
    std::copy(combined[b].begin(), combined[b].end(), out.displacements.begin() + static_cast<std::ptrdiff_t>(b * kDofBlock));
}

SpectralResponse analyse(const ModalResult& modal, std::size_t dir, const Spectrum& spectrum,
                         ModalCombination rule, const CqcRho* rho) {
  SpectralResponse out;
  modal_peaks(modal, dir, spectrum, out);
  if (modal.modes.empty()) return out;
  out.displacements.assign(out.modal_displacements.front().size(), 0.0);
  if (rule == ModalCombination::Srss)
    combine_srss(out);
  else
    combine_cqc(*rho, out);
  return out;
}

std::vector<double> omegas_of(const ModalResult& modal) {
  std::vector<double> w;
  w.reserve(modal.modes.size());
  for (const Mode& mode : modal.modes) w.push_back(mode.omega);
  return w;
}

}  // namespace

SpectralResponse response_spectrum(const ModalResult& modal, std::size_t dir, const Spectrum& spectrum,
                                   ModalCombination rule, double xi) {
  if (rule == ModalCombination::Srss) return analyse(modal, dir, spectrum, rule, nullptr);
  const CqcRho rho = CqcRho::new_equal(omegas_of(modal), xi);
  return analyse(modal, dir, spectrum, rule, &rho);
}

SpectralResponse response_spectrum_modal_damping(const ModalResult& modal, std::size_t dir,
                                                 const Spectrum& spectrum, std::span<const double> xis,
                                                 ModalCombination rule) {
  if (rule == ModalCombination::Srss) return analyse(modal, dir, spectrum, rule, nullptr);
  detail::require(xis.size() == modal.modes.size(), "response_spectrum_modal_damping: one damping ratio per mode");
  const CqcRho rho = CqcRho::new_unequal(omegas_of(modal), xis);
  return analyse(modal, dir, spectrum, rule, &rho);
}

}  // namespace brq_analysis::dynamics
