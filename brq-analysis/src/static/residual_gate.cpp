// The acceptance test of solved columns, with up to two refinement steps on the same factor.
//
// Every quantity is measured on the system scaled to a unit diagonal, Ã = S⁻¹·K·S⁻¹ with
// S = √diag(K), ũ = S·u, F̃ = S⁻¹·F: a change of units scales K by a diagonal and leaves them all as
// they are, whatever mixes of forces and moments, lengths and rotations a model holds. First the
// condition probe of the solve (‖Ã⁻¹‖∞'s estimate) settles what the factor itself can say: a
// mechanism, or an estimate that is not finite (brq_solver::condition_refusal); a large estimate
// alone decides nothing, since loads that leave the softest modes alone keep their digits. Then
// each case: the error of ũ is Ã⁻¹·r̃ with r̃ = F̃ − Ã·ũ, so ‖Ã⁻¹‖∞·‖r̃‖∞/‖ũ‖∞ bounds its relative
// size, within the estimate's slack; small enough, the column is accepted as it is. Otherwise one
// refinement step d = K⁻¹·(F − K·u) measures that error instead, ‖S·d‖∞ / ‖S·(u + d)‖∞: a sound
// system keeps digits there, and the refined column replaces u. A first solve that kept only two or
// three digits gets a second step, which measures the error of the refined column; it stands when
// that error is small and the steps shrink. A mechanism that slipped past the probe, a
// near-mechanism or loads on modes softer than the factor's rounding move by a share of its own
// size at every step.
//
// Loads, displacements or products of K·u near the largest double overflow in these sums. Such a
// case of finite loads is checked on the system scaled by a power of two, K·(σu) = σF, whose
// arithmetic is the same but for the exponents; a solution that passes there but does not fit in
// a double is an overflow, not a near-singular system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "static/residual_gate.hpp"

