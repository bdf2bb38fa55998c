// Newmark/HHT stepping in total form with the acceleration as the unknown; no iteration.
#include "newmark_stepper.hpp"

#include <cassert>
#include <cmath>
#include <utility>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"

namespace brq_analysis::dynamics::detail {

ColumnNonzeros ColumnNonzeros::of(const DenseMatrix& a) {
  ColumnNonzeros out;
  out.n = a.n;
  out.colptr.reserve(a.n + 1);
  out.colptr.push_back(0);
  for (std::size_t j = 0; j < a.n; ++j) {
    for (std::size_t i = 0; i < a.n; ++i)
      if (a(i, j) != 0.0) {
        out.rows.push_back(i);
        out.values.push_back(a(i, j));
      }
    out.colptr.push_back(out.rows.size());
  }
  return out;
}

std::vector<double> ColumnNonzeros::times(std::span<const double> x) const {
  assert(x.size() >= n);
  std::vector<double> y(n, 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    const double xc = x[c];
    for (std::size_t p = colptr[c]; p < colptr[c + 1]; ++p) y[rows[p]] += values[p] * xc;
  }
  return y;
}

EnvelopeFactor EnvelopeFactor::of(const DenseMatrix& l) {
  EnvelopeFactor out;
  const std::size_t n = l.n;
  out.row_first.assign(n, 0);
  out.row_start.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t first = i;
    for (std::size_t j = 0; j < i; ++j)
      if (l(i, j) != 0.0) {
        first = j;
        break;
      }
    out.row_first[i] = first;
    out.row_start[i + 1] = out.row_start[i] + (i - first + 1);
  }
  out.packed_rows.reserve(out.row_start[n]);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = out.row_first[i]; j <= i; ++j) out.packed_rows.push_back(l(i, j));
  out.columns = ColumnNonzeros::of(l);
  return out;
}

std::vector<double> EnvelopeFactor::solve(std::span<const double> b) const {
  const std::size_t n = row_first.size();
  assert(b.size() >= n);
  std::vector<double> y(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    // Row i holds L(i, first .. i); index it from its own start, never before the buffer.
    const std::size_t first = row_first[i];
    const double* row = packed_rows.data() + row_start[i];
    double s = y[i];
    for (std::size_t j = first; j < i; ++j) s -= row[j - first] * y[j];
    y[i] = s / row[i - first];
  }
  // Column i of L below the diagonal is row i of Lᵀ; the pivot is its first stored entry.
  std::vector<double> x(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t begin = columns.colptr[i], end = columns.colptr[i + 1];
    double s = y[i];
    for (std::size_t p = begin + 1; p < end; ++p) s -= columns.values[p] * x[columns.rows[p]];
    x[i] = s / columns.values[begin];
  }
  return x;
}

NewmarkOperators newmark_operators(const DenseMatrix& stiffness, const DenseMatrix& mass, double rayleigh_a,
                                   double rayleigh_b, const NewmarkParams& params, double dt) {
  // Δt = 0 would freeze the history and Δt < 0 integrate backwards, both reported as results.
  if (!(std::isfinite(dt) && dt > 0.0)) refuse(brq_model::fmt("time_integrate: dt = {} must be finite and > 0", dt));
  const std::size_t n = stiffness.n;
  NewmarkOperators ops;
  {
    const std::optional<DenseMatrix> l_mass = cholesky_lower(mass);
    if (!l_mass) refuse("time_integrate: mass matrix not positive-definite");
    ops.mass_factor = EnvelopeFactor::of(*l_mass);
  }
  // Each pass below reads n² entries, a tenth of a second at a few thousand DOF.
  brq_model::check_interrupt();
  // C first in the effective matrix's buffer, kept by its non-zeros, then K_eff in place.
  DenseMatrix work{n, std::vector<double>(n * n)};
  for (std::size_t e = 0; e < n * n; ++e) work.values[e] = rayleigh_a * mass.values[e] + rayleigh_b * stiffness.values[e];
  ops.damping = ColumnNonzeros::of(work);
  brq_model::check_interrupt();
  const double weight = 1.0 + params.alpha;
  const double c_coef = params.gamma * weight * dt;
  const double k_coef = params.beta * weight * dt * dt;
  for (std::size_t e = 0; e < n * n; ++e)
    work.values[e] = mass.values[e] + c_coef * work.values[e] + k_coef * stiffness.values[e];
  const std::optional<DenseMatrix> l_effective = cholesky_lower(work);
  if (!l_effective) refuse("time_integrate: effective matrix not positive-definite");
  work = DenseMatrix{};
  ops.effective_factor = EnvelopeFactor::of(*l_effective);
  brq_model::check_interrupt();
  ops.stiffness = ColumnNonzeros::of(stiffness);
  ops.mass = ColumnNonzeros::of(mass);
  return ops;
}

