// Readers of the words only the Python API reads: a bar end and a result source. Matching is on
// an ASCII-lowercased copy, byte for byte, with no trimming; an unknown word throws
// brq_model::WordError (a ValueError in Python) quoting the lowercased copy. The degree-of-freedom
// and force-component words are the model's (brq_model/words.hpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "brq_analysis/results/bar_end.hpp"
#include "brq_analysis/results/result_ref.hpp"
#include "brq_model/words.hpp"

namespace brasquel {

// "o"/"or"/"origin", "e"/"ex"/"extremity"
brq_analysis::BarEnd parse_end(std::string_view word);
brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id);

}  // namespace brasquel
