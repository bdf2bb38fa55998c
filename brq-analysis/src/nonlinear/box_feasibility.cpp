#include "nonlinear/box_feasibility.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace brq_analysis::nonlinear {
namespace {

constexpr double kBoxUnbounded = std::numeric_limits<double>::infinity();
// A reduced cost prices its column in when it exceeds this share of the terms it is made of.
constexpr double kBoxPriceTol = 1e-11;
// Entries of a direction below this share of its largest one do not limit the step.
constexpr double kBoxPivotTol = 1e-9;
// Pivots in a row that make no progress before the lowest-index rule (which cannot cycle) takes over.
constexpr std::size_t kBoxStallRun = 20;
// Multiply-adds the pivots may spend in all (each prices every column): beyond, nothing is proved.
constexpr double kBoxWork = 4e8;

enum class BoxPlace : unsigned char { Basic, Lower, Upper, Free };

struct BoxEntering {
  std::size_t column = 0;
  double direction = 1.0;  // +1: the variable rises from where it sits, −1: it falls
  double score = 0.0;
};

// Phase one over the unknowns and one artificial per row (column ±e_k, cost 1, ≥ 0), which start
// basic with the rows' residuals at the unknowns' starting bounds. Bound flips of an unknown keep
// the basis and the prices: several are taken per pricing.
class BoxSimplex {
 public:
  BoxSimplex(std::size_t rows, std::span<const double> columns, std::span<const double> lo, std::span<const double> hi,
             std::span<const double> b)
      : m_(rows), n_(lo.size()), columns_(columns), b_(b.begin(), b.end()), lo_(n_ + m_, 0.0), hi_(n_ + m_, kBoxUnbounded),
        x_(n_ + m_, 0.0), place_(n_ + m_, BoxPlace::Lower), sign_(m_, 1.0), basis_(m_), norm_(n_ + m_, 1.0) {
    std::vector<double> residual = b_;
    for (std::size_t j = 0; j < n_; ++j) {
      lo_[j] = lo[j];
      hi_[j] = hi[j];
      double sum = 0.0;
      for (std::size_t k = 0; k < m_; ++k) sum += entry(j, k) * entry(j, k);
      norm_[j] = std::sqrt(sum);
      const bool has_lo = std::isfinite(lo[j]), has_hi = std::isfinite(hi[j]);
      if (has_lo && (!has_hi || std::abs(lo[j]) <= std::abs(hi[j]))) {
        place_[j] = BoxPlace::Lower;
        x_[j] = lo[j];
      } else if (has_hi) {
        place_[j] = BoxPlace::Upper;
        x_[j] = hi[j];
      } else {
        place_[j] = BoxPlace::Free;
      }
      if (x_[j] != 0.0)
        for (std::size_t k = 0; k < m_; ++k) residual[k] -= entry(j, k) * x_[j];
    }
    for (std::size_t k = 0; k < m_; ++k) {
      sign_[k] = residual[k] < 0.0 ? -1.0 : 1.0;
      basis_[k] = n_ + k;
      place_[n_ + k] = BoxPlace::Basic;
    }
  }

  BoxFeasibility run() {
    const double per_pivot = static_cast<double>((m_ + 1) * (n_ + m_));
    const std::size_t pivot_allowance = std::max<std::size_t>(100 + 50 * m_, static_cast<std::size_t>(kBoxWork / per_pivot));
    const std::size_t flip_allowance = 100 + 4 * (n_ + m_);
    std::size_t pivots = 0, flips = 0, stall = 0;
    for (;;) {
      if (!factor()) return {};
      const std::vector<double> y = prices();
      const bool bland = stall >= kBoxStallRun;
      const std::vector<BoxEntering> entering = price_in(y, bland);
      if (entering.empty()) return finish(y);
      bool pivoted = false;
      for (const BoxEntering& e : entering) {
        const std::optional<double> step = take(e, bland, pivoted);
        if (!step) return {};
        if (pivoted) {
          stall = *step > 0.0 ? 0 : stall + 1;
          break;
        }
        if (++flips > flip_allowance) return {};
      }
      if (pivoted && ++pivots > pivot_allowance) return {};
    }
  }

