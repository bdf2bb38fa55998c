// The staging snapshot as JSON text (schema version 2): one saved staging state and who wrote it.
// Writing then reading then writing again gives the same bytes.
//
// Every failure is an IoError: a state JSON cannot hold, or a document that breaks the record
// rules (IoError::Json, with line and column) or the snapshot's own tests (IoError::Model).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_io/provenance.hpp"
#include "brq_io/snapshot_records.hpp"

namespace brq_io {

inline constexpr std::uint32_t kSnapshotSchemaVersion = 2;

// A state read from a document, with the document's provenance.
struct SnapshotRead {
  brq_analysis::phasing::PhasingSnapshot snapshot;
  Provenance provenance;
};

// --- writing -------------------------------------------------------------------------------------

// True when every number of the state is finite (integers, flags and texts are not looked at).
bool check_snapshot_finite(const brq_analysis::phasing::PhasingSnapshot& snapshot);

// Throws the IoError::Model snapshot_to_dto would throw for this state, without writing it.
void check_snapshot_writable(const brq_analysis::phasing::PhasingSnapshot& snapshot);

// check_snapshot_writable on each (label, state) in turn, the first refusal ending it. A case state
// equal to one an earlier state of the list holds (as every later SAUVER of a run holds the etats
// before it) passed already and is not checked again: the cost goes with the distinct states.
void check_snapshots_writable(
    const std::vector<std::pair<std::string, brq_analysis::phasing::PhasingSnapshot>>& snapshots);

// A member-for-member copy of one case state; cannot fail.
CaseStateDto case_to_dto(const brq_analysis::CaseResult& state);

// check_snapshot_writable, then the records. IoError::Model for a non-finite value, a support
// override that is not an axis-aligned rigid support, or a bar record the reader would refuse
// (reads along the bar past 1/16 of the largest double, the record as the document holds it).
PhasingSnapshotDto snapshot_to_dto(const brq_analysis::phasing::PhasingSnapshot& snapshot, Provenance provenance);

// snapshot_to_dto, then its text.
std::string snapshot_to_json(const brq_analysis::phasing::PhasingSnapshot& snapshot, Provenance provenance);

// snapshot_to_json written to `path` as the whole file, through a temporary file in the same
// directory renamed over it: a failed write (IoError::Read) leaves an existing file as it was.
void write_snapshot(const std::string& path, const brq_analysis::phasing::PhasingSnapshot& snapshot,
                    Provenance provenance);

// --- reading -------------------------------------------------------------------------------------

// The tests of a read document in their fixed order (schema version, the order of the keyed
// lists, the words, the ledgers) with the conversion into the state, then the reads along every
// bar record of its case states, which must stay a factor 16 below the largest double where they
// are tried (so that none between passes it). Throws IoError::Model carrying the first failing
// test's message.
brq_analysis::phasing::PhasingSnapshot dto_to_snapshot(const PhasingSnapshotDto& document);

// The records by the record rules (IoError::Json), only white space after the root, then
// dto_to_snapshot.
SnapshotRead snapshot_from_json(std::string_view text);

// The whole file as UTF-8 text (IoError::Read "read error: {path}: {reason}"), then
// snapshot_from_json.
SnapshotRead read_snapshot(const std::string& path);

}  // namespace brq_io
