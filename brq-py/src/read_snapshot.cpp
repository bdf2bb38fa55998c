// `read_snapshot(path)`: the file read through the snapshot reader, then the state written again
// with the provenance read from it, so that a file the writer made comes back byte for byte.
#include "brq_py/engine_errors.hpp"
#include "brq_py/read_snapshot.hpp"

#include "brq_io/snapshot.hpp"
#include "brq_py/functions.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

Ref read_snapshot(const std::string& path) {
  brq_io::SnapshotRead read = engine_call<brq_io::IoError>("read_snapshot failed for " + path + ": ",
                                                           [&] { return brq_io::read_snapshot(path); });
  return values::text(engine_call<brq_io::IoError>("snapshot serialization failed: ", [&] {
    return brq_io::snapshot_to_json(read.snapshot, std::move(read.provenance));
  }));
}
constexpr Method kReadSnapshot{
    Sig{"read_snapshot", str("path")}, &read_snapshot,
    "Read a SAUVER snapshot from the JSON file at `path` (`brq_io::read_snapshot`, the file-path form\n"
    "of `Phasage.snapshot_json`) and return its deterministic JSON \u2014 the SUITE input of\n"
    "`Model.resume_phasage`. The file is parsed (schema version + canonicality validated, a newer\n"
    "schema or a non-canonical file rejected) and re-serialized, so the returned string is\n"
    "byte-identical to the snapshot that was written with `Phasage.write_snapshot`. Raises\n"
    "`ValueError` on a missing/unreadable file or invalid snapshot JSON."};

}  // namespace

PyMethodDef* read_snapshot_function() {
  static PyMethodDef def = function<kReadSnapshot>();
  return &def;
}

}  // namespace brasquel
