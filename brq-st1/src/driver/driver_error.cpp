/*
 * Named constructors for DriverError. Each one pairs a Kind with a message built by fmt, so a
 * caller throws an error that is already classified and has text ready to show. Only parse stores
 * a third field, the line. Its message puts "line N: " before the inner build error's text when
 * the line is known, and uses that text alone when it is not.
 */
#include "brq_model/number_text.hpp"
#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

using brq_model::fmt;

DriverError DriverError::io(std::string_view path, std::string_view os_text) {
  return {Kind::Io, fmt("i/o error on {}: {}", path, os_text)};
}
DriverError DriverError::parse(std::optional<std::size_t> line, const builder::BuildError& error) {
  const std::string inner = line ? fmt("line {}: {}", *line, error.what()) : std::string(error.what());
  return {Kind::Parse, fmt("parse error: {}", inner), line};
}
DriverError DriverError::include_too_deep(std::string_view path) {
  // The depth in the message is kMaxIncludeDepth, the same constant that include_file compares the
  // depth against before it refuses a nested include.
  return {Kind::IncludeTooDeep, fmt("LIRE nested deeper than {}: {}", kMaxIncludeDepth, path)};
}
DriverError DriverError::include_cycle(std::string_view path) {
  return {Kind::IncludeCycle, fmt("LIRE cycle through {}", path)};
}
DriverError DriverError::include_syntax(std::string_view message) {
  return {Kind::IncludeSyntax, fmt("malformed LIRE: {}", message)};
}
DriverError DriverError::line_too_long(std::size_t line, std::size_t chars, std::size_t lmax) {
  return {Kind::LineTooLong, fmt("line {} is {} chars (st1.par lmax = {})", line, chars, lmax)};
}
DriverError DriverError::include_outside(std::string_view path, std::string_view root) {
  return {Kind::IncludeOutside, fmt("LIRE {} is outside the deck directory {}", path, root)};
}
DriverError DriverError::include_not_file(std::string_view path) {
  return {Kind::IncludeNotFile, fmt("LIRE {} is not a regular file", path)};
}
DriverError DriverError::deck_too_large(std::size_t limit) {
  return {Kind::DeckTooLarge, fmt("deck text exceeds {} bytes after LIRE expansion", limit)};
}
DriverError DriverError::too_many_includes(std::size_t limit) {
  return {Kind::TooManyIncludes, fmt("more than {} LIRE includes", limit)};
}

}  // namespace brq_st1::driver