namespace brq_analysis::detail {
namespace {

// A bound of the relative error up to this accepts a column unrefined: about three digits kept.
constexpr double kCertifiedError = 1e-3;
// The bound supposes the residual lined up with the softest modes. Rounding leaves a residual of
// random signs, whose share on modes spread over m unknowns is about 1/√m of that: on grids and deck
// grillages (spread 8e3 to 6e4, from the probe) the error came out √spread/3 to √spread/5 below the
// bound, on slender spans far lower still, and on a hinge held by a weak spring (spread 2) at half
// the bound. The bound is read against the line raised by √spread/16, and by 30 at most: an
// estimate of the error with four times the margin measured, which still leaves more than a digit
// and a half certified outright.
constexpr double kSpreadMargin = 16.0;
constexpr double kLargestRaise = 30.0;
// Like rounding in like members (the identical girders of a wide grillage, equally loaded) leaves a
// residual of one sign along the softest modes instead: there the error came out at a tenth of the
// bound whatever the spread, past 1e-3 under the raised line. The raise stands only where the error
// along the probe's soft direction, measured per case, is at most this share of kCertifiedError: it
// tracked the whole error within 10 % on those grillages, and stayed 50 to 100 times under the bound
// on clamped grids, whose residual is random.
constexpr double kAlignedShare = 0.5;

// The assembled stiffness is itself rounded: each term within an ulp or so of its element's value,
// which leaves rigid motions of the elements a stiffness of that order. Along the softest modes of a
// long chain this moves the exact answer of the assembled system by up to ε·κ of its size, whatever
// the solve (a 6,000-bar simply supported span came out 1.1 % off its closed form, refined or not).
// Its share along the probe's direction is at most u·|x|ᵀ·|K|·|u| / bᵀx of the probe's ‖x̃‖∞. The
// bound is loose: on simply supported and propped spans of 1,500 to 12,000 bars it came out 6 to 55
// times the error measured against the closed form, so a case is refused where it passes 1e-2,
// about three digits left (the 6,000-bar span: bound 7e-2; 3,000-bar spans, 8e-5 off: 2e-3 to 4e-3).
constexpr double kTermRounding = std::numeric_limits<double>::epsilon() / 2.0;
constexpr double kTermRoundingLine = 1e-2;

// The line the error bound of a case is read against, for a probe of that spread.
double certified_line(double spread) {
  return kCertifiedError * std::clamp(std::sqrt(spread) / kSpreadMargin, 1.0, kLargestRaise);
}
// A refined column is accepted when the step moved it by at most this share of its size: about
// three digits kept.
constexpr double kRefinedError = 1e-3;

// The refinement step solves with the same factor, whose rounding moves the softest modes by about
// ε·κ̂ of their stiffness: past ε·κ̂ = 1 the step moves a column by only about 1/(ε·κ̂) of its error
// there (the free lateral plane of beams of 5,000 to 10,000 bars loaded at the tip: the correction
// fell up to five times short of the error). The refined line is divided by 1 + ε·κ̂, which leaves it
// as it is on systems of a few digits' condition and still accepts a soft part the loads leave
// alone, whose correction is rounding.
double refined_line(const brq_solver::CscMatrix& k, double inverse) {
  return kRefinedError / (1.0 + brq_solver::scaled_condition(k, inverse) / brq_solver::kDigitlessCondition);
}

// A first step past the refined line is followed by a second, from the refined column: its
// correction measures the refined column's error. Refinement on a factor that keeps digits shrinks
// each step by the factor's share of rounding (a grillage of 1,500 bays whose first solve kept
// 1.2e-3: its second step 1e-5); the second step stands only at half the first at most.
constexpr int kMostRefinementSteps = 2;
constexpr double kShrink = 0.5;

// Whether the correction of refinement step `step` (1 or 2), after `previous` at the step before,
// lets the refined column stand. A NaN accepts nothing.
bool correction_stands(double correction, double line, int step, double previous) {
  return correction <= line && (step == 1 || correction <= kShrink * previous);
}

// Cases per pass over K: each block of cases reads the matrix once.
constexpr std::size_t kCaseBlock = 8;
// Cases refined by one multi-column solve: bounds the extra memory to this many columns.
constexpr std::size_t kRefineBlock = 16;

// √k_ii, the scale of each unknown, in equation order: the factor's own, the roots of the diagonal
// it factored (1 where one is not positive and finite: the factor is then of another matrix, and
// the test reads the entry as it stands).
std::vector<double> unknown_scales(const brq_solver::CholeskyFactor& factor) {
  const std::span<const std::int64_t> perm = factor.symbolic->permutation();
  std::vector<double> scales(perm.size(), 1.0);
  for (std::size_t k = 0; k < perm.size(); ++k) {
    const double root = factor.diagonal_roots[k];
    if (root > 0.0 && std::isfinite(root)) scales[std::size_t(perm[k])] = root;
  }
  return scales;
}

bool all_finite_entries(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

std::optional<std::size_t> first_non_finite(std::span<const double> v) {
  const auto it = std::find_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); });
  if (it == v.end()) return std::nullopt;
  return static_cast<std::size_t>(it - v.begin());
}

// Entry i of the load vector, 0 past its end (the solve pads it so).
double load_at(std::span<const double> f, std::size_t i) { return i < f.size() ? f[i] : 0.0; }

AnalysisError overflow(const brq_model::LoadCase& load_case, std::size_t equation, const EquationName& equation_name) {
  return AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
      brq_solver::SolveErrorKind::Overflow,
      brq_model::fmt("load case {}: displacement {}", load_case.id,
                     equation_name ? equation_name(equation) : brq_model::fmt("of equation {}", equation)))));
}

// `line` is the refined line the correction failed; quoted when the condition tightened it.
AnalysisError near_singular(const brq_model::LoadCase& load_case, double correction, double line = kRefinedError,
                            int steps = 1) {
  // A correction that is not finite has no value worth quoting.
  const std::string size = std::isfinite(correction) ? "= " + brq_model::num_exp(correction, 2) : "is not finite";
  const std::string tightened =
      line < 0.99 * kRefinedError ? "; the condition of the system allows " + brq_model::num_exp(line, 2) : "";
  return AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
      brq_solver::SolveErrorKind::NearSingular,
      brq_model::fmt("load case {}: relative correction \u2016S\u00b7du\u2016/\u2016S\u00b7u\u2016 {} with S = "
                     "\u221adiag(K) (after {}{}); the model is near-singular \u2014 check for a "
                     "near-mechanism or under-restrained DOF",
                     load_case.id, size, steps == 1 ? "one refinement step" : "two refinement steps", tightened))));
}

