// The whole conversion (interpreter and emitter) on arbitrary deck text, in both modes, with the
// work budget and the model size lowered.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brq_st1/driver.hpp"
#include "brq_st1/emit.hpp"
#include "fuzz_limits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brq_st1;
  if (size == 0) return 0;
  const bool lenient = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const auto deck = driver::run_st1_str_inner(text, "/nonexistent-st1-fuzz", driver::St1Par{"plane", 128}, lenient,
                                                fuzzing::kConvertLimits);
    const auto script = emit::deck_to_python(deck);
    if (script.find("import brasquel\n") == std::string::npos) __builtin_trap();
  } catch (const driver::DriverError&) {
  }
  return 0;
}
