/*
 * Runs the front end on arbitrary bytes with includes resolved from an empty temporary directory,
 * trapping when a token's line is zero or below the previous token's; the same bytes are then
 * parsed as a parameter string.
 */
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "brq_st1/driver.hpp"
#include "fuzz_limits.hpp"

namespace {

// An empty directory, removed at exit: every include either fails to open or climbs out of it.
struct EmptyDir {
  EmptyDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "st1-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX suffix in place, so the pattern must be a writable std::string.
    path = ::mkdtemp(pattern.data());
  }
  ~EmptyDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

const std::filesystem::path& empty_dir() {
  static const EmptyDir dir;
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brq_st1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto fe = driver::front_end(text, empty_dir(), driver::St1Par{"plane", 128}, fuzzing::kLimits);
    const auto t = fe->toks();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t.line(i) == 0 || (i > 0 && t.line(i) < t.line(i - 1))) __builtin_trap();
  } catch (const driver::DriverError&) {
  }
  (void)driver::St1Par::parse(text);
  return 0;
}
