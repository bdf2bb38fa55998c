// Readers of the words only the Python API reads: a bar end and a result source. Matching is on
// an ASCII-lowercased copy, byte for byte, with no trimming; an unknown word throws
// brq_model::WordError (a ValueError in Python) quoting the lowercased copy. The degree-of-freedom
// and force-component words are the model's (brq_model/words.hpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "brq_analysis/results/bar_end.hpp"
#include "brq_analysis/results/result_ref.hpp"
#include "brq_model/concrete.hpp"
#include "brq_model/words.hpp"

namespace brasquel {

// "o"/"or"/"origin", "e"/"ex"/"extremity"
brq_analysis::BarEnd parse_end(std::string_view word);
brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id);

// The concrete code words ("ec2"/"en1992", "bpel"/"bpel91", ...) and the cement classes
// ("s"/"slow", "n"/"normal", "r"/"rapid").
brq_model::creep::ConcreteCode parse_concrete_code(std::string_view word);
brq_model::creep::CementClass parse_cement_class(std::string_view word);

// "1"/"class1"/"ordinary", "2"/"class2"/"low"/"low_relaxation", "3"/"class3"/"bars"
brq_model::creep::RelaxationClass parse_relax_class(std::string_view word);

// The word between double quotes, `"` and `\` escaped, tab, line feed and carriage return as
// \t, \n, \r, and any other control character (below 0x20, and 0x7F) as \u{hex}.
std::string debug_quoted(std::string_view word);

}  // namespace brasquel
