/*
 * Hands out ascending ids from a counter: after starts one past the largest id in use, and take
 * returns the current value and then advances it.
 */
#include "brq_model/next_id.hpp"

#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_model {

NextId NextId::after(Id largest) {
  if (largest < std::numeric_limits<Id>::max()) return NextId(largest + 1);
  NextId spent(largest);
  spent.spent_ = true;
  return spent;
}

Id NextId::take(std::string_view kind) {
  if (spent_) throw ModelError(ModelError::Kind::IdRange, fmt("no id left after {} {}", kind, value_));
  const Id id = value_;
  // At the maximum there is nothing to increment to, so that id is handed out and the next take
  // throws IdRange.
  if (value_ == std::numeric_limits<Id>::max())
    spent_ = true;
  else
    ++value_;
  return id;
}

}  // namespace brq_model
