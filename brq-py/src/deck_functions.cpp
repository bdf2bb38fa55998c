// `solve_yaml`, `solve_yaml_study` and `model_schema_json`.
#include "brq_py/deck.hpp"

#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/results/study_sections.hpp"
#include "brq_io/deck.hpp"
#include "brq_io/text_file.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "brq_py/results.hpp"
#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

// ValueError "load failed: {}"; a failure located in the deck also gets the note
// "{path}:{line}:{column}: {key path}" (reader messages carry their position in the text).
[[noreturn]] void load_failed(const brq_io::IoError& error, const std::string& path) {
  const std::string text = std::string("load failed: ") + error.what();
  PyErr_SetString(PyExc_ValueError, text.c_str());
  if (error.position()) add_note_to_pending(brq_io::located(path, *error.position()));
  throw PyErrorSet{};
}

brq_analysis::StaticResults solve(const brq_model::Model& model) {
  return engine_call<brq_analysis::AnalysisError>("analysis failed: ",
                                                  [&] { return brq_analysis::solve_static(model); });
}

Ref solve_yaml(const std::string& path) {
  brq_model::Model model;
  try {
    model = brq_io::read_deck_yaml(brq_io::read_text_file(path), path).lower();
  } catch (const brq_io::IoError& error) {
    load_failed(error, path);
  }
  return make_results(solve(model));
}
constexpr Method kSolveYaml{
    Sig{"solve_yaml", str("path")}, &solve_yaml,
    "Load a YAML model deck and return a solved [`PyResults`] (convenience for scripting). Uses\n"
    "`load_yaml`, so any `study:` block in the deck is parsed-and-discarded — use [`solve_yaml_study`]\n"
    "to recover the declared study sections."};

Ref solve_yaml_study(const std::string& path) {
  std::pair<brq_model::Model, std::vector<brq_model::StudySection>> deck;
  try {
    deck = brq_io::load_deck_yaml_str(brq_io::read_text_file(path), path);
  } catch (const brq_io::IoError& error) {
    load_failed(error, path);
  }
  brq_analysis::StaticResults results = solve(deck.first);
  const auto rows = brq_analysis::study(results, deck.second);
  Ref results_object = make_results(std::move(results));
  Ref per_case = values::list_of(rows, [](const std::vector<brq_analysis::StudySectionForces>& case_rows) {
    return values::list_of(case_rows, [](const brq_analysis::StudySectionForces& row) { return make_study_section(row); });
  });
  return values::tuple(std::move(results_object), std::move(per_case));
}
constexpr Method kSolveYamlStudy{
    Sig{"solve_yaml_study", str("path")}, &solve_yaml_study,
    "Load a YAML model **deck** (model + `study:` block) and return the solved [`PyResults`] together\n"
    "with the recovered study sections. Unlike [`solve_yaml`] (which uses `load_yaml` and silently\n"
    "drops the `study:` block), this routes the full deck through `load_deck_yaml`, so declared\n"
    "ETUDE/SUP/SEUL sections are reachable from Python. The study result is `list[list[StudySection]]`:\n"
    "the outer list is per load case (same order as the cases), the inner list the EFFORT + DEPLA rows\n"
    "at every resolved abscissa of every declared section (spec then abscissa order)."};

Ref model_schema_json() { return values::text(brq_io::model_schema_json()); }
constexpr Method kModelSchemaJson{
    Sig{"model_schema_json"}, &model_schema_json,
    "The JSON Schema (draft 2020-12) of the YAML model deck consumed by `solve_yaml` — the same schema\n"
    "the CLI emits. Useful for editor validation / tooling."};

}  // namespace

PyMethodDef* solve_yaml_function() { return function_def<kSolveYaml>(); }
PyMethodDef* solve_yaml_study_function() { return function_def<kSolveYamlStudy>(); }
PyMethodDef* model_schema_json_function() { return function_def<kModelSchemaJson>(); }

}  // namespace brasquel
