// The `LoadCase` handle and `Model.load_case`.
//
// Load methods take shared access to the handle, convert every argument, and only then take the
// model's exclusive access in the faulting form: the model is never held while Python code runs
// in a conversion hook, and a failed conversion writes nothing.
#include "brq_py/load_case.hpp"

#include <string>
#include <utility>
#include <vector>

#include "brq_py/load_args.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

ModelBox& model_box(const PyLoadCase& handle) { return unbox<PyModel>(handle.model.get()); }

Ref case_id(const PyLoadCase& handle) {
  ModelBox& box = model_box(handle);
  SharedAccess access(box.flag, OnConflict::Fault);
  const std::vector<brq_model::LoadCase>& cases = box.value.model.load_cases;
  if (handle.index >= cases.size()) throw InternalFault("load case handle outside the case list");
  return checked(PyLong_FromLongLong(cases[handle.index].id));
}

ClassSpec load_case_spec() {
  return {.name = "LoadCase",
          .doc = "A handle to a load case (`brasquel.LoadCase`), used to attach loads.",
          .methods = load_args::load_methods<PyLoadCase>(),
          .getters = {property<PyLoadCase, case_id>(
              "id",
              "The user id of this load case: the id by which reglage unknowns of the \"case\" kind\n"
              "and phasing events refer to it.")}};
}

Ref load_case(ModelBox& self, std::optional<std::string> name) {
  return append_load_case(reinterpret_cast<PyObject*>(&self), std::move(name));
}
constexpr Method kLoadCase{Sig{"load_case", opt_str("name")}, &load_case,
                           "Create a load case and return a handle to add loads to it."};

}  // namespace

void PyLoadCase::append(std::vector<brq_model::Load> loads) const {
  ModelBox& box = model_box(*this);
  ExclusiveAccess access(box.flag, OnConflict::Fault);
  std::vector<brq_model::LoadCase>& cases = box.value.model.load_cases;
  if (index >= cases.size()) throw InternalFault("load case handle outside the case list");
  std::vector<brq_model::Load>& target = cases[index].loads;
  for (brq_model::Load& l : loads) target.push_back(std::move(l));
}

void PyLoadCase::append(brq_model::Load load) const {
  std::vector<brq_model::Load> loads;
  loads.push_back(std::move(load));
  append(std::move(loads));
}

ClassDef& load_case_class() { return class_def<PyLoadCase, load_case_spec>(); }

Ref append_load_case(PyObject* model, std::optional<std::string> name) {
  ModelBox& box = unbox<PyModel>(model);
  std::size_t position = 0;
  {
    ExclusiveAccess access(box.flag, OnConflict::Fault);
    position = box.value.model.load_cases.size();
    box.value.add_load_case(std::move(name));
  }
  return make_instance(load_case_class(), PyLoadCase{Ref::borrow(model), position});
}

std::vector<PyMethodDef> model_load_case_methods() { return {plain<PyModel, kLoadCase>()}; }

}  // namespace brasquel