// A case whose answer the rounding of the stiffness terms alone may move by `share` of its size.
AnalysisError rounded_terms(const brq_model::LoadCase& load_case, double share) {
  return AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
      brq_solver::SolveErrorKind::NearSingular,
      brq_model::fmt("load case {}: the rounding of the stiffness terms alone may move the answer by {} of its size "
                     "(\u2016S\u00b7u\u2016 with S = \u221adiag(K)) along its softest modes; the model is "
                     "near-singular \u2014 check for a near-mechanism or under-restrained DOF",
                     load_case.id, brq_model::num_exp(share, 2)))));
}

// K·u for `width` columns of U from `first`, interleaved: entry i of column c at [i·width + c].
// Each column gets the additions of sparse_matvec in its order, a zero entry of u skipped.
void block_products(const brq_solver::CscMatrix& k, const SolutionMatrix& u, std::size_t first, std::size_t width,
                    std::vector<double>& ku) {
  ku.assign(k.n * width, 0.0);
  double x[kCaseBlock];
  for (std::size_t j = 0; j < k.n; ++j) {
    std::size_t nonzero = 0;
    for (std::size_t c = 0; c < width; ++c) {
      x[c] = u.values[j + (first + c) * u.rows];
      nonzero += x[c] != 0.0 ? 1 : 0;
    }
    if (nonzero == 0) continue;
    if (nonzero == kCaseBlock) {  // the common case of many cases: a full block, nothing to skip
      for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
        const std::size_t row = k.rowind[p] * kCaseBlock;
        const double v = k.values[p];
        for (std::size_t c = 0; c < kCaseBlock; ++c) ku[row + c] += x[c] * v;
      }
      continue;
    }
    if (width == 1) {  // one case: x[0] is not zero
      for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) ku[k.rowind[p]] += x[0] * k.values[p];
      continue;
    }
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const std::size_t row = k.rowind[p] * width;
      const double v = k.values[p];
      for (std::size_t c = 0; c < width; ++c) {
        if (x[c] == 0.0) continue;
        ku[row + c] += x[c] * v;
      }
    }
  }
}

// What one pass over a solved column of a block tells: the bound ‖Ã⁻¹‖∞·‖r̃‖∞/‖ũ‖∞ of its relative
// error (‖Ã⁻¹‖∞ estimated by the probe); `aligned`, the share of the error along the probe's
// x̃ = Ã⁻¹·z, the direction of the softest modes: an error α·x̃ leaves the residual α·z, so
// α = x̃ᵀ·r̃ / x̃ᵀ·z = xᵀ·r / bᵀ·x on the unscaled system, and the share is |α|·‖x̃‖∞/‖ũ‖∞ (the bound
// itself when the probe kept no solution); and sums of |F| and |ũ| that are zero when every entry is
// and not finite when an entry is (or when the sum itself passes the largest double).
struct ColumnLook {
  double bound = 0.0;
  double aligned = 0.0;
  double term_rounding = 0.0;  // the share the rounding of K's terms may move it by
  double load_sum = 0.0;
  double size_sum = 0.0;
};

// Accepted unrefined: a bound within kCertifiedError, or within the raised `line` when the error
// along the softest modes is small. A NaN accepts nothing.
bool certified(const ColumnLook& look, double line) {
  return look.bound <= kCertifiedError || (look.bound <= line && look.aligned <= kAlignedShare * kCertifiedError);
}

