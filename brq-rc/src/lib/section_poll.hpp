// Ctrl-C in the section checks: a state solve or a capacity search evaluates the whole fibre list
// hundreds to tens of thousands of times, so it asks the host once per so many fibre evaluations,
// counted a pass over the section at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "brq_model/interrupt.hpp"

namespace brq_rc::detail {

// About a millisecond of fibre stresses between two looks.
inline constexpr std::size_t kFibresPerLook = std::size_t{1} << 16;

// A poll to tick once per pass over a section of `fibres` fibres.
inline brq_model::InterruptPoll pass_poll(std::size_t fibres) {
  return brq_model::InterruptPoll(static_cast<std::uint32_t>(kFibresPerLook / std::clamp<std::size_t>(fibres, 1, kFibresPerLook)));
}

}  // namespace brq_rc::detail
