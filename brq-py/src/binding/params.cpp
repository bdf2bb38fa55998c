// Text signatures and docstrings from parameter lists, and the note of a failed conversion.
#include "brq_py/params.hpp"

#include <algorithm>
#include <array>
#include <deque>

#include "brq_model/number_text.hpp"

namespace brasquel {

bool is_python_keyword(std::string_view name) {
  // These 35 words are the hard keywords only; soft keywords such as "match" are not in the table,
  // so they are neither underscored in signatures nor matched as `name_` by Args.
  static constexpr std::array<std::string_view, 35> kKeywords = {
      "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class",
      "continue", "def", "del", "elif", "else", "except", "finally", "for", "from", "global",
      "if", "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return",
      "try", "while", "with", "yield"};
  return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

// The note goes on the exception already pending, for example "while processing 'tol'"; with no
// exception pending, add_note_to_pending does nothing.
void note_argument(const char* name) {
  add_note_to_pending(brq_model::fmt("while processing '{}'", name));
}

std::string default_text(double value) { return brq_model::num_repr(value); }
std::string default_text(bool value) { return value ? "True" : "False"; }
std::string default_text(std::int64_t value) { return std::to_string(value); }
std::string default_text(std::uint64_t value) { return std::to_string(value); }
// The text is wrapped in double quotes as it stands, with no escaping of quotes inside it.
std::string default_text(const char* value) { return std::string("\"") + value + "\""; }

// A parameter that is a Python keyword is shown with a trailing underscore, the same spelling Args
// accepts as a keyword. For example, ("lambda", "1.0") with `self_param` gives "f($self,
// lambda_=1.0)"; a parameter with no shown default gets no "=".
std::string text_signature(const char* name, bool self_param, const ShownParams& params) {
  std::string text = name;
  text += '(';
  bool first = true;
  if (self_param) {
    text += "$self";
    first = false;
  }
  for (const auto& [param, shown] : params) {
    if (!first) text += ", ";
    first = false;
    text += param;
    if (is_python_keyword(param)) text += '_';
    if (shown) {
      text += '=';
      text += *shown;
    }
  }
  text += ')';
  return text;
}

const char* make_doc(const std::string& signature, const char* text) {
  static std::deque<std::string> docs;  // method tables point into these for the process life
  // The "\n--\n\n" after the signature line is the form from which Python takes
  // `__text_signature__`. A deque's push_back leaves existing elements in place, so pointers
  // handed out earlier stay valid.
  docs.push_back(signature + "\n--\n\n" + text);
  return docs.back().c_str();
}

}  // namespace brasquel
