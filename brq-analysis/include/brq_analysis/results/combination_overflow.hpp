// A combination of finite results whose value passes the largest double: what the combinations,
// envelopes and typed envelopes throw instead of returning an infinite or NaN value. The text
// names the value, "the displacement dz of node 3 passes the largest finite number", behind the
// combination or envelope that made it where there are several ("combination 1: …"); the caller
// puts its own name in front.
#pragma once

#include <stdexcept>
#include <string>

namespace brq_analysis {

class CombinationOverflow : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

}  // namespace brq_analysis