std::optional<double> newmark_stability_limit(const NewmarkParams& params) {
  const double margin = params.gamma / 2.0 - params.beta;
  if (params.alpha != 0.0 || !(params.gamma >= 0.5) || !(margin > 0.0)) return std::nullopt;
  return 1.0 / std::sqrt(margin);
}

void refuse_non_finite_response(std::string_view who, std::string_view what, const NewmarkParams& params, double dt,
                                std::size_t step) {
  const double t = static_cast<double>(step) * dt;
  if (const std::optional<double> limit = newmark_stability_limit(params))
    refuse(brq_model::fmt("{}: {} is no longer finite at step {} (t = {}): dt = {} is beyond the stability limit "
                          "omega*dt <= {} of the conditionally stable scheme (gamma = {}, beta = {}) for the "
                          "highest frequency; use a smaller dt or the unconditionally stable average-acceleration "
                          "scheme",
                          who, what, step, t, dt, *limit, params.gamma, params.beta));
  refuse(brq_model::fmt("{}: {} is no longer finite at step {} (t = {}) with dt = {}: the scheme (gamma = {}, "
                        "beta = {}, alpha = {}) does not keep it bounded",
                        who, what, step, t, dt, params.gamma, params.beta, params.alpha));
}

namespace {

bool all_finite(std::span<const double> x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

void check_instant(std::span<const double> u, std::span<const double> v, std::span<const double> a,
                   const NewmarkParams& params, double dt, std::size_t step) {
  if (!all_finite(u) || !all_finite(v) || !all_finite(a))
    refuse_non_finite_response("time_integrate", "the response", params, dt, step);
}

}  // namespace

void newmark_steps(const NewmarkOperators& ops, const NewmarkParams& params, double dt,
                   std::span<const double> u0, std::span<const double> v0, std::size_t row_count,
                   const ForceRows& rows, const InstantVisitor& visit) {
  const std::size_t n = ops.stiffness.n;
  std::vector<double> u = u0.empty() ? std::vector<double>(n, 0.0) : std::vector<double>(u0.begin(), u0.end());
  std::vector<double> v = v0.empty() ? std::vector<double>(n, 0.0) : std::vector<double>(v0.begin(), v0.end());
  std::vector<double> f_now(n, 0.0);
  if (row_count > 0) {
    const std::span<const double> first = rows(0);
    f_now.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n));
  }

  // M a_0 = F_0 − C v_0 − K u_0.
  std::vector<double> a(n);
  {
    const std::vector<double> cv = ops.damping.times(v);
    const std::vector<double> ku = ops.stiffness.times(u);
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = f_now[i] - cv[i] - ku[i];
    a = ops.mass_factor.solve(r);
  }
  check_instant(u, v, a, params, dt, 0);
  visit(u, v, a);

  const double alpha = params.alpha;
  const double weight = 1.0 + alpha;
  const double u_pred = dt * dt * (0.5 - params.beta);
  const double v_pred = dt * (1.0 - params.gamma);
  const double u_corr = dt * (params.beta * dt);
  const double v_corr = params.gamma * dt;
  std::vector<double> u_tilde(n), v_tilde(n), u_weighted(n), v_weighted(n), r(n);
  for (std::size_t k = 0; k + 1 < row_count; ++k) {
    brq_model::check_interrupt();
    const std::span<const double> f_next = rows(k + 1);
    for (std::size_t i = 0; i < n; ++i) {
      u_tilde[i] = u[i] + dt * v[i] + u_pred * a[i];
      v_tilde[i] = v[i] + v_pred * a[i];
      v_weighted[i] = weight * v_tilde[i] - alpha * v[i];
      u_weighted[i] = weight * u_tilde[i] - alpha * u[i];
    }
    const std::vector<double> cv = ops.damping.times(v_weighted);
    const std::vector<double> ku = ops.stiffness.times(u_weighted);
    for (std::size_t i = 0; i < n; ++i) r[i] = weight * f_next[i] - alpha * f_now[i] - cv[i] - ku[i];
    a = ops.effective_factor.solve(r);
    for (std::size_t i = 0; i < n; ++i) {
      u[i] = u_tilde[i] + u_corr * a[i];
      v[i] = v_tilde[i] + v_corr * a[i];
    }
    f_now.assign(f_next.begin(), f_next.begin() + static_cast<std::ptrdiff_t>(n));
    check_instant(u, v, a, params, dt, k + 1);
    visit(u, v, a);
  }
}

}  // namespace brq_analysis::dynamics::detail
