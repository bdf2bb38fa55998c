// Docstrings built from a Signature: "name($self, a, b=1.0)\n--\n\n<text>".
#include "brq_py/signature.hpp"

#include <deque>
#include <string>

namespace brasquel {

const char* make_doc(const Signature& sig, const char* text, bool self_param,
                     const char* display_name) {
  static std::deque<std::string> docs;  // method tables point into these for the process life
  std::string doc = display_name != nullptr ? display_name : sig.name;
  doc += '(';
  bool first = true;
  if (self_param) {
    doc += "$self";
    first = false;
  }
  for (std::size_t i = 0; i < sig.count; ++i) {
    if (!first) doc += ", ";
    first = false;
    doc += sig.params[i].name;
    if (!sig.params[i].required()) {
      doc += '=';
      doc += sig.params[i].default_text;
    }
  }
  doc += ")\n--\n\n";
  doc += text;
  docs.push_back(std::move(doc));
  return docs.back().c_str();
}

}  // namespace brasquel
