// Raw bytes through the staging snapshot reader. Only the reader's own error may come out; whenever
// it accepts, writing, reading and writing again must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brq_io/snapshot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brq_io::SnapshotRead read;
  try {
    read = brq_io::snapshot_from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const brq_io::IoError&) {
    return 0;
  }
  const std::string once = brq_io::snapshot_to_json(read.snapshot, read.provenance);
  const brq_io::SnapshotRead again = brq_io::snapshot_from_json(once);
  if (!(again.snapshot == read.snapshot) || brq_io::snapshot_to_json(again.snapshot, again.provenance) != once) {
    std::abort();
  }
  return 0;
}
