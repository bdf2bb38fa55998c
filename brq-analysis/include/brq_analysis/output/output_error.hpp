// The error of the presentation outputs: RESU table builders and the report citation guard.
// The text is the whole message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brq_analysis::output {

class OutputError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    UnknownNode = 0,
    UnknownBar = 1,
    CaseOutOfRange = 2,
    UnknownSelector = 3,
    RefusedCitation = 4,
  };

  Kind kind() const { return kind_; }

  static OutputError unknown_node(std::int64_t node);
  static OutputError unknown_bar(std::int64_t bar);
  static OutputError case_out_of_range(std::size_t case_index, std::size_t case_count);
  static OutputError unknown_selector(std::string_view selector);
  static OutputError refused_citation(std::string_view code);

 private:
  OutputError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace brq_analysis::output
