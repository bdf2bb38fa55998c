// The assembly error: one kind and its detail text; what() is the whole message.
#pragma once

#include <stdexcept>
#include <string>

namespace brq_assembly {

class AssemblyError : public std::runtime_error {
 public:
  enum class Kind {
    BadReference,  // "bad reference: {}"
    Unsupported,   // "unsupported: {}"
    SparseBuild,   // "sparse build failed: {}"
    NoFreeDofs,    // "no free DOFs after supports"
    Overflow,      // "overflow: {}": finite data whose assembled sum or product is not finite
  };

  AssemblyError(Kind kind, std::string detail);

  static AssemblyError bad_reference(std::string detail) { return {Kind::BadReference, std::move(detail)}; }
  static AssemblyError unsupported(std::string detail) { return {Kind::Unsupported, std::move(detail)}; }
  static AssemblyError sparse_build(std::string detail) { return {Kind::SparseBuild, std::move(detail)}; }
  static AssemblyError no_free_dofs() { return {Kind::NoFreeDofs, std::string()}; }
  static AssemblyError overflow(std::string detail) { return {Kind::Overflow, std::move(detail)}; }

  Kind kind() const noexcept { return kind_; }
  // The variant's payload (empty for NoFreeDofs).
  const std::string& detail() const noexcept { return detail_; }

 private:
  Kind kind_;
  std::string detail_;
};

}  // namespace brq_assembly