ColumnLook look_at(std::span<const double> f, std::span<const double> u, const std::vector<double>& ku,
                   std::size_t width, std::size_t c, const std::vector<double>& scales,
                   const brq_solver::ConditionProbe& probe, const std::vector<double>& soft_weights) {
  ColumnLook look;
  const std::span<const double> x = probe.solution;
  const bool soft = x.size() == scales.size() && probe.energy > 0.0 && std::isfinite(probe.energy);
  double residual = 0.0, size = 0.0, along = 0.0, terms = 0.0;
  for (std::size_t i = 0; i < scales.size(); ++i) {
    const double fi = load_at(f, i);
    const double ri = fi - ku[i * width + c];
    const double ui = std::abs(u[i]) * scales[i];
    residual = std::max(residual, std::abs(ri) / scales[i]);
    size = std::max(size, ui);
    if (soft) along += x[i] * ri;
    if (!soft_weights.empty()) terms += std::abs(u[i]) * soft_weights[i];
    look.load_sum += std::abs(fi);
    look.size_sum += ui;
  }
  look.bound = residual == 0.0 ? 0.0 : probe.inverse_norm * residual / size;
  look.aligned = !soft ? look.bound : residual == 0.0 ? 0.0 : std::abs(along) / probe.energy * probe.inverse_norm / size;
  look.term_rounding = terms == 0.0 ? 0.0 : kTermRounding * terms / probe.energy * probe.inverse_norm / size;
  return look;
}

// ‖S·d‖∞ / ‖S·u'‖∞, the step d against the refined solution u'.
double relative_correction(std::span<const double> d, std::span<const double> refined, const std::vector<double>& scales) {
  double step = 0.0, size = 0.0;
  for (std::size_t i = 0; i < scales.size(); ++i) {
    const double di = std::abs(d[i]) * scales[i];
    if (std::isnan(di)) return di;
    step = std::max(step, di);
    size = std::max(size, std::abs(refined[i]) * scales[i]);
  }
  return step / size;
}

// What the check of one case found.
struct Verdict {
  enum class Kind {
    Accepted,    // the column stands
    Replaced,    // `column` replaces it
    Refine,      // needs the refinement step of the batch
    Unreliable,  // refined `steps` times, and still moved by `correction` of its size, past `line`
    Failed,      // `error` (an overflow, or loads that are not finite)
  };
  Kind kind = Kind::Accepted;
  std::vector<double> column;  // the refined column, once refined
  double correction = 0.0;
  double line = kRefinedError;  // the refined line it was held to
  int steps = 0;                // refinement steps taken
  std::optional<AnalysisError> error;  // when Failed
};

Verdict failed(AnalysisError error) {
  Verdict v;
  v.kind = Verdict::Kind::Failed;
  v.error = std::move(error);
  return v;
}

// The exponent e of 2 with |x| < 2^e for the largest |x| given.
int scale_exponent(double largest) {
  int exponent = 0;
  std::frexp(largest, &exponent);
  return exponent;
}

// x·2^-exponent, exact but for entries that fall below the normal range, padded with zeros to
// `size` entries.
std::vector<double> scaled_by(std::span<const double> x, int exponent, std::size_t size) {
  std::vector<double> out(std::max(size, x.size()), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::ldexp(x[i], -exponent);
  out.resize(size);
  return out;
}

struct GateContext {
  const brq_solver::CscMatrix& k;
  const brq_solver::CholeskyFactor& factor;
  const std::vector<double>& scales;
  const brq_solver::ConditionProbe& probe;
  double inverse;  // the estimate of ‖Ã⁻¹‖∞
  double line;     // certified_line of the probe
  const EquationName& equation_name;
  std::vector<double> soft_weights;  // |K|·|x| of the probe's solution x (empty when it kept none)
};

// |K|·|x|, x the probe's solution: u·|u|ᵀ·|K|·|x| is the term rounding's share along x, by symmetry.
// Empty where no case can reach kTermRoundingLine: scaled to a unit diagonal, a row of K sums to at
// most its entry count, so the share is at most u·‖x̃‖∞·‖x̃‖₁·(most entries in a row) / bᵀx — far
// below the line on grids and decks, which then skip the pass over K.
std::vector<double> soft_weights_of(const brq_solver::CscMatrix& k, const brq_solver::ConditionProbe& probe,
                                    const std::vector<double>& scales) {
  if (probe.solution.size() != k.n || !(probe.energy > 0.0) || !std::isfinite(probe.energy)) return {};
  double spread_sum = 0.0;
  std::size_t widest = 0;
  for (std::size_t j = 0; j < k.n; ++j) {
    spread_sum += std::abs(probe.solution[j]) * scales[j];
    widest = std::max(widest, k.colptr[j + 1] - k.colptr[j]);
  }
  const double most = kTermRounding * probe.inverse_norm * spread_sum * double(widest) / probe.energy;
  if (most <= kTermRoundingLine) return {};
  std::vector<double> w(k.n, 0.0);
  for (std::size_t j = 0; j < k.n; ++j) {
    const double xj = std::abs(probe.solution[j]);
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) w[k.rowind[p]] += std::abs(k.values[p]) * xj;
  }
  return w;
}

