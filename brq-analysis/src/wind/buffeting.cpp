// Spectral buffeting: preparation, stations, damping, the frequency loop and the per-DOF
// statistics. The modal products run as blocked matrix products on the stacked stations.
#include "brq_analysis/wind/buffeting.hpp"

#include <Eigen/Dense>
#include <chrono>
#include <cmath>
#include <numbers>

#include "brq_analysis/wind/synthesis.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "dynamics/lapack.hpp"
#include "wind/buffeting_profile.hpp"
#include "wind/wind_structure.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Clock = std::chrono::steady_clock;

// Euler–Mascheroni constant, used in the peak factor g = root + kEuler/root of dof_statistics.
constexpr double kEuler = 0.5772156649015329;
// Angular frequency at or below which a mode is treated as rigid. Such a mode gets no aerodynamic
// damping, no damping check and a zero transfer function.
constexpr double kRigidOmega = 1e-9;

WindError parameter_error(const std::string& text) { return WindError::detail(WindErrorKind::BuffetingParameter, text); }
WindError basis_error(const std::string& text) { return WindError::detail(WindErrorKind::ModalBasis, text); }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Validates the fields first, then zeta, the gust period, the grid size and the modes. A one-point
// grid is refused because trapezoid_weights gives it the single weight 0, so every integral would
// come out as zero.
void check_inputs(std::span<const dynamics::Mode> modes, const TurbulenceField& turbulence, const WindField& field,
                  double zeta, double gust_period) {
  WindField::validate(field);
  TurbulenceField::validate(turbulence);
  if (!std::isfinite(zeta) || !(zeta > 0.0))
    throw parameter_error(fmt("modal damping zeta must be finite and > 0 (got {})", zeta));
  if (!std::isfinite(gust_period) || !(gust_period > 0.0))
    throw parameter_error(fmt("gust reference period T must be finite and > 0 (got {})", gust_period));
  if (turbulence.grid.n_points < 2)
    throw parameter_error(fmt("frequency grid needs >= 2 points to integrate the response PSD (got {})",
                              turbulence.grid.n_points));
  if (modes.empty()) throw basis_error("the modal basis is empty (run modal_analysis first)");
}

// The result holds one PSD value per frequency and DOF.
void check_psd_size(std::uint64_t n_points, std::size_t n_full) {
  // The product is formed in double so it cannot wrap around in integer arithmetic before the
  // comparison. For example, 4096 frequencies over 60000 DOFs give 2.4576e8 values.
  const double values = static_cast<double>(n_points) * static_cast<double>(n_full);
  if (values > static_cast<double>(max_synthesis_values))
    throw parameter_error(fmt("the response PSD of {} frequencies over {} DOFs exceeds the limit of {} stored values",
                              n_points, n_full, max_synthesis_values));
}

// Checks every shape size before any finiteness check. A size mismatch is therefore reported ahead
// of a NaN in an earlier mode.
void check_shapes(std::span<const dynamics::Mode> modes, std::size_t n_full) {
  for (std::size_t m = 0; m < modes.size(); ++m)
    if (modes[m].shape.size() != n_full)
      throw basis_error(fmt("mode {} shape has {} DOFs but the model has n_full = {}", m, modes[m].shape.size(), n_full));
  // A poisoned shape or frequency would otherwise pass through the sums as a calm response.
  for (std::size_t m = 0; m < modes.size(); ++m) {
    bool finite = std::isfinite(modes[m].omega);
    for (double v : modes[m].shape) finite = finite && std::isfinite(v);
    if (!finite) throw basis_error(fmt("mode {} has a non-finite shape value or frequency", m));
  }
}

