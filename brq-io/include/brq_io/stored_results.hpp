// Stored static results (schema version 1): per case, the displacements and reactions of every
// model node and the end forces of every bar, kept as JSON so that a later script reads them back
// without the model and without solving again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brq_io/json_record.hpp"
#include "brq_io/provenance.hpp"

namespace brq_model {
struct Model;
}
namespace brq_analysis {
struct StaticResults;
}

namespace brq_io {

inline constexpr std::uint32_t kResultsSchemaVersion = 1;
inline constexpr std::string_view kBarForceSignConvention =
    "N tension-positive (internal FE); legacy RESU/LISTER output flips N to compression-positive";

// One node: dx, dy, dz, rx, ry, rz (for a reaction: the forces along and moments about X, Y, Z).
struct NodeRecord {
  std::int64_t node = 0;
  std::array<double, 6> values{};
  friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

// One bar: the internal forces N, Ty, Tz, Mx, My, Mz (N tension-positive) at both ends.
struct BarRecord {
  std::int64_t bar = 0;
  std::array<double, 6> origin{};
  std::array<double, 6> extremity{};
  friend bool operator==(const BarRecord&, const BarRecord&) = default;
};

struct CaseRecord {
  std::int64_t case_id = 0;
  std::vector<NodeRecord> displacements;
  std::vector<NodeRecord> reactions;
  std::vector<BarRecord> bar_forces;
  friend bool operator==(const CaseRecord&, const CaseRecord&) = default;
};

struct StoredResults {
  std::uint32_t schema_version = kResultsSchemaVersion;
  Provenance provenance;
  std::string sign_convention = std::string(kBarForceSignConvention);
  std::vector<CaseRecord> cases;
  friend bool operator==(const StoredResults&, const StoredResults&) = default;

  // Version 1, the fixed sign convention, no cases.
  static StoredResults create(Provenance provenance);

  // Component `dof` (0..5) of node `node` in the first case whose id is `case_id`; only that case
  // is searched. Absent when there is no such case or it holds no record of the node.
  std::optional<double> node_disp(std::int64_t case_id, std::int64_t node, std::size_t dof) const;
};

const JsonRecord<NodeRecord>& json_record_of(const NodeRecord*);
const JsonRecord<BarRecord>& json_record_of(const BarRecord*);
const JsonRecord<CaseRecord>& json_record_of(const CaseRecord*);
const JsonRecord<StoredResults>& json_record_of(const StoredResults*);

// The document filled from a model and its results: per case in results order, one displacement
// and one reaction record per model node in model order, one bar record per model bar in model
// order with the forces at xi = 0 and xi = 1. Results of another model are refused
// (IoError::Model "results do not match the model: case {} has no result for node {}" or
// "... has no forces for bar {}", the case id), nodes checked before bars, case by case.
StoredResults stored_results_of(const brq_model::Model& model, const brq_analysis::StaticResults& results,
                                Provenance provenance);

// The pretty text (no final newline). A document holding a NaN or an infinity is refused before
// any text exists: IoError::Model "stored results contain a non-finite value (NaN/Inf) in case {}
// — JSON cannot carry it losslessly" (the case id).
std::string results_to_json(const StoredResults& document);

// Reads a document, then applies the version gate: a version above 1 is IoError::Model
// "results schema version {} is newer than supported 1"; 0 and 1 are kept as read.
StoredResults results_from_json(std::string_view text);

}  // namespace brq_io
