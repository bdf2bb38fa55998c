// Message texts of the fibre engine errors.
#include "brq_fiber/engine/fiber_engine_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::engine {

namespace {

using E = FiberEngineError;
using brq_model::fmt;
std::string text(const E::NoFiber&) { return "fiber engine needs at least one fiber"; }
std::string text(const E::NonFiniteFiber& d) { return fmt("fiber {} has a non-finite coordinate or area", d.fiber); }
std::string text(const E::NegativeArea& d) { return fmt("fiber {} has a negative area", d.fiber); }
std::string text(const E::BadLawIndex& d) {
  return fmt("fiber {} references law {}, but only {} laws were supplied", d.fiber, d.law, d.law_count);
}
std::string text(const E::NotFinite& d) { return fmt("{} must be finite", d.what); }
std::string text(const E::BadOptions& d) { return fmt("bad engine options: {}", d.message); }
std::string text(const E::Unreachable& d) {
  return fmt("strain plane unreachable: {} failed after {} iterations", d.what, d.iterations);
}
std::string text(const E::NoStrainLimitedLaw&) {
  return "interaction capacity needs at least one fiber with a strain-limited law";
}
std::string text(const E::SingularK0&) {
  return "sup-tangent section matrix is singular: the fiber layout cannot resist one of (N, Mz, My) — spread "
         "the fibers in both y and z";
}

std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

std::string FiberEngineErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::engine
