// The paired evaluation compiled for AVX2 (see brq-analysis/CMakeLists.txt): three-operand forms
// and unaligned memory operands save most of the register copies and loads of the baseline code.
// The operations are the same and no multiply-add is formed (-ffp-contract=off), so are the bits.
// Everything it calls is inlined into it, and its templates live in their own namespace: no
// function compiled here can stand in for a baseline one at link time.
#define BRQ_COROT_ISA avx2
#include "narrow_path.hpp"

namespace brq_analysis::corot::detail {

namespace {

// One function for each kind of axes, each with everything inlined into it.
template <bool InMemberAxes>
[[gnu::flatten, gnu::noinline]] bool avx2_lanes_in(const PairedElements& el, const std::array<Pair, 12>& d,
                                                   CorotElementEval& a, CorotElementEval& b) {
  return !evaluate_without_offsets<InMemberAxes, Pair>(el, d, {&a, &b});
}

}  // namespace

bool evaluate_lanes_avx2(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a,
                         CorotElementEval& b) {
  return el.in_member_axes ? avx2_lanes_in<true>(el, d, a, b) : avx2_lanes_in<false>(el, d, a, b);
}

}  // namespace brq_analysis::corot::detail
