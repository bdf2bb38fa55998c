// Modal peaks of a response-spectrum analysis and their SRSS or CQC combination.
#include "brq_analysis/dynamics/response_spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "lapack.hpp"
#include "modal_sums.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr double kRigidOmega = 1e-9;           // modes at or below contribute nothing
constexpr std::size_t kDofBlock = 256;         // DOFs per matrix product
constexpr std::size_t kModesPerProduct = 256;  // columns of ρ per product
constexpr std::size_t kBlocksPerWave = 8;      // blocks whose products are held at once

// Γ·Sa/ω² as (Sa/ω²)·Γ, and the power of two each of its products with φ is scaled back by: 0,
// unless that factor alone passes the largest double though its inputs are finite; then Sa is
// scaled down first, so that every peak that fits comes out finite.
std::pair<double, int> peak_factor(double sa, double omega, double gamma) {
  const double c = (sa / (omega * omega)) * gamma;
  if (!std::isinf(c) || !std::isfinite(sa) || !std::isfinite(omega) || !std::isfinite(gamma)) return {c, 0};
  int shift = 0;
  std::frexp(sa, &shift);
  return {(std::ldexp(sa, -shift) / (omega * omega)) * gamma, shift};
}

void modal_peaks(const ModalResult& modal, std::size_t dir, const Spectrum& spectrum, SpectralResponse& out) {
  detail::require(dir < 6, "response_spectrum: direction must be 0..5");
  const std::size_t n_full = modal.modes.empty() ? 0 : modal.modes.front().shape.size();
  out.modal_base_shears.reserve(modal.modes.size());
  out.modal_displacements.reserve(modal.modes.size());
  for (std::size_t k = 0; k < modal.modes.size(); ++k) {
    const Mode& mode = modal.modes[k];
    const double sa = spectrum.sa(mode.period);
    const double gamma = mode.participation[dir];
    const bool flexible = mode.omega > kRigidOmega;  // false for NaN
    // An ordinate past the largest double (an elastic spectrum of ag = 1e308) is no peak; NaN
    // passes through.
    if (flexible && std::isinf(sa))
      detail::refuse_overflow(
          brq_model::fmt("the spectrum ordinate at the period of mode {} (T = {} s)", k, mode.period));
    const double shear = flexible ? sa * mode.effective_mass[dir] : 0.0;
    if (std::isinf(shear) && std::isfinite(sa) && std::isfinite(mode.effective_mass[dir]))
      detail::refuse_overflow(brq_model::fmt("the base shear of mode {}", k));
    out.modal_base_shears.push_back(shear);
    const auto [c, shift] = flexible ? peak_factor(sa, mode.omega, gamma) : std::pair{0.0 * gamma, 0};
    std::vector<double> d(n_full, 0.0);
    const std::size_t m = std::min(n_full, mode.shape.size());
    for (std::size_t j = 0; j < m; ++j) {
      const double product = c * mode.shape[j];
      d[j] = shift == 0 ? product : std::ldexp(product, shift);
      if (std::isinf(d[j]) && std::isfinite(c) && std::isfinite(mode.shape[j]))
        detail::refuse_overflow(brq_model::fmt("the peak displacement of mode {} at DOF {}", k, j));
    }
    out.modal_displacements.push_back(std::move(d));
  }
}

// The scale of each DOF in [first, first + rows): that of its largest modal peak.
std::vector<detail::MagnitudeScale> dof_scales(const std::vector<std::vector<double>>& d, std::size_t first,
                                               std::size_t rows) {
  std::vector<double> largest(rows, 0.0);
  for (const std::vector<double>& mode : d)
    for (std::size_t j = 0; j < rows; ++j)
      if (std::isfinite(mode[first + j])) largest[j] = std::fmax(largest[j], std::fabs(mode[first + j]));
  return {largest.begin(), largest.end()};
}

// √ of DOF j's scaled sum, scaled back; refused naming the DOF when it does not fit.
double dof_root(double s, const detail::MagnitudeScale& scale, std::size_t j) {
  const std::optional<double> v = scale.up(detail::sqrt_of_sum(s));
  if (!v) detail::refuse_overflow(brq_model::fmt("the combined displacement at DOF {}", j));
  return *v;
}

void combine_srss(SpectralResponse& out) {
  out.base_shear = detail::srss_root(out.modal_base_shears, "the combined base shear");
  const std::size_t n_full = out.displacements.size();
  const std::vector<detail::MagnitudeScale> scales = dof_scales(out.modal_displacements, 0, n_full);
  std::vector<double> sums(n_full, 0.0);
  for (const auto& d : out.modal_displacements)
    for (std::size_t j = 0; j < n_full; ++j) {
      const double x = scales[j].down(d[j]);
      sums[j] += x * x;
    }
  for (std::size_t j = 0; j < n_full; ++j) out.displacements[j] = dof_root(sums[j], scales[j], j);
}

