// `StoredResults`: a stored static-results document read back from JSON, with `read_results` and
// `results_from_json`, the two ways to make one.
#include "brq_py/stored_results.hpp"

#include <algorithm>
#include <string>

#include "brq_analysis/results/id_positions.hpp"
#include "brq_io/text_file.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_io::StoredResults;

// The document, the position of the first case of each id, and per case the position of the first
// displacement record of each node, indexed at the first read of the case.
struct PyStoredResults {
  StoredResults document;
  brq_analysis::IdPositions cases;
  brq_analysis::SharedIdPositions nodes;

  // The case read by case id: the first with the id, as the engine's node_disp reads it.
  std::optional<double> node_disp(std::int64_t case_id, std::int64_t node, std::size_t dof) const {
    const std::optional<std::size_t> c = cases.find(case_id);
    if (!c) return std::nullopt;
    const std::vector<brq_io::NodeRecord>& records = document.cases[*c].displacements;
    const auto same_nodes = [&](std::size_t other) {
      return std::equal(records.begin(), records.end(), document.cases[other].displacements.begin(),
                        document.cases[other].displacements.end(),
                        [](const brq_io::NodeRecord& a, const brq_io::NodeRecord& b) { return a.node == b.node; });
    };
    const std::optional<std::size_t> at = nodes.of(*c, same_nodes, [&] {
      return brq_analysis::IdPositions::of(records, [](const brq_io::NodeRecord& r) { return r.node; });
    }).find(node);
    if (!at) return std::nullopt;
    return records[*at].values[dof];
  }
};

Ref make_stored_results(StoredResults document) {
  brq_analysis::IdPositions cases =
      brq_analysis::IdPositions::of(document.cases, [](const brq_io::CaseRecord& c) { return c.case_id; });
  return make_instance(stored_results_class(), PyStoredResults{std::move(document), std::move(cases), {}});
}

Ref from_text(std::string_view text) {
  try {
    return make_stored_results(brq_io::results_from_json(text));
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
}

std::string document_text(const PyStoredResults& self) {
  try {
    return brq_io::results_to_json(self.document);
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
}

Ref get_schema_version(const PyStoredResults& self) { return values::u64(self.document.schema_version); }

Ref case_ids(const PyStoredResults& self) {
  return values::list_of(self.document.cases, [](const brq_io::CaseRecord& record) { return values::i64(record.case_id); });
}
constexpr Method kCaseIds{Sig{"case_ids"}, &case_ids, "The case ids present in the store."};

Ref node_disp(const PyStoredResults& self, std::int64_t case_id, std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<double> value = self.node_disp(case_id, node, dof);
  if (!value) throw TextError(brq_model::fmt("no stored result for node {} case {}", node, case_id));
  return values::f64(*value);
}
constexpr Method kNodeDisp{
    Sig{"node_disp", i64("case_id"), i64("node"), str("dof")}, &node_disp,
    "Displacement component (`\"dx\"..\"rz\"`) at a node in a case (by case id + node id)."};

Ref to_json(const PyStoredResults& self) { return values::text(document_text(self)); }
constexpr Method kToJson{Sig{"to_json"}, &to_json, "Re-serialize to a JSON string."};

Ref write(const PyStoredResults& self, const std::string& path) {
  const std::string text = document_text(self);
  try {
    brq_io::write_text_file(path, text);
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
  return none();
}
constexpr Method kWrite{Sig{"write", str("path")}, &write, "Write to a file path."};

ClassSpec stored_results_spec() {
  return {.name = "StoredResults",
          .doc = "A persisted static-results set (`brasquel.StoredResults`), read back from the stored-results\n"
                 "JSON by `read_results` or `results_from_json`.",
          .methods = {reader<PyStoredResults, kCaseIds>(), reader<PyStoredResults, kNodeDisp>(),
                      reader<PyStoredResults, kToJson>(), reader<PyStoredResults, kWrite>()},
          .getters = {property<PyStoredResults, get_schema_version>("schema_version",
                                                                  "Schema version of the stored file.")}};
}

Ref read_results(const std::string& path) {
  std::string text;
  try {
    text = brq_io::read_text_file(path);
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
  return from_text(text);
}
constexpr Method kReadResults{Sig{"read_results", str("path")}, &read_results,
                              "Read a `StoredResults` set back from a JSON file path."};

Ref results_from_json(const std::string& text) { return from_text(text); }
constexpr Method kResultsFromJson{Sig{"results_from_json", str("text")}, &results_from_json,
                                  "Read a `StoredResults` set back from a JSON string."};

}  // namespace

ClassDef& stored_results_class() { return class_def<PyStoredResults, stored_results_spec>(); }
PyMethodDef* read_results_function() { return function_def<kReadResults>(); }
PyMethodDef* results_from_json_function() { return function_def<kResultsFromJson>(); }

}  // namespace brasquel
