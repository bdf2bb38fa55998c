// Two co-rotational elements on Pair lanes, on the instruction set the processor offers.
#include "narrow_path.hpp"

namespace brq_analysis::corot::detail {

PairedElements paired(const CorotElement& a, const CorotElement& b) {
  PairedElements p;
  for (std::size_t i = 0; i < 3; ++i) p.chord0[i] = Pair{a.chord0[i], b.chord0[i]};
  p.l0 = Pair{a.l0, b.l0};
  for (std::size_t i = 0; i < 9; ++i) p.r0[i] = Pair{a.r0[i], b.r0[i]};
  p.in_member_axes = a.in_member_axes;
  for (std::size_t i = 0; i < 49; ++i) p.k_nat[i] = Pair{a.k_nat[i], b.k_nat[i]};
  return p;
}

namespace {

// One function for each kind of axes: the two kernels do not share one body's registers.
template <bool InMemberAxes>
[[gnu::noinline]] bool baseline_lanes_in(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a,
                                         CorotElementEval& b) {
  return !evaluate_without_offsets<InMemberAxes, Pair>(el, d, {&a, &b});
}

}  // namespace

bool evaluate_lanes_baseline(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a,
                             CorotElementEval& b) {
  return el.in_member_axes ? baseline_lanes_in<true>(el, d, a, b) : baseline_lanes_in<false>(el, d, a, b);
}

bool evaluate_lanes(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a, CorotElementEval& b) {
  if (avx2_available()) return evaluate_lanes_avx2(el, d, a, b);
  return evaluate_lanes_baseline(el, d, a, b);
}

bool avx2_available() {
#if defined(__x86_64__)
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return avx2;
#else
  return false;
#endif
}

}  // namespace brq_analysis::corot::detail