// The check of a case of finite loads on which the plain one overflowed, on K·v = σF with σ the
// power of two that brings the largest of F and u below 1 (of F alone when u is not finite; v is
// then solved afresh), refined there at once when it needs it: this is rare. A u that passes is
// kept as it is; a solution that does not fit in a double once scaled back is an overflow.
Verdict check_scaled(const GateContext& g, const brq_model::LoadCase& load_case, std::span<const double> f,
                     std::span<const double> u) {
  const std::size_t n = g.k.n;
  const bool u_finite = all_finite_entries(u);
  const int exponent =
      scale_exponent(u_finite ? std::max(nonlinear::inf_norm(f), nonlinear::inf_norm(u)) : nonlinear::inf_norm(f));
  const std::vector<double> fs = scaled_by(f, exponent, n);
  std::vector<double> v;
  if (u_finite) {
    v = scaled_by(u, exponent, n);
  } else {
    v = fs;
    brq_solver::SparseCholesky::solve_in_place(g.factor, {v.data(), v.size(), 1});
    // Loads of order 1 whose solution passes the largest double (a stiffness near the bottom of
    // the double range): the solution of the loads themselves, which are no smaller, does too.
    if (const auto at = first_non_finite(v)) return failed(overflow(load_case, *at, g.equation_name));
  }
  SolutionMatrix one(n, 1);
  std::copy(v.begin(), v.end(), one.values.begin());
  std::vector<double> kv;
  block_products(g.k, one, 0, 1, kv);
  const ColumnLook look = look_at(fs, v, kv, 1, 0, g.scales, g.probe, g.soft_weights);
  if (!(look.term_rounding <= kTermRoundingLine)) return failed(rounded_terms(load_case, look.term_rounding));
  if (certified(look, g.line)) {
    if (u_finite) return {};
  } else {
    const double line = refined_line(g.k, g.inverse);
    double previous = 0.0;
    for (int step = 1;; ++step) {
      if (step > 1) block_products(g.k, one, 0, 1, kv);
      std::vector<double> d(n);
      for (std::size_t i = 0; i < n; ++i) d[i] = fs[i] - kv[i];
      brq_solver::SparseCholesky::solve_in_place(g.factor, {d.data(), d.size(), 1});
      for (std::size_t i = 0; i < n; ++i) v[i] += d[i];
      const double correction = relative_correction(d, v, g.scales);
      if (correction_stands(correction, line, step, previous)) break;
      if (const auto at = first_non_finite(v); at && !std::isfinite(correction))
        return failed(overflow(load_case, *at, g.equation_name));
      if (step == kMostRefinementSteps || !std::isfinite(correction)) {
        Verdict unreliable;
        unreliable.kind = Verdict::Kind::Unreliable;
        unreliable.correction = correction;
        unreliable.line = line;
        unreliable.steps = step;
        return unreliable;
      }
      previous = correction;
      std::copy(v.begin(), v.end(), one.values.begin());
    }
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = std::ldexp(v[i], exponent);
    if (!std::isfinite(v[i])) return failed(overflow(load_case, i, g.equation_name));
  }
  Verdict replaced;
  replaced.kind = Verdict::Kind::Replaced;
  replaced.column = std::move(v);
  return replaced;
}