// For each bar station, builds the buffeting station and each mode's mean station motion,
// multiplied by the bar length. modal_proj therefore holds length-weighted (drag, lift, twist)
// projections, which aero_damping_diag divides back out. Throws when no bar yields a station.
std::vector<StationPlacement> place_stations(const brq_model::Model& model, const detail::NumberedModel& numbered,
                                             std::span<const dynamics::Mode> modes,
                                             const TurbulenceField& turbulence, const WindField& field, const Vec3& d) {
  std::vector<StationPlacement> out;
  for (const detail::BarStation& bs : detail::bar_stations(model, numbered.index, field, d)) {
    StationPlacement p;
    p.length = bs.length;
    p.station = detail::buffeting_station(bs, turbulence, field);
    p.modal_proj.reserve(modes.size());
    for (const dynamics::Mode& mode : modes) {
      const detail::StationMotion q = detail::mean_station_motion(mode.shape, bs);
      p.modal_proj.push_back({bs.length * q.drag, bs.length * q.lift, bs.length * q.twist});
    }
    out.push_back(std::move(p));
  }
  if (out.empty()) throw WindError::no_aero_bars();
  return out;
}

std::vector<double> damping_ratios(std::span<const StationPlacement> placements, std::span<const dynamics::Mode> modes,
                                   bool aeroelastic, double zeta) {
  // Without aeroelastic damping, every mode keeps the structural zeta.
  std::vector<double> ratios(modes.size(), zeta);
  if (!aeroelastic) return ratios;
  std::vector<double> omegas;
  for (const dynamics::Mode& m : modes) omegas.push_back(m.omega);
  const std::vector<double> aero = aero_damping_diag(placements, omegas);
  for (std::size_t m = 0; m < modes.size(); ++m) {
    ratios[m] = zeta + aero[m];
    // The total ratio zeta + aero must be finite and positive, except for rigid modes. Their aero
    // term is 0, and their transfer function is zeroed in the frequency loop.
    if (modes[m].omega > kRigidOmega && !(std::isfinite(ratios[m]) && ratios[m] > 0.0))
      throw WindError::aero_damping_non_positive(m, ratios[m]);
  }
  return ratios;
}

// σ, ν, g and g·σ of one DOF from its two spectral moments. A NaN moment reaches every output.
struct DofStatistics {
  // The fields default to zero, which is what the early returns for zero variance or nu·T <= 1
  // leave.
  double sigma = 0.0, nu = 0.0, g = 0.0, peak = 0.0;
};

DofStatistics dof_statistics(double s0, double s2, double gust_period) {
  DofStatistics out;
  // A negative zeroth moment, such as one left by rounding, is clamped to zero. A NaN survives the
  // clamp and is copied to every output.
  const double variance = s0 < 0.0 ? 0.0 : s0;
  out.sigma = std::sqrt(variance);
  if (std::isnan(variance)) {
    out.nu = out.g = out.peak = variance;
    return out;
  }
  // Zero variance leaves nu, g and peak at 0. This also avoids dividing by zero when computing nu.
  if (!(variance > 0.0)) return out;
  // nu = sqrt(m2/m0) is in the frequency unit of the grid, because c2 is weighted with n².
  out.nu = std::sqrt((s2 < 0.0 ? 0.0 : s2) / variance);
  if (std::isnan(out.nu)) {
    out.g = out.peak = out.nu;
    return out;
  }
  const double nt = out.nu * gust_period;
  // The peak factor needs ln(nu·T) > 0. Otherwise g and peak stay 0. Example: s0 = 4, s2 = 1, T =
  // 600 gives sigma = 2, nu = 0.5 and nt = 300. Then root = sqrt(2·ln 300) ≈ 3.378, g ≈ 3.378 +
  // 0.171 = 3.549 and peak ≈ 7.10.
  if (nt > 1.0) {
    const double root = std::sqrt(2.0 * std::log(nt));
    out.g = root + kEuler / root;
    out.peak = out.g * out.sigma;
  }
  return out;
}