 private:
  double entry(std::size_t j, std::size_t k) const {
    if (j < n_) return columns_[j * m_ + k];
    return j - n_ == k ? sign_[k] : 0.0;
  }
  double cost(std::size_t j) const { return j < n_ ? 0.0 : 1.0; }

  Eigen::VectorXd column(std::size_t j) const {
    Eigen::VectorXd a(static_cast<Eigen::Index>(m_));
    for (std::size_t k = 0; k < m_; ++k) a[static_cast<Eigen::Index>(k)] = entry(j, k);
    return a;
  }

  // Factorises the basis and sets the basic values from the non-basic ones. False when the basis
  // has become singular to rounding.
  bool factor() {
    Eigen::MatrixXd basis(static_cast<Eigen::Index>(m_), static_cast<Eigen::Index>(m_));
    for (std::size_t k = 0; k < m_; ++k) basis.col(static_cast<Eigen::Index>(k)) = column(basis_[k]);
    lu_.compute(basis);
    if (!lu_.isInvertible()) return false;
    Eigen::VectorXd rest(static_cast<Eigen::Index>(m_));
    for (std::size_t k = 0; k < m_; ++k) rest[static_cast<Eigen::Index>(k)] = b_[k];
    for (std::size_t j = 0; j < n_ + m_; ++j) {
      if (place_[j] == BoxPlace::Basic || x_[j] == 0.0) continue;
      for (std::size_t k = 0; k < m_; ++k) rest[static_cast<Eigen::Index>(k)] -= entry(j, k) * x_[j];
    }
    const Eigen::VectorXd basic = lu_.solve(rest);
    for (std::size_t k = 0; k < m_; ++k) x_[basis_[k]] = basic[static_cast<Eigen::Index>(k)];
    return true;
  }

  // The simplex multipliers y: Bᵀy = c_B.
  std::vector<double> prices() const {
    Eigen::MatrixXd basis_t(static_cast<Eigen::Index>(m_), static_cast<Eigen::Index>(m_));
    Eigen::VectorXd c(static_cast<Eigen::Index>(m_));
    for (std::size_t k = 0; k < m_; ++k) {
      basis_t.row(static_cast<Eigen::Index>(k)) = column(basis_[k]).transpose();
      c[static_cast<Eigen::Index>(k)] = cost(basis_[k]);
    }
    const Eigen::VectorXd y = basis_t.fullPivLu().solve(c);
    return {y.data(), y.data() + y.size()};
  }

  // The columns whose reduced cost lowers the shortfall, best first (lowest index first under
  // the anti-cycling rule).
  std::vector<BoxEntering> price_in(const std::vector<double>& y, bool bland) const {
    std::vector<BoxEntering> out;
    for (std::size_t j = 0; j < n_ + m_; ++j) {
      if (place_[j] == BoxPlace::Basic || lo_[j] == hi_[j]) continue;
      double priced = 0.0, size = cost(j);
      for (std::size_t k = 0; k < m_; ++k) {
        priced += y[k] * entry(j, k);
        size += std::abs(y[k] * entry(j, k));
      }
      const double d = cost(j) - priced;
      const double tol = kBoxPriceTol * size;
      const bool can_rise = place_[j] == BoxPlace::Lower || place_[j] == BoxPlace::Free;
      const bool can_fall = place_[j] == BoxPlace::Upper || place_[j] == BoxPlace::Free;
      if (can_rise && d < -tol) out.push_back({j, 1.0, -d / norm_[j]});
      else if (can_fall && d > tol) out.push_back({j, -1.0, d / norm_[j]});
    }
    if (bland) {
      if (out.size() > 1) out.resize(1);
    } else {
      std::sort(out.begin(), out.end(), [](const BoxEntering& a, const BoxEntering& b) { return a.score > b.score; });
    }
    return out;
  }