// The first look at column c of a block whose products are computed.
Verdict check_case(const GateContext& g, const brq_model::LoadCase& load_case, std::span<const double> f,
                   std::span<const double> u, const std::vector<double>& ku, std::size_t width, std::size_t c) {
  const ColumnLook look = look_at(f, u, ku, width, c, g.scales, g.probe, g.soft_weights);
  if (look.load_sum == 0.0) return {};  // no load: accepted unchecked
  if (!std::isfinite(look.load_sum) || !std::isfinite(look.size_sum) || !std::isfinite(look.bound) ||
      !std::isfinite(look.term_rounding)) {
    if (!all_finite_entries(f)) return failed(near_singular(load_case, std::numeric_limits<double>::quiet_NaN()));
    // Finite loads whose sums overflowed: checked again scaled.
    return check_scaled(g, load_case, f, u);
  }
  if (!(look.term_rounding <= kTermRoundingLine)) return failed(rounded_terms(load_case, look.term_rounding));
  if (certified(look, g.line)) return {};
  Verdict refine;
  refine.kind = Verdict::Kind::Refine;
  return refine;
}

// Refinement step `step_number` for the cases of `refine` (positions in the batch, ascending), each from
// `start(position)`, its column of U or its once-refined column: their verdicts written, the
// refined column kept in each.
template <class Start>
void refinement_step(const GateContext& g, std::span<const std::vector<double>> loads, Start start,
                     std::span<const std::size_t> refine, int step_number, double line, std::vector<Verdict>& verdicts) {
  const std::size_t n = g.k.n;
  for (std::size_t b0 = 0; b0 < refine.size(); b0 += kRefineBlock) {
    brq_model::check_interrupt();
    const std::size_t count = std::min(kRefineBlock, refine.size() - b0);
    SolutionMatrix step(n, count);
    const std::size_t blocks = (count + kCaseBlock - 1) / kCaseBlock;
    brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t b) {
      SolutionMatrix block(n, std::min(kCaseBlock, count - b * kCaseBlock));
      for (std::size_t c = 0; c < block.cols; ++c) {
        const std::span<const double> column = start(refine[b0 + b * kCaseBlock + c]);
        std::copy(column.begin(), column.end(), block.column(c).begin());
      }
      std::vector<double> ku;
      block_products(g.k, block, 0, block.cols, ku);
      for (std::size_t c = 0; c < block.cols; ++c) {
        const std::span<const double> f = loads[refine[b0 + b * kCaseBlock + c]];
        const std::span<double> r = step.column(b * kCaseBlock + c);
        for (std::size_t i = 0; i < n; ++i) r[i] = load_at(f, i) - ku[i * block.cols + c];
      }
    });
    brq_solver::SparseCholesky::solve_in_place(g.factor, {step.values.data(), n, count});
    brq_model::parallel_for_ordered(count, 1, [&](std::size_t c) {
      Verdict& verdict = verdicts[refine[b0 + c]];
      const std::span<const double> d = step.column(c);
      const std::span<const double> before = start(refine[b0 + c]);
      std::vector<double> refined(n);
      for (std::size_t i = 0; i < n; ++i) refined[i] = before[i] + d[i];
      const double previous = verdict.correction;
      verdict.correction = relative_correction(d, refined, g.scales);
      verdict.line = line;
      verdict.steps = step_number;
      verdict.column = std::move(refined);
      verdict.kind = correction_stands(verdict.correction, line, step_number, previous) ? Verdict::Kind::Replaced
                                                                                 : Verdict::Kind::Unreliable;
    });
  }
}

// The refinement of the cases of `refine` (positions in the batch, ascending): a step from their
// columns of U, and a second from the refined columns of those the first left past the line.
void refine_cases(const GateContext& g, std::span<const std::vector<double>> loads, const SolutionMatrix& u,
                  std::span<const std::size_t> refine, std::vector<Verdict>& verdicts) {
  if (refine.empty()) return;
  const double line = refined_line(g.k, g.inverse);
  refinement_step(g, loads, [&](std::size_t i) { return u.column(i); }, refine, 1, line, verdicts);
  std::vector<std::size_t> again;
  for (const std::size_t i : refine)
    if (verdicts[i].kind == Verdict::Kind::Unreliable && std::isfinite(verdicts[i].correction)) again.push_back(i);
  if (again.empty()) return;
  refinement_step(
      g, loads, [&](std::size_t i) { return std::span<const double>(verdicts[i].column); }, again, 2, line, verdicts);
}

