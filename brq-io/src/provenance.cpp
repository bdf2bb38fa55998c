// The provenance record: its JSON declaration and its members' text.
#include "brq_io/provenance.hpp"

namespace brq_io {

const JsonRecord<Provenance>& json_record_of(const Provenance*) {
  static const JsonRecord<Provenance> decl{
      "Provenance", {json_field("generator", &Provenance::generator), json_field("note", &Provenance::note)}};
  return decl;
}

void write_provenance(JsonWriter& out, const Provenance& provenance) {
  out.begin_object();
  out.key("generator");
  out.value(std::string_view(provenance.generator));
  out.key("note");
  out.value(std::string_view(provenance.note));
  out.end_object();
}

}  // namespace brq_io
