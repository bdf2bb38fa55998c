// Module functions of the reference hereditary creep: the Volterra superposition of stress jumps.
#include <array>
#include <vector>

#include "brq_py/concrete.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::creep::TimeDependentConcrete;
using Steps = std::vector<std::array<double, 2>>;  // (application date, stress jump)

// Steps in list order, unsorted; a step dated after t adds nothing (phi is 0 there).
Ref volterra_creep(const Borrowed<TimeDependentConcrete>& concrete, const Steps& history,
                   double t) {
  double sum = 0.0;
  for (const auto& [date, jump] : history) sum += jump * concrete->creep_coefficient(t, date);
  return values::f64(sum);
}
constexpr Method kVolterraCreep{
    Sig{"volterra_creep", instance<TimeDependentConcrete, concrete_class>("concrete"),
        arg("steps", convert::f64_tuple_list<2>), f64("t")},
    &volterra_creep,
    "Sum of dsigma_i phi(t, t_i) over the `(date, stress_jump)` steps."};

Ref volterra_creep_increment(const Borrowed<TimeDependentConcrete>& concrete,
                             const Steps& history, double t1, double t2) {
  double sum = 0.0;
  for (const auto& [date, jump] : history) {
    sum += jump * (concrete->creep_coefficient(t2, date) - concrete->creep_coefficient(t1, date));
  }
  return values::f64(sum);
}
constexpr Method kVolterraCreepIncrement{
    Sig{"volterra_creep_increment", instance<TimeDependentConcrete, concrete_class>("concrete"),
        arg("steps", convert::f64_tuple_list<2>), f64("t1"), f64("t2")},
    &volterra_creep_increment,
    "Sum of dsigma_i (phi(t2, t_i) - phi(t1, t_i)) over the `(date, stress_jump)` steps."};

}  // namespace

PyMethodDef* volterra_creep_function() { return function_def<kVolterraCreep>(); }
PyMethodDef* volterra_creep_increment_function() {
  return function_def<kVolterraCreepIncrement>();
}

}  // namespace brasquel