// The error of a case whose solution keeps no digits: a mechanism named at the pivot that is only
// rounding, when the factor has one, else a near-singular system.
AnalysisError unreliable_case(const GateContext& g, const brq_model::LoadCase& load_case, const Verdict& verdict) {
  if (std::optional<brq_solver::SolveError> mechanism = brq_solver::rounding_pivot_error(g.factor, g.k))
    return AnalysisError(AnalysisError::Solve(with_pivot_unknown(*mechanism, g.equation_name)));
  return near_singular(load_case, verdict.correction, verdict.line, verdict.steps);
}

}  // namespace

brq_solver::SolveError with_pivot_unknown(const brq_solver::SolveError& error, const EquationName& equation_name) {
  const std::optional<std::size_t> equation = error.pivot_equation();
  if (!equation || !equation_name) return error;
  return brq_solver::SolveError(error.kind(), brq_model::fmt("{} at {}", error.detail(), equation_name(*equation)));
}

void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u,
                    std::optional<brq_solver::ConditionProbe> probe, const EquationName& equation_name) {
  if (count == 0 && !probe) return;
  if (count > cases.size() || count > loads.size() || (count > 0 && (count > u.cols || u.rows != k.n)))
    throw std::invalid_argument("residual gate: batch sizes do not match");
  if (!probe) probe = brq_solver::SparseCholesky::solve_and_probe(factor, {nullptr, k.n, 0});
  if (std::optional<brq_solver::SolveError> refusal = brq_solver::condition_refusal(factor, k, probe->inverse_norm))
    throw AnalysisError(AnalysisError::Solve(with_pivot_unknown(*refusal, equation_name)));
  if (count == 0) return;
  const std::vector<double> scales = unknown_scales(factor);
  const GateContext g{k,
                      factor,
                      scales,
                      *probe,
                      probe->inverse_norm,
                      certified_line(probe->spread),
                      equation_name,
                      soft_weights_of(k, *probe, scales)};
  // Workers only read U; accepted refinements are written back here, after every check.
  const SolutionMatrix& solved = u;
  const std::size_t blocks = (count + kCaseBlock - 1) / kCaseBlock;
  auto checked = brq_model::parallel_map_ordered<std::vector<Verdict>>(blocks, 1, [&](std::size_t b) {
    const std::size_t first = b * kCaseBlock;
    const std::size_t width = std::min(kCaseBlock, count - first);
    std::vector<double> ku;
    block_products(k, solved, first, width, ku);
    std::vector<Verdict> block;
    for (std::size_t c = 0; c < width; ++c)
      block.push_back(check_case(g, cases[first + c], loads[first + c], solved.column(first + c), ku, width, c));
    return block;
  });
  std::vector<Verdict> verdicts;
  verdicts.reserve(count);
  for (std::vector<Verdict>& block : checked)
    for (Verdict& v : block) verdicts.push_back(std::move(v));
  std::vector<std::size_t> refine;
  for (std::size_t i = 0; i < count; ++i)
    if (verdicts[i].kind == Verdict::Kind::Refine) refine.push_back(i);
  refine_cases(g, std::span(loads).first(count), solved, refine, verdicts);
  for (std::size_t i = 0; i < count; ++i) {
    if (verdicts[i].kind == Verdict::Kind::Failed) throw *verdicts[i].error;
    if (verdicts[i].kind == Verdict::Kind::Unreliable) throw unreliable_case(g, cases[i], verdicts[i]);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (verdicts[i].kind == Verdict::Kind::Replaced)
      std::copy(verdicts[i].column.begin(), verdicts[i].column.end(), u.column(i).begin());
}

}  // namespace brq_analysis::detail