// A block of DOFs: its peaks scaled down DOF by DOF, column-major (rows × modes), and their inner
// sums T = D·ρᵀ.
struct DofBlock {
  std::size_t first = 0, rows = 0;
  std::vector<detail::MagnitudeScale> scales;
  std::vector<double> peaks, inner;
};

DofBlock scaled_block(const std::vector<std::vector<double>>& d, std::size_t first, std::size_t rows) {
  DofBlock b{first, rows, dof_scales(d, first, rows), {}, {}};
  brq_solver::resize_with_read_slack(b.peaks, rows * d.size());
  brq_solver::resize_with_read_slack(b.inner, rows * d.size());
  for (std::size_t i = 0; i < d.size(); ++i)
    for (std::size_t j = 0; j < rows; ++j) b.peaks[i * rows + j] = b.scales[j].down(d[i][first + j]);
  return b;
}

// Columns [c0, c0 + kModesPerProduct) of a block's inner sums: one product on one BLAS thread.
// Row-major ρ read as a column-major matrix is ρᵀ; its column c0 starts at c0·m.
void inner_columns(const CqcRho& rho, DofBlock& b, std::size_t c0) {
  const int ld = detail::lapack_int(b.rows), m = detail::lapack_int(rho.n);
  const int cols = detail::lapack_int(std::min(kModesPerProduct, rho.n - c0));
  const double one = 1.0, zero = 0.0;
  dgemm_("N", "N", &ld, &cols, &m, &one, b.peaks.data(), &ld, rho.rho.data() + c0 * rho.n, &m, &zero,
         b.inner.data() + c0 * b.rows, &ld, 1, 1);
}

// Σ_i d_i[j]·T_ij in mode order for each DOF j of the block, its root scaled back.
std::vector<double> block_roots(const DofBlock& b, std::size_t modes) {
  std::vector<double> acc(b.rows, 0.0);
  for (std::size_t i = 0; i < modes; ++i)
    for (std::size_t j = 0; j < b.rows; ++j) acc[j] += b.peaks[i * b.rows + j] * b.inner[i * b.rows + j];
  for (std::size_t j = 0; j < b.rows; ++j) acc[j] = dof_root(acc[j], b.scales[j], b.first + j);
  return acc;
}

// Per DOF j: Σ_i d_i[j]·(Σ_k ρ_ik·d_k[j]), over each DOF's peaks scaled down. The inner sums of a
// block of DOFs are matrix products T = D·ρᵀ, a slice of ρ's columns at a time; they agree with
// the plain double sum to rounding. Blocks and slices are fixed and each product runs on one BLAS
// thread, so no result depends on the thread count. The products of a wave of blocks run as
// parallel items of a few hundred pairs of modes per DOF each: the calling thread looks for
// Ctrl-C at each of its items, and never waits long for the others' to end.
void combine_cqc(const CqcRho& rho, SpectralResponse& out) {
  const detail::MagnitudeScale shear_scale(detail::largest_finite_magnitude(out.modal_base_shears));
  std::vector<double> shears;
  shears.reserve(out.modal_base_shears.size());
  for (const double v : out.modal_base_shears) shears.push_back(shear_scale.down(v));
  out.base_shear =
      detail::scaled_root(detail::quadratic_form(shears, rho), shear_scale, "the combined base shear");
  const auto& d = out.modal_displacements;
  const std::size_t modes = d.size(), n_full = out.displacements.size();
  const std::size_t blocks = (n_full + kDofBlock - 1) / kDofBlock;
  const std::size_t slices = (modes + kModesPerProduct - 1) / kModesPerProduct;
  detail::pin_blas_threads();
  for (std::size_t first_block = 0; first_block < blocks; first_block += kBlocksPerWave) {
    const std::size_t wave = std::min(kBlocksPerWave, blocks - first_block);
    std::vector<DofBlock> held = brq_model::parallel_map_ordered<DofBlock>(wave, 1, [&](std::size_t k) {
      brq_model::check_interrupt();
      const std::size_t first = (first_block + k) * kDofBlock;
      return scaled_block(d, first, std::min(kDofBlock, n_full - first));
    });
    brq_model::parallel_for_ordered(wave * slices, 1, [&](std::size_t item) {
      brq_model::check_interrupt();
      inner_columns(rho, held[item / slices], (item % slices) * kModesPerProduct);
    });
    const std::vector<std::vector<double>> roots =
        brq_model::parallel_map_ordered<std::vector<double>>(wave, 1, [&](std::size_t k) {
          brq_model::check_interrupt();
          return block_roots(held[k], modes);
        });
    for (std::size_t k = 0; k < wave; ++k)
      std::copy(roots[k].begin(), roots[k].end(),
                out.displacements.begin() + static_cast<std::ptrdiff_t>(held[k].first));
  }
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