// op(A)·op(B) of row-major matrices by the linked BLAS: a row-major matrix is its transpose in
// column-major order, so the column-major call forms op(B)ᵀ·op(A)ᵀ = (op(A)·op(B))ᵀ.
RowMatrix product(const RowMatrix& a, bool a_transposed, const RowMatrix& b, bool b_transposed) {
  const auto rows = a_transposed ? a.cols() : a.rows();
  const auto inner = a_transposed ? a.rows() : a.cols();
  const auto cols = b_transposed ? b.rows() : b.cols();
  // An empty operand gives an all-zero result of the right shape, and the BLAS call is skipped.
  if (rows == 0 || cols == 0 || inner == 0) return RowMatrix::Zero(rows, cols);
  using dynamics::detail::lapack_int;
  // m and n are swapped because the column-major call computes the transpose: its row count is
  // cols and its column count is rows. The leading dimensions are the row lengths of the row-major
  // operands.
  const int m = lapack_int(static_cast<std::size_t>(cols)), n = lapack_int(static_cast<std::size_t>(rows)),
            k = lapack_int(static_cast<std::size_t>(inner));
  const int ldb = lapack_int(static_cast<std::size_t>(b.cols())), lda = lapack_int(static_cast<std::size_t>(a.cols()));
  const double one = 1.0, zero = 0.0;
  std::vector<double> c;  // the product, in an allocation with the kernels' read slack
  brq_solver::resize_with_read_slack(c, static_cast<std::size_t>(rows * cols));
  // B is passed first and A second, so the column-major result (op(B)ᵀ·op(A)ᵀ) lands in c as the
  // row-major op(A)·op(B) with ldc = cols. The trailing 1, 1 are the hidden lengths of the two
  // character arguments.
  dgemm_(b_transposed ? "T" : "N", a_transposed ? "T" : "N", &m, &n, &k, &one, b.data(), &ldb, a.data(), &lda, &zero,
         c.data(), &m, 1, 1);
  // Converting the Map to the returned RowMatrix copies the data, so c can be freed on return.
  return Eigen::Map<const RowMatrix>(c.data(), rows, cols);
}

// The component block S[3i+c][3j+c] of a velocity cross-spectrum.
RowMatrix component_block(const DenseMatrix& s, std::size_t c, std::size_t n) {
  // Picks component c of every station pair from the interleaved 3n × 3n spectrum; the loop uses c
  // = 0 and c = 2. For n = 2 and c = 2 it reads entries (2,2), (2,5), (5,2) and (5,5).
  RowMatrix out(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) out(i, j) = s(3 * i + c, 3 * j + c);
  return out;
}

}  // namespace

// Returns nullopt for a component at or beyond dofs_per_node or for an unknown node. Otherwise the
// flat DOF is index·dofs_per_node + comp, so node index 4 with 6 DOFs per node and comp 2 reads
// DOF 26. A row too short for that DOF yields 0.
std::optional<std::vector<double>> WindSpectralResult::psd_at(const WindSpectralResult& result, std::int64_t node,
                                                              std::size_t comp) {
  if (comp >= result.dofs_per_node) return std::nullopt;
  const auto it = result.node_index.find(node);
  if (it == result.node_index.end()) return std::nullopt;
  const std::size_t dof = it->second * result.dofs_per_node + comp;
  std::vector<double> out;
  out.reserve(result.psd.size());
  for (const std::vector<double>& row : result.psd) out.push_back(dof < row.size() ? row[dof] : 0.0);
  return out;
}

// For each non-rigid mode, sums the lift-force derivative work over the stations. The per-length
// shape values come from dividing the length back out of modal_proj. Entries 3 to 5 of coeffs are
// the slope coefficients, as force_block unpacks them. The sum divided by 2ω becomes a damping
// ratio; rigid modes keep 0.
std::vector<double> aero_damping_diag(std::span<const StationPlacement> placements, std::span<const double> omegas) {
  std::vector<double> out(omegas.size(), 0.0);
  for (std::size_t m = 0; m < omegas.size(); ++m) {
    if (!(omegas[m] > kRigidOmega)) continue;
    double c = 0.0;
    for (const StationPlacement& p : placements) {
      const BuffetingStation& s = p.station;
      const double length = p.length;
      const double phi_d = p.modal_proj[m][0] / length, phi_l = p.modal_proj[m][1] / length,
                   phi_t = p.modal_proj[m][2] / length;
      c += 0.5 * s.rho * s.point.u * s.b_ref * length * phi_l *
           (s.coeffs[3] * phi_d + s.coeffs[4] * phi_l + s.b_ref * s.coeffs[5] * phi_t);
    }
    out[m] = c / (2.0 * omegas[m]);
  }
  return out;
}

