// The error of every command handler: its text is the whole message; the driver adds the line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brq_st1/expr.hpp"
#include "brq_st1/lexer.hpp"
#include "brq_st1/list.hpp"

namespace brq_st1::builder {

class BuildError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t { Lex, Expr, List, UnknownCommand, Malformed };

  explicit BuildError(const lexer::LexError& error) : BuildError(Kind::Lex, error.what()) {}
  explicit BuildError(const expr::ExprError& error) : BuildError(Kind::Expr, error.what()) {}
  explicit BuildError(const list::ListError& error) : BuildError(Kind::List, error.what()) {
    list_kind_ = error.kind();
  }
  // `word` is shown lower-cased.
  static BuildError unknown_command(std::string_view word);
  // Shown as "malformed {context}: {message}".
  static BuildError malformed(std::string_view context, std::string_view message);

  Kind kind() const { return kind_; }
  // The context word of Malformed; empty otherwise.
  const std::string& context() const { return context_; }
  // The list error's own kind for List; none otherwise.
  std::optional<list::ListError::Kind> list_kind() const { return list_kind_; }

 private:
  BuildError(Kind kind, const std::string& text, std::string context = {})
      : std::runtime_error(text), kind_(kind), context_(std::move(context)) {}
  Kind kind_;
  std::string context_;
  std::optional<list::ListError::Kind> list_kind_;
};

}  // namespace brq_st1::builder
