// `Model.wind_loadcase`: the mean-wind forces of a `WindField` as a new load case of the model.
#include <optional>
#include <string>
#include <utility>

#include "brq_analysis/wind/mean_wind_loadcase.hpp"
#include "brq_py/load_case.hpp"
#include "brq_py/wind.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

using brq_analysis::wind::WindField;

// The case is generated on a copy of the field that carries the next case id; only a generated
// case reaches the model, through the builder, so a failure changes nothing.
Ref wind_loadcase(ModelBox& self, const Borrowed<WindField>& field, std::optional<std::string> name) {
  std::size_t position = 0;
  {
    ExclusiveAccess access(self.flag, OnConflict::Fault);
    WindField copy = *field;
    copy.case_name = name;
    copy.case_id = self.value.next.load_case;
    brq_model::LoadCase generated =
        wind_call<wind_err>([&] { return brq_analysis::wind::mean_wind_loadcase(self.value.model, copy); });
    position = self.value.model.load_cases.size();
    self.value.add_load_case(std::move(name)).loads = std::move(generated.loads);
  }
  return make_instance(load_case_class(), PyLoadCase{Ref::borrow(reinterpret_cast<PyObject*>(&self)), position});
}
constexpr Method kWindLoadcase{
    Sig{"wind_loadcase", instance<WindField, wind_field_class>("field"), opt_str("name")}, &wind_loadcase,
    "Append the mean-wind load case of `field` (drag and lift as linear bar loads, torsion as nodal\n"
    "moments) and return a handle to it."};

}  // namespace

std::vector<PyMethodDef> model_wind_methods() { return {plain<PyModel, kWindLoadcase>()}; }

}  // namespace brasquel
