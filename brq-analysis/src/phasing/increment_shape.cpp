// Adding and scaling full-layout increments, the loads along their bars included.
#include <algorithm>
#include <cmath>
#include <string>

#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_model/number_text.hpp"
#include "summed_overflow.hpp"

namespace brq_analysis::phasing {

namespace {

// acc += inc over the entries both have; false when a sum is not finite.
bool add_into(std::vector<double>& acc, const std::vector<double>& inc) {
  const std::size_t n = std::min(acc.size(), inc.size());
  bool finite = true;
  for (std::size_t i = 0; i < n; ++i) {
    acc[i] += inc[i];
    finite = finite && std::isfinite(acc[i]);
  }
  return finite;
}

// One bar's record of the increment added onto the accumulated one; false when a summed member
// is not finite.
bool add_bar(BarForces& a, const BarForces& i) {
  for (std::size_t k = 0; k < 12; ++k) {
    a.f_local[k] += i.f_local[k];
    a.d_local[k] += i.d_local[k];
  }
  for (std::size_t axis = 0; axis < 3; ++axis)
    for (std::size_t k = 0; k < 3; ++k) a.span_load[axis][k] += i.span_load[axis][k];
  add_carried(a.local_loads, i.local_loads, 1.0);
  add_carried(a.imposed, i.imposed, 1.0);
  // The accumulated span loads deflect the bar with the rigidity of the latest increment that
  // solved it, along the bar where its section varies; a bar the increment did not solve keeps
  // its own.
  if (i.eiy != 0.0 || i.eiz != 0.0) {
    a.eiy = i.eiy;
    a.eiz = i.eiz;
    a.gasy = i.gasy;
    a.gasz = i.gasz;
    a.varying = i.varying;
  }
  // Likewise E·A and G·J, which the increment gives only to a bar with an axial load or a
  // torque along its span.
  if (i.ea) a.ea = i.ea;
  if (i.gj) a.gj = i.gj;
  return detail::first_overflowed_member(a) == detail::SummedMember::None;
}

// acc += inc; false when a sum left the finite range.
bool add_case(CaseResult& acc, const CaseResult& inc) {
  bool finite = add_into(acc.u_full, inc.u_full);
  finite = add_into(acc.reactions, inc.reactions) && finite;
  const std::size_t n = std::min(acc.bar_forces.size(), inc.bar_forces.size());
  for (std::size_t b = 0; b < n; ++b) finite = add_bar(acc.bar_forces[b], inc.bar_forces[b]) && finite;
  return finite;
}

}  // namespace

void accumulate(CaseResult& acc, const CaseResult& inc) { add_case(acc, inc); }

void accumulate_finite(CaseResult& acc, const CaseResult& inc, const brq_model::Model& model,
                       std::string_view increment, std::string_view onto) {
  if (!add_case(acc, inc)) detail::refuse_overflowed_sum(acc, model, increment, onto);
}

std::string staged_increment_name(std::string_view increment_class, double date) {
  return brq_model::fmt("phasage {} increment at day {}", increment_class, date);
}

void scale_case(CaseResult& c, double factor) {
  for (double& v : c.u_full) v *= factor;
  for (double& v : c.reactions) v *= factor;
  for (auto& bar : c.bar_forces) {
    for (double& v : bar.f_local) v *= factor;
    for (double& v : bar.d_local) v *= factor;
    for (auto& row : bar.span_load)
      for (double& v : row) v *= factor;
    for (auto& load : bar.local_loads) load = scaled_load(load, factor);
    for (auto& imposed : bar.imposed) imposed = scaled_imposed(imposed, factor);
  }
}

}  // namespace brq_analysis::phasing
