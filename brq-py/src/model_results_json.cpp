// `Model.results_to_json`: a `Results` object written as stored-results JSON against the model's
// own node and bar lists.
#include "brq_py/engine_errors.hpp"
#include "brq_py/results.hpp"
#include "brq_py/stored_results.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

Ref results_to_json(const PyModel& self, const Borrowed<PyResults>& results, const std::string& generator,
                    const std::string& note) {
  try {
    const brq_io::StoredResults document =
        brq_io::stored_results_of(self.model, results->results, brq_io::Provenance{generator, note});
    return values::text(brq_io::results_to_json(document));
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
}
constexpr Method kResultsToJson{
    Sig{"results_to_json", instance<PyResults, results_class>("results"), str("generator", "brasquel"),
        str("note", "")},
    &results_to_json,
    "Serialize static `results` of this model as stored-results JSON (schema version 1): per case, the\n"
    "displacements and reactions of every model node and the end forces of every bar. Results of\n"
    "another model, or holding a non-finite value, are refused."};

}  // namespace

std::vector<PyMethodDef> model_results_json_methods() { return {reader<PyModel, kResultsToJson>()}; }

}  // namespace brasquel
