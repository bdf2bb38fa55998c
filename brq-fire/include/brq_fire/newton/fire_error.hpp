// The error of the fire solve.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fire::newton {

// Its text is the whole message; the detail says which check failed and with what.
struct FireErrorKinds {
  using Id = std::int64_t;
  struct CaseCount { std::uint64_t cases = 0; };
  struct CablesPresent { std::uint64_t cables = 0; };
  struct UnknownBar { Id bar = 0; };
  struct DuplicateBar { Id bar = 0; };
  struct VariableSection { Id bar = 0; };
  struct FieldLength { Id bar = 0; std::uint64_t fibers = 0, length = 0; };
  struct BadFiberTemperature { Id bar = 0; std::uint64_t fiber = 0; };
  struct BadRebarTemperature { Id bar = 0; std::uint64_t rebar = 0; };
  struct ThermalLoadOnFireBar { Id bar = 0; };
  struct FoundationOnFireBar { Id bar = 0; };  // the hot-centroid offset cannot sit on a soil bed
  struct BadOptions { std::string reason; };
  struct SectionIntegration { Id bar = 0; std::string section_error; };
  struct SingularRigidity { Id bar = 0; };
  struct Kernel { std::string analysis_error; };
  // The worst of the four bar tests at the last iteration: its bar, name and misfit over tolerance.
  struct NoConvergence { std::uint64_t max_iterations = 0; Id bar = 0; std::string test; double misfit = 0.0; };
  struct MissingForces { Id bar = 0; };
  using Detail = std::variant<CaseCount, CablesPresent, UnknownBar, DuplicateBar, VariableSection, FieldLength,
                              BadFiberTemperature, BadRebarTemperature, ThermalLoadOnFireBar, FoundationOnFireBar,
                              BadOptions, SectionIntegration, SingularRigidity, Kernel, NoConvergence,
                              MissingForces>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class FireError : public brq_model::TypedError<FireErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fire::newton