// Trapezoid weights for a grid that may be non-uniform. For a = {0, 1, 3} they are {0.5, 1.5,
// 1.0}, which sum to the span 3.
std::vector<double> trapezoid_weights(std::span<const double> a) {
  const std::size_t n = a.size();
  if (n == 0) return {};
  if (n == 1) return {0.0};
  std::vector<double> w(n);
  w[0] = (a[1] - a[0]) / 2.0;
  w[n - 1] = (a[n - 1] - a[n - 2]) / 2.0;
  for (std::size_t i = 1; i + 1 < n; ++i) w[i] = (a[i + 1] - a[i - 1]) / 2.0;
  return w;
}

// Computes vᵀ·A·v over the first v.size() rows and columns of A only.
double quad_form(const DenseMatrix& a, std::span<const double> v) {
  double s = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = 0; j < v.size(); ++j) s += v[i] * a(i, j) * v[j];
  return s;
}

namespace detail {

WindSpectralResult spectral_buffeting_timed(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                                            const TurbulenceField& turbulence, const WindField& field,
                                            bool aeroelastic, double zeta, double gust_period, BuffetingTimes* times) {
  // Validates the inputs and checks the PSD size before the stations are placed, so an oversized
  // or malformed run fails before the costly setup.
  check_inputs(modes, turbulence, field, zeta, gust_period);
  const NumberedModel numbered = number_wind_model(model);
  const std::size_t n_full = numbered.n_full;
  check_psd_size(turbulence.grid.n_points, n_full);
  check_shapes(modes, n_full);
  // The same direction d places the bar stations and also maps the coherence points into the wind
  // frame.
  const Vec3 d = unit_direction(field);
  const std::vector<StationPlacement> placements = place_stations(model, numbered, modes, turbulence, field, d);
  const std::vector<double> ratios = damping_ratios(placements, modes, aeroelastic, zeta);

  const std::size_t ns = placements.size(), nm = modes.size();
  std::vector<BuffetingStation> stations;
  std::vector<WindPoint> coherence_points;  // positioned in the wind frame: lateral and vertical separations
  for (const StationPlacement& p : placements) {
    // The stations are copied out in placement order, so station s lines up with row block s of Φ.
    stations.push_back(p.station);
    WindPoint q = p.station.point;
    q.pos = wind_frame_position(q.pos, d);
    coherence_points.push_back(q);
  }
  RowMatrix phi(3 * ns, nm);  // Φ[3s + r][m]
  for (std::size_t s = 0; s < ns; ++s)
    for (std::size_t m = 0; m < nm; ++m)
      for (std::size_t r = 0; r < 3; ++r) phi(3 * s + r, m) = placements[s].modal_proj[m][r];

  // The DOFs that some mode moves, in each node's DOF frame like the mean response; the others
  // keep an exact zero.
  std::vector<std::size_t> active;
  // A DOF is active when at least one mode has a nonzero frame component there. The break stops
  // after the first such mode.
  for (std::size_t r = 0; r < n_full; ++r)
    for (const dynamics::Mode& mode : modes)
      if (detail::dof_frame_component(mode.shape, r, numbered) != 0.0) {
        active.push_back(r);
        break;
      }
  // Only the active DOFs get shape rows, so the per-frequency response product scales with
  // active.size() rather than n_full.
  RowMatrix shapes(active.size(), nm);
  for (std::size_t i = 0; i < active.size(); ++i)
    for (std::size_t m = 0; m < nm; ++m) shapes(i, m) = detail::dof_frame_component(modes[m].shape, active[i], numbered);

  WindSpectralResult out;
  out.frequencies = FrequencyGrid::frequencies(turbulence.grid);
  const std::vector<double> weights = trapezoid_weights(out.frequencies);
  dynamics::detail::pin_blas_threads();
  // c0 and c2 accumulate the zeroth and second spectral moments of the modal response over all
  // frequencies, in modal coordinates.
  RowMatrix c0 = RowMatrix::Zero(nm, nm), c2 = RowMatrix::Zero(nm, nm);
  Eigen::VectorXd h_re(nm), h_im(nm);
  BuffetingTimes local;
  for (std::size_t f = 0; f < out.frequencies.size(); ++f) {
    // The interrupt is checked once per frequency and once after the loop.
    brq_model::check_interrupt();
    const double n = out.frequencies[f];
    auto start = Clock::now();
    // Both matrices are rebuilt at every frequency; buffeting_force_map also revalidates every
    // station each time.
    const DenseMatrix b_a = buffeting_force_map(stations, n);
    const DenseMatrix s_vv = cross_spectral_velocity(coherence_points, turbulence.spectrum, turbulence.coherence.c_y,
                                                     turbulence.coherence.c_z, n);
    // Only the u (0) and w (2) blocks are kept, because the v column of every force block is zero.
    const RowMatrix s_u = component_block(s_vv, 0, ns), s_w = component_block(s_vv, 2, ns);
    local.s_vv += seconds_since(start);

    // G = B_Aᵀ·Φ, kept by component: the v rows meet a zero spectrum.
    start = Clock::now();
    // Column 3s of b_a is station s's u column and column 3s + 2 its w column. Each G row sums the
    // station's three force rows times their modal projections.
    RowMatrix g_u = RowMatrix::Zero(ns, nm), g_w = RowMatrix::Zero(ns, nm);
    for (std::size_t s = 0; s < ns; ++s)
      for (std::size_t r = 0; r < 3; ++r) {
        g_u.row(s) += b_a(3 * s + r, 3 * s) * phi.row(3 * s + r);
        g_w.row(s) += b_a(3 * s + r, 3 * s + 2) * phi.row(3 * s + r);
      }
    local.g += seconds_since(start);

    start = Clock::now();
    RowMatrix g_stack(2 * ns, nm), t_stack(2 * ns, nm);  // [G_u; G_w] and [S_u·G_u; S_w·G_w]
    g_stack << g_u, g_w;
    t_stack << s_u * g_u, s_w * g_w;
    // Stacking makes one product give G_uᵀ·S_u·G_u + G_wᵀ·S_w·G_w.
    const RowMatrix s_qq_forces = product(g_stack, true, t_stack, false);  // S_QQ = Σ_c G_cᵀ·S_c·G_c
    const double omega = 2.0 * std::numbers::pi * n;
    for (std::size_t m = 0; m < nm; ++m) {
      h_re[m] = h_im[m] = 0.0;
      const double wm = modes[m].omega;
      // A rigid mode keeps H = 0 and so adds nothing to any sum.
      if (!(wm > kRigidOmega)) continue;
      // H = 1/(ωm² − ω² + 2iζωmω). Example: ωm = 2, ω = 1 and ζ = 0.05 give re = 3, im = 0.2 and
      // den = 9.04, so H ≈ 0.3319 − 0.0221i.
      const double re = wm * wm - omega * omega, im = 2.0 * ratios[m] * wm * omega;
      const double den = re * re + im * im;
      h_re[m] = re / den;
      h_im[m] = -im / den;
    }
    local.s_qq += seconds_since(start);

    // C0 += w·S_qq, C2 += n²·w·S_qq with S_qq[j][k] = S_QQ[j][k]·Re(H_j·conj(H_k)).
    start = Clock::now();
    // The n² factor makes c2 the second moment, in the grid's frequency unit squared.
    const double w0 = weights[f], w2 = n * n * weights[f];
    for (std::size_t j = 0; j < nm; ++j)
      for (std::size_t k = 0; k < nm; ++k) {
        // re_j·re_k + im_j·im_k is Re(H_j·conj(H_k)).
        const double s_qq = s_qq_forces(j, k) * (h_re[j] * h_re[k] + h_im[j] * h_im[k]);
        c0(j, k) += w0 * s_qq;
        c2(j, k) += w2 * s_qq;
      }
    local.moments += seconds_since(start);

    // psd(r) = φ(r)ᵀ·S_qq·φ(r) = Σ over (u, w) × (Re H, Im H) of yᵀ·S_c·y with y = G_c·diag(H)·φ(r):
    // one product of the shapes with the four scaled force maps, then the station quadratic forms.
    start = Clock::now();
    // The four blocks of ns rows are (u, Re H), (u, Im H), (w, Re H) and (w, Im H). Multiplying
    // the shapes by the transposed stack puts each block into ns adjacent columns of y.
    RowMatrix scaled(4 * ns, nm);
    scaled << g_u * h_re.asDiagonal(), g_u * h_im.asDiagonal(), g_w * h_re.asDiagonal(), g_w * h_im.asDiagonal();
    const RowMatrix y = product(shapes, false, scaled, true);
    Eigen::VectorXd psd = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(active.size()));
    const auto block_ns = static_cast<Eigen::Index>(ns);
    // The row sums of (y_b·S)∘y_b give y_bᵀ·S·y_b for every active DOF. Blocks 0 and 1 use S_u,
    // and blocks 2 and 3 use S_w.
    for (Eigen::Index b = 0; b < 4; ++b) {
      const auto y_b = y.middleCols(b * block_ns, block_ns);
      psd += (y_b * (b < 2 ? s_u : s_w)).cwiseProduct(y_b).rowwise().sum();
    }
    // Inactive DOFs keep an exact zero in the full-length row.
    std::vector<double> row(n_full, 0.0);
    for (std::size_t i = 0; i < active.size(); ++i) row[active[i]] = psd[static_cast<Eigen::Index>(i)];
    out.psd.push_back(std::move(row));
    local.psd += seconds_since(start);
  }

