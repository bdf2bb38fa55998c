// The table of creep-code words, aliases included.
#include "brq_model/concrete_code_words.hpp"

#include <array>

namespace brq_model::creep {
namespace {

struct CodeWord {
  std::string_view word;
  ConcreteCode code;
};

// Several words may name one code, such as "ec2" and "en1992" for Ec2; each word appears once, so
// the first match is the only one.
constexpr std::array<CodeWord, 21> kConcreteCodeWords{{
    {"ec2", ConcreteCode::Ec2},          {"en1992", ConcreteCode::Ec2},       {"bpel", ConcreteCode::Bpel91},
    {"bpel91", ConcreteCode::Bpel91},    {"ceb", ConcreteCode::Ceb90},        {"ceb90", ConcreteCode::Ceb90},
    {"mc90", ConcreteCode::Ceb90},       {"bpelbl", ConcreteCode::BpelBl},    {"bpel_bl", ConcreteCode::BpelBl},
    {"fib", ConcreteCode::Fib2010},      {"fib2010", ConcreteCode::Fib2010},  {"aci", ConcreteCode::AciB3},
    {"b3", ConcreteCode::AciB3},         {"acib3", ConcreteCode::AciB3},      {"aci_b3", ConcreteCode::AciB3},
    {"bhp1", ConcreteCode::Bhp1},        {"bhp2", ConcreteCode::Bhp2},        {"ec2bhp1", ConcreteCode::Ec2Bhp1},
    {"ec2_bhp1", ConcreteCode::Ec2Bhp1}, {"ec2bhp2", ConcreteCode::Ec2Bhp2},  {"ec2_bhp2", ConcreteCode::Ec2Bhp2},
}};

}  // namespace

// Exact linear match with no case folding: "EC2" yields nullopt, so callers must pass lowercase.
std::optional<ConcreteCode> concrete_code_from_word(std::string_view lower_word) {
  for (const CodeWord& entry : kConcreteCodeWords) {
    if (entry.word == lower_word) return entry.code;
  }
  return std::nullopt;
}

}  // namespace brq_model::creep
