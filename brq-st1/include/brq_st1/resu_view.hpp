// A lenient RESU block as recorded for the script: the source it named, if any, and its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "brq_output/ir.hpp"

namespace brq_st1::builder {

struct ResuView {
  std::optional<std::pair<brq_output::ir::ResuSource, std::int64_t>> source;
  std::vector<brq_output::ir::ResuItem> items;
  friend bool operator==(const ResuView&, const ResuView&) = default;
};

// A source read at the start of a lenient line: the pair when one was named, and the tokens used;
// `left_out` when its number lies past the range of ids.
struct SourcePrefix {
  std::optional<std::pair<brq_output::ir::ResuSource, std::int64_t>> source;
  std::size_t used = 0;
  bool left_out = false;
};

}  // namespace brq_st1::builder
