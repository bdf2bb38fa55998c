// The error of the material-nonlinear frame solve.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_fiber/frame/frame_elem_error.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_fiber::matnl {

struct MaterialNlErrorKinds {
  using Id = std::int64_t;
  struct Options { std::string message; };
  struct LoadCases { std::size_t count = 0; };
  struct Cables {};
  struct Corotational {};
  struct StagedState {};
  struct UnknownBar { Id bar = 0; };
  struct DuplicateSpec { Id bar = 0; };
  struct BarFeature { Id bar = 0; std::string feature; };
  struct Support { Id node = 0; std::string feature; };
  struct LoadClass { std::string name; };
  struct FreeDof { Id node = 0; std::size_t component = 0; };
  struct Element { Id bar = 0; frame::FrameElemError error; };
  struct AnalysisLayer { std::string text; };  // the analysis error's whole message
  struct NotConverged {
    std::vector<double> trace;  // residual norms up to the failure
    std::uint64_t substep = 0, substeps = 0, iterations = 0;
    double residual = 0.0, tolerance = 0.0;
  };
  using Detail = std::variant<Options, LoadCases, Cables, Corotational, StagedState, UnknownBar, DuplicateSpec,
                              BarFeature, Support, LoadClass, FreeDof, Element, AnalysisLayer, NotConverged>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class MaterialNlError : public brq_model::TypedError<MaterialNlErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::matnl
