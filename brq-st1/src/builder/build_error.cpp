#include "brq_st1/build_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_st1::builder {

BuildError BuildError::unknown_command(std::string_view word) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return {Kind::UnknownCommand, brq_model::fmt("unknown command `{}`", lower)};
}

BuildError BuildError::malformed(std::string_view context, std::string_view message) {
  return {Kind::Malformed, brq_model::fmt("malformed {}: {}", context, message), std::string(context)};
}

}  // namespace brq_st1::builder
