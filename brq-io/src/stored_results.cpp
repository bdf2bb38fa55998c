// The stored-results document: its record declarations, its text and the displacement lookup.
#include "brq_io/stored_results.hpp"

#include <cmath>

#include "brq_io/json_text.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

void write_numbers(JsonWriter& out, std::string_view key, const std::array<double, 6>& values) {
  out.key(key);
  out.begin_array();
  for (const double v : values) out.value(v);
  out.end_array();
}

void write_nodes(JsonWriter& out, std::string_view key, const std::vector<NodeRecord>& records) {
  out.key(key);
  out.begin_array();
  for (const NodeRecord& record : records) {
    out.begin_object();
    out.key("node");
    out.value(record.node);
    write_numbers(out, "values", record.values);
    out.end_object();
  }
  out.end_array();
}

void write_case(JsonWriter& out, const CaseRecord& record) {
  out.begin_object();
  out.key("case_id");
  out.value(record.case_id);
  write_nodes(out, "displacements", record.displacements);
  write_nodes(out, "reactions", record.reactions);
  out.key("bar_forces");
  out.begin_array();
  for (const BarRecord& bar : record.bar_forces) {
    out.begin_object();
    out.key("bar");
    out.value(bar.bar);
    write_numbers(out, "origin", bar.origin);
    write_numbers(out, "extremity", bar.extremity);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

bool all_finite(const std::array<double, 6>& values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool all_finite(const CaseRecord& record) {
  for (const auto* nodes : {&record.displacements, &record.reactions}) {
    for (const NodeRecord& node : *nodes) {
      if (!all_finite(node.values)) return false;
    }
  }
  for (const BarRecord& bar : record.bar_forces) {
    if (!all_finite(bar.origin) || !all_finite(bar.extremity)) return false;
  }
  return true;
}

// An upper bound of the text's size, so that it is never copied while it grows: a number line
// is at most 12 spaces, 24 characters, a comma and a line feed, and each record adds at most 14
// characters per number around its numbers. Reserved pages that stay unused are never touched.
std::size_t size_bound(const StoredResults& document) {
  std::size_t numbers = 0;
  for (const CaseRecord& record : document.cases) {
    numbers += 6 * (record.displacements.size() + record.reactions.size()) + 12 * record.bar_forces.size();
  }
  const std::size_t strings =
      document.provenance.generator.size() + document.provenance.note.size() + document.sign_convention.size();
  return 1024 + 200 * document.cases.size() + 6 * strings + 56 * numbers;
}

}  // namespace

const JsonRecord<NodeRecord>& json_record_of(const NodeRecord*) {
  static const JsonRecord<NodeRecord> decl{
      "NodeRecord", {json_field("node", &NodeRecord::node), json_field("values", &NodeRecord::values)}};
  return decl;
}

const JsonRecord<BarRecord>& json_record_of(const BarRecord*) {
  static const JsonRecord<BarRecord> decl{"BarRecord",
                                          {json_field("bar", &BarRecord::bar), json_field("origin", &BarRecord::origin),
                                           json_field("extremity", &BarRecord::extremity)}};
  return decl;
}

const JsonRecord<CaseRecord>& json_record_of(const CaseRecord*) {
  static const JsonRecord<CaseRecord> decl{
      "CaseRecord",
      {json_field("case_id", &CaseRecord::case_id), json_field("displacements", &CaseRecord::displacements),
       json_field("reactions", &CaseRecord::reactions), json_field("bar_forces", &CaseRecord::bar_forces)}};
  return decl;
}

const JsonRecord<StoredResults>& json_record_of(const StoredResults*) {
  static const JsonRecord<StoredResults> decl{
      "StoredResults",
      {json_field("schema_version", &StoredResults::schema_version),
       json_field("provenance", &StoredResults::provenance),
       json_field("sign_convention", &StoredResults::sign_convention, JsonPresence::Default),
       json_field("cases", &StoredResults::cases)}};
  return decl;
}

StoredResults StoredResults::create(Provenance provenance) {
  StoredResults document;
  document.provenance = std::move(provenance);
  return document;
}

std::optional<double> StoredResults::node_disp(std::int64_t case_id, std::int64_t node, std::size_t dof) const {
  if (dof >= 6) return std::nullopt;
  for (const CaseRecord& record : cases) {
    if (record.case_id != case_id) continue;
    for (const NodeRecord& entry : record.displacements) {
      if (entry.node == node) return entry.values[dof];
    }
    return std::nullopt;  // only the first case with the id is searched
  }
  return std::nullopt;
}

std::string results_to_json(const StoredResults& document) {
  // A non-finite value would have to be written null, which no reader takes back as a number.
  for (const CaseRecord& record : document.cases) {
    if (!all_finite(record)) {
      throw IoError::model(brq_model::fmt(
          "stored results contain a non-finite value (NaN/Inf) in case {} \u2014 JSON cannot carry it losslessly",
          record.case_id));
    }
  }
  std::string text;
  text.reserve(size_bound(document));
  JsonWriter out(text);
  out.begin_object();
  out.key("schema_version");
  out.value(static_cast<std::uint64_t>(document.schema_version));
  out.key("provenance");
  write_provenance(out, document.provenance);
  out.key("sign_convention");
  out.value(std::string_view(document.sign_convention));
  out.key("cases");
  out.begin_array();
  for (const CaseRecord& record : document.cases) write_case(out, record);
  out.end_array();
  out.end_object();
  return text;
}

StoredResults results_from_json(std::string_view text) {
  StoredResults document = read_json_document<StoredResults>(text);
  if (document.schema_version > kResultsSchemaVersion) {
    throw IoError::model(brq_model::fmt("results schema version {} is newer than supported {}",
                                        document.schema_version, kResultsSchemaVersion));
  }
  return document;
}

}  // namespace brq_io
