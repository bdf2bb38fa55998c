// The next id of one kind of record, for appends that number their records themselves.
#pragma once

#include <limits>
#include <string_view>

#include "brq_model/model.hpp"

namespace brq_model {

// Ids run up to the largest int64 and never past it: the append that takes that id leaves the
// counter spent, and a later one is refused ("no id left after node 9223372036854775807") until
// an id is set again.
class NextId {
 public:
  constexpr NextId(Id first = 1) : value_(first) {}  // NOLINT: an id reads as its counter
  // The counter after `largest`, spent when `largest` is the top of the range.
  static NextId after(Id largest);

  NextId& operator=(Id id) {
    value_ = id;
    spent_ = false;
    return *this;
  }
  // The id the next append takes; once spent, the last id given.
  constexpr operator Id() const { return value_; }  // NOLINT: read wherever an id is
  bool spent() const { return spent_; }

  // The id for one append of a `kind` record ("node", "load case", ...), the counter stepped past
  // it; ModelError::Kind::IdRange when none is left.
  Id take(std::string_view kind);

 private:
  Id value_;
  bool spent_ = false;
};

}  // namespace brq_model
