// Readers of bar-end and result-source words.
#include "brq_py/words.hpp"

#include <array>
#include <string>

#include "brq_model/concrete_code_words.hpp"
#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {

// The position of each word is cast to ResultKind, so this order must match the enumerators; for
// example, "case" becomes kind 0 and "historique" kind 6.
constexpr std::array<std::string_view, 7> kResultKindWords{
    "case", "comb", "env", "etat", "phasage", "spectre", "historique"};

}  // namespace

brq_analysis::BarEnd parse_end(std::string_view word) {
  using brq_analysis::BarEnd;
  // Matching is done on the ASCII-lowered word, so "ORIGIN" and "Or" are accepted, and the error
  // message shows the lowered form.
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "o" || lower == "or" || lower == "origin") return BarEnd::Origin;
  if (lower == "e" || lower == "ex" || lower == "extremity") return BarEnd::Extremity;
  throw brq_model::WordError(
      brq_model::fmt("end must be 'origin' or 'extremity' (got '{}')", lower));
}

// The id is passed into the ResultRef unchecked; only the kind word is validated.
brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id) {
  const std::string lower = brq_model::ascii_lower(word);
  for (std::size_t i = 0; i < kResultKindWords.size(); ++i) {
    if (kResultKindWords[i] == lower) {
      return brq_analysis::ResultRef{static_cast<brq_analysis::ResultKind>(i), id};
    }
  }
  throw brq_model::WordError(brq_model::fmt(
      "unknown result-ref kind '{}' (case/comb/env/etat/phasage/spectre/historique)", lower));
}

brq_model::creep::ConcreteCode parse_concrete_code(std::string_view word) {
  const std::string lower = brq_model::ascii_lower(word);
  // The lookup itself is delegated; the error lists the words the message names as expected.
  if (const auto code = brq_model::creep::concrete_code_from_word(lower)) return *code;
  throw brq_model::WordError(brq_model::fmt(
      "unknown concrete code '{}' (expected "
      "ec2/bpel91/ceb90/bpel_bl/fib2010/aci_b3/bhp1/bhp2/ec2_bhp1/ec2_bhp2)",
      lower));
}

brq_model::creep::CementClass parse_cement_class(std::string_view word) {
  using brq_model::creep::CementClass;
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "s" || lower == "slow") return CementClass::Slow;
  if (lower == "n" || lower == "normal") return CementClass::Normal;
  if (lower == "r" || lower == "rapid") return CementClass::Rapid;
  throw brq_model::WordError(
      brq_model::fmt("unknown cement class '{}' (expected slow/normal/rapid)", lower));
}

brq_model::creep::RelaxationClass parse_relax_class(std::string_view word) {
  using brq_model::creep::RelaxationClass;
  const std::string lower = brq_model::ascii_lower(word);
  // The classes are also accepted as the digit strings "1", "2" and "3".
  if (lower == "1" || lower == "class1" || lower == "ordinary") return RelaxationClass::Class1;
  if (lower == "2" || lower == "class2" || lower == "low" || lower == "low_relaxation") {
    return RelaxationClass::Class2;
  }
  if (lower == "3" || lower == "class3" || lower == "bars") return RelaxationClass::Class3;
  throw brq_model::WordError(
      brq_model::fmt("unknown relaxation class '{}' (expected 1/2/3)", lower));
}

std::string debug_quoted(std::string_view word) {
  std::string out = "\"";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u{";
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace brasquel
