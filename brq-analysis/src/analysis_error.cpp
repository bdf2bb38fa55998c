// Text of the analysis error. Several templates name their values in another order than the
// payload holds them; each renderer below passes them in template order.
#include "brq_analysis/analysis_error.hpp"

#include "analysis_error_templates.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis {
namespace {

using E = AnalysisError;

template <typename... Args>
std::string fill(std::size_t kind, const Args&... args) {
  return brq_model::fmt(detail::kAnalysisErrorTemplates[kind], args...);
}

// Each overload receives the variant number with the payload.
struct Renderer {
  std::size_t k;

  std::string operator()(const E::Model& p) const { return fill(k, p.text); }
  std::string operator()(const E::Assembly& p) const { return fill(k, p.text); }
  std::string operator()(const E::Solve& p) const { return fill(k, p.text); }
  std::string operator()(const E::NotConverged& p) const { return fill(k, p.subject, p.iterations); }
  std::string operator()(const E::PhasageDateBackward& p) const { return fill(k, p.date, p.clock); }
  std::string operator()(const E::PhasageDeactivatedTendonBar& p) const {
    return fill(k, p.date, p.bar);
  }
  std::string operator()(const E::PhasageInactiveLoadBar& p) const { return fill(k, p.bar); }
  std::string operator()(const E::PhasageHinge& p) const {
    const char* end = p.end == E::BarEnd::Origin ? "Origin" : "Extremity";
    return fill(k, p.bar, end, p.reason.message());
  }
  std::string operator()(const E::CableRegime& p) const { return fill(k, p.subject, p.remedy); }
  std::string operator()(const E::StructureFingerprintMismatch& p) const {
    return fill(k, brq_model::hex64(p.saved), brq_model::hex64(p.presented));
  }
  std::string operator()(const E::LawFingerprintMismatch& p) const {
    return fill(k, brq_model::hex64(p.saved), brq_model::hex64(p.presented));
  }
  std::string operator()(const E::SnapshotFieldLength& p) const {
    return fill(k, p.field, p.found, p.required);
  }
  std::string operator()(const E::TangentRefused& p) const { return fill(k, p.reason); }
  std::string operator()(const E::PhasageInactiveSupport& p) const { return fill(k, p.node); }
  std::string operator()(const E::PhasageJackNotRigid& p) const {
    return fill(k, p.node, p.component);
  }
  std::string operator()(const E::PhasageJackZeroScale& p) const {
    return fill(k, p.node, p.component);
  }
  std::string operator()(const E::NonFiniteWeight& p) const { return fill(k, p.state, p.weight); }
  std::string operator()(const E::LedgersInvalidated& p) const { return fill(k, p.event); }
  std::string operator()(const E::NoVariantBranches&) const { return fill(k); }
  std::string operator()(const E::Staging& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::ActivatePlaced& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::HereditarySnapshot& p) const { return fill(k, p.kernel); }
  std::string operator()(const E::ModifySection& p) const {
    return fill(k, p.bar, p.reason.message());
  }
  std::string operator()(const E::CablePhase& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::Grout& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::CoupledCableElement& p) const {
    return fill(k, p.cable, p.cable_error);
  }
  std::string operator()(const E::CoupledNoConvergence& p) const {
    return fill(k, p.iterations, brq_model::num_exp(p.residual, 3),
                brq_model::num_exp(p.tolerance, 3));
  }
  std::string operator()(const E::Regime& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::SecondOrderIncrement& p) const {
    return fill(k, p.stage, p.detail);
  }
  std::string operator()(const E::CorotationalIncrement& p) const {
    return fill(k, p.stage, p.detail);
  }
  std::string operator()(const E::PretensionBond& p) const { return fill(k, p.bar, p.detail); }
  std::string operator()(const E::ReleaseBench& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::Detension& p) const { return fill(k, p.reason.message()); }
  std::string operator()(const E::PrestressLossRatio& p) const {
    return fill(k, p.reason.message());
  }
  std::string operator()(const E::Message& p) const { return fill(k, p.text); }
};

static_assert(std::variant_size_v<AnalysisError::Payload> ==
              detail::kAnalysisErrorTemplates.size());

}  // namespace

std::string AnalysisErrorKinds::render(const Payload& payload) {
  return std::visit(Renderer{payload.index()}, payload);
}

}  // namespace brq_analysis
