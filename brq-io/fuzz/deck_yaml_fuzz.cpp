// Raw bytes through the whole deck entry: reading, study entries and lowering. Only the deck's
// own error may come out; anything else (another exception, a crash, a sanitizer report, a hang)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brq_io/deck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)brq_io::load_deck_yaml_str(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const brq_io::IoError&) {
  }
  return 0;
}
