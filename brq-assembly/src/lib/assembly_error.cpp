/*
 * Turns an error kind and its detail into the what() text: each kind's prefix goes before the
 * detail, except NoFreeDofs, whose fixed text ignores it.
 */
#include "brq_assembly/assembly_error.hpp"

#include <utility>

namespace brq_assembly {
namespace {

std::string message(AssemblyError::Kind kind, const std::string& detail) {
  switch (kind) {
    case AssemblyError::Kind::BadReference: return "bad reference: " + detail;
    case AssemblyError::Kind::Unsupported: return "unsupported: " + detail;
    case AssemblyError::Kind::SparseBuild: return "sparse build failed: " + detail;
    case AssemblyError::Kind::NoFreeDofs: return "no free DOFs after supports";
    case AssemblyError::Kind::Overflow: return "overflow: " + detail;
  }
  // Reached only for a Kind value outside the listed enumerators; the bare detail is then the
  // message.
  return detail;
}

}  // namespace

// The base is built first, from `detail` before it is moved into detail_, so what() keeps the full
// text.
AssemblyError::AssemblyError(Kind kind, std::string detail)
    : std::runtime_error(message(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

}  // namespace brq_assembly