  // Moves column e.column as far as its own bounds and the basic values allow: a bound flip, or a
  // pivot (`pivoted` set) when a basic value meets its bound first. The step length, nothing when
  // the step is unbounded (which phase one cannot be but for rounding).
  std::optional<double> take(const BoxEntering& e, bool bland, bool& pivoted) {
    const std::size_t q = e.column;
    const Eigen::VectorXd w = lu_.solve(column(q));
    const double w_max = w.cwiseAbs().maxCoeff();
    double step = place_[q] == BoxPlace::Free ? kBoxUnbounded : hi_[q] - lo_[q];
    std::optional<std::size_t> leaving;
    for (std::size_t k = 0; k < m_; ++k) {
      const double wk = w[static_cast<Eigen::Index>(k)];
      if (std::abs(wk) <= kBoxPivotTol * w_max) continue;
      const std::size_t var = basis_[k];
      const double rate = -e.direction * wk;
      double limit = kBoxUnbounded;
      if (rate < 0.0 && std::isfinite(lo_[var])) limit = (x_[var] - lo_[var]) / -rate;
      if (rate > 0.0 && std::isfinite(hi_[var])) limit = (hi_[var] - x_[var]) / rate;
      limit = std::max(0.0, limit);
      const bool tie = leaving && limit == step;
      const bool better_tie = tie && (bland ? var < basis_[*leaving]
                                            : std::abs(wk) > std::abs(w[static_cast<Eigen::Index>(*leaving)]));
      if (limit < step || better_tie) {
        step = limit;
        leaving = k;
      }
    }
    if (!std::isfinite(step)) return std::nullopt;
    x_[q] += e.direction * step;
    for (std::size_t k = 0; k < m_; ++k) x_[basis_[k]] -= step * e.direction * w[static_cast<Eigen::Index>(k)];
    if (!leaving) {
      place_[q] = e.direction > 0.0 ? BoxPlace::Upper : BoxPlace::Lower;
      x_[q] = e.direction > 0.0 ? hi_[q] : lo_[q];
      return step;
    }
    const std::size_t out = basis_[*leaving];
    const double rate = -e.direction * w[static_cast<Eigen::Index>(*leaving)];
    place_[out] = rate < 0.0 ? BoxPlace::Lower : BoxPlace::Upper;
    x_[out] = rate < 0.0 ? lo_[out] : hi_[out];
    basis_[*leaving] = q;
    place_[q] = BoxPlace::Basic;
    pivoted = true;
    return step;
  }

  BoxFeasibility finish(const std::vector<double>& y) const {
    BoxFeasibility out;
    out.settled = true;
    for (std::size_t k = 0; k < m_; ++k) out.shortfall += x_[n_ + k];
    out.r.assign(x_.begin(), x_.begin() + static_cast<std::ptrdiff_t>(n_));
    out.multipliers = y;
    return out;
  }

  std::size_t m_, n_;
  std::span<const double> columns_;
  std::vector<double> b_, lo_, hi_, x_;
  std::vector<BoxPlace> place_;
  std::vector<double> sign_;
  std::vector<std::size_t> basis_;
  std::vector<double> norm_;
  Eigen::FullPivLU<Eigen::MatrixXd> lu_;
};

}  // namespace

BoxFeasibility box_feasibility(std::size_t rows, std::span<const double> columns, std::span<const double> lo,
                               std::span<const double> hi, std::span<const double> b) {
  if (rows == 0) {
    BoxFeasibility out{true, 0.0, std::vector<double>(lo.size()), {}};
    for (std::size_t j = 0; j < lo.size(); ++j) out.r[j] = std::clamp(0.0, lo[j], hi[j]);
    return out;
  }
  return BoxSimplex(rows, columns, lo, hi, b).run();
}

}  // namespace brq_analysis::nonlinear
