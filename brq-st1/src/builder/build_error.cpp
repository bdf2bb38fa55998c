/*
 * Builds the two kinds of build error: an unknown command naming the lowercased word, and a
 * malformed command whose message is prefixed by its context, which is also kept on its own.
 */
#include "brq_st1/build_error.hpp"

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"

namespace brq_st1::builder {

BuildError BuildError::unknown_command(std::string_view word) {
  return {Kind::UnknownCommand, brq_model::fmt("unknown command `{}`", lower_ascii(word))};
}

BuildError BuildError::malformed(std::string_view context, std::string_view message) {
  return {Kind::Malformed, brq_model::fmt("malformed {}: {}", context, message), std::string(context)};
}

}  // namespace brq_st1::builder
