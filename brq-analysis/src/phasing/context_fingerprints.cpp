// The run's fingerprints, computed once per context: a snapshot per SAUVER would otherwise
// rewrite the whole model's text each time.
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"

namespace brq_analysis::phasing {

std::uint64_t PhasingCtx::model_fingerprint() const {
  if (!model_fp_) model_fp_ = tangent::model_fingerprint(*model_);
  return *model_fp_;
}

std::uint64_t PhasingCtx::concrete_fingerprint() const {
  if (!law_fp_) law_fp_ = tangent::concrete_fingerprint(*law_);
  return *law_fp_;
}

}  // namespace brq_analysis::phasing