  brq_model::check_interrupt();
  out.rms.assign(n_full, 0.0);
  out.peak_fluct.assign(n_full, 0.0);
  out.peak_factor.assign(n_full, 0.0);
  out.crossing_rate.assign(n_full, 0.0);
  // Row i of m0 dotted with shape row i is φᵀ·C0·φ, the zeroth moment of that DOF; m2 gives the
  // second moment the same way.
  const RowMatrix m0 = product(shapes, false, c0, false), m2 = product(shapes, false, c2, false);
  for (std::size_t i = 0; i < active.size(); ++i) {
    const auto row = static_cast<Eigen::Index>(i);
    const DofStatistics st = dof_statistics(m0.row(row).dot(shapes.row(row)), m2.row(row).dot(shapes.row(row)),
                                            gust_period);
    const std::size_t r = active[i];
    out.rms[r] = st.sigma;
    out.crossing_rate[r] = st.nu;
    out.peak_factor[r] = st.g;
    out.peak_fluct[r] = st.peak;
  }
  // The mean response is computed separately. max and min sit symmetrically about it by
  // peak_fluct, so a DOF with zero variance gets max = min = mean.
  out.mean = mean_wind_response(model, field, numbered);
  out.max.resize(n_full);
  out.min.resize(n_full);
  for (std::size_t r = 0; r < n_full; ++r) {
    out.max[r] = out.mean[r] + out.peak_fluct[r];
    out.min[r] = out.mean[r] - out.peak_fluct[r];
  }
  // node_index and dofs_per_node are what psd_at needs to find a DOF's column.
  out.node_index = node_map(numbered.index);
  out.dofs_per_node = numbered.dofs.dofs_per_node;
  // times is written only once the run has finished, so a throw leaves the caller's struct
  // unchanged.
  if (times != nullptr) *times = local;
  return out;
}

}  // namespace detail

// The untimed entry point: the same computation with no timing output.
WindSpectralResult spectral_buffeting_impl(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                                           const TurbulenceField& turbulence, const WindField& field,
                                           bool aeroelastic, double zeta, double gust_period) {
  return detail::spectral_buffeting_timed(model, modes, turbulence, field, aeroelastic, zeta, gust_period, nullptr);
}

}  // namespace brq_analysis::wind
