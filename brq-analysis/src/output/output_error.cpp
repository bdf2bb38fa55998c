// Messages of the presentation-output errors.
#include "brq_analysis/output/output_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::output {

using brq_model::fmt;

// Each factory pairs a Kind with a ready message. The prefix names the output family that raised
// it: RESU for the result tables and listings, REPORT for the calculation note.
OutputError OutputError::unknown_node(std::int64_t node) {
  return {Kind::UnknownNode, fmt("RESU: unknown node {}", node)};
}

OutputError OutputError::unknown_bar(std::int64_t bar) {
  return {Kind::UnknownBar, fmt("RESU: unknown bar {}", bar)};
}

// Both numbers are printed, so the message shows the valid zero-based range 0 to case_count − 1
// that checked_case enforces. For example, index 3 with 3 cases prints "load case 3 out of range
// (have 3 case(s))".
OutputError OutputError::case_out_of_range(std::size_t case_index, std::size_t case_count) {
  return {Kind::CaseOutOfRange,
          fmt("RESU: load case {} out of range (have {} case(s))", case_index, case_count)};
}

OutputError OutputError::unknown_selector(std::string_view selector) {
  return {Kind::UnknownSelector, fmt("RESU: unknown component/DOF selector '{}'", selector)};
}

// The code is quoted as given; no citation text is built for it.
OutputError OutputError::refused_citation(std::string_view code) {
  return {Kind::RefusedCitation,
          fmt("REPORT: refusing to cite '{}' \u2014 no held clause text was supplied (v1 presents "
              "held citations only; it does not mint clause numbers)",
              code)};
}

}  // namespace brq_analysis::output
