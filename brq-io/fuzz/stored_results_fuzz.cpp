// Raw bytes through the stored-results reader. Only the reader's own error may come out; whenever
// it accepts, writing, reading and writing again must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brq_io/stored_results.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brq_io::StoredResults document;
  try {
    document = brq_io::results_from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const brq_io::IoError&) {
    return 0;
  }
  const std::string once = brq_io::results_to_json(document);
  const std::string twice = brq_io::results_to_json(brq_io::results_from_json(once));
  if (once != twice) std::abort();
  return 0;
}
