// Who wrote a stored document, and a free note: the second member of the snapshot and of the
// stored results, an object with `generator` then `note` (or the array [generator, note]).
#pragma once

#include <string>

#include "brq_io/json_record.hpp"
#include "brq_io/json_text.hpp"

namespace brq_io {

struct Provenance {
  std::string generator;
  std::string note;
  friend bool operator==(const Provenance&, const Provenance&) = default;
};

const JsonRecord<Provenance>& json_record_of(const Provenance*);

// The two members, written inside an object the caller has keyed.
void write_provenance(JsonWriter& out, const Provenance& provenance);

}  // namespace brq_io
