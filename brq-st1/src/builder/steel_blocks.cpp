// ACIER blocks (a reinforcing steel grade) and ARMATURE blocks (layers of bars of such grades).
#include <algorithm>
#include <numbers>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

constexpr std::string_view kAcier = "acier";
constexpr std::string_view kArmature = "armature";

}  // namespace

void Builder::cmd_acier_open(toks::Toks args) {
  // The opener's number is checked by block_number only after open_block has marked the ACIER
  // block as open, and the definition is kept in open_acier until FIN hands it to acier_defs.
  auto [number, name] = named_opener(args);
  open_block(kAcier);
  open_acier = AcierDef{block_number(kAcier, "ACIER", number), std::move(name)};
}

void Builder::finish_acier() { close_block(kAcier, open_acier, acier_defs); }

void Builder::process_acier_line(toks::Toks line) {
  // FIN ends the block; every other line updates the open ACIER definition in place, so a key
  // given twice keeps its last value.
  if (line.get(0) && line[0].is_word("fin")) return finish_acier();
  auto& block = *open_acier;
  for (std::size_t i = 0; i < line.size();) {
    const auto& t = line[i];
    // E, FYK and SECTION each write one field; DIAMETRE has no field of its own and only feeds the
    // area below.
    double* target = t.is_word("e") ? &block.e : t.is_word("fyk") ? &block.fyk : t.is_word("section") ? &block.area
                                                                                                      : nullptr;
    if (target || t.is_word("diametre")) {
      const auto value = take_expr(line, i + 1);
      // Only SECTION and DIAMETRE are bounded here, at zero or more; E and FYK are stored as
      // given.
      if (t.is_word("section") || t.is_word("diametre"))
        require_value(kAcier, brq_model::fmt("ACIER {}", block.number), upper_ascii(t.text()), value.value,
                      value.value >= 0.0, "at least 0 (the size of one bar)");
      if (target) *target = value.value;
      else if (block.area == 0.0) block.area = value.value * value.value * std::numbers::pi / 4.0;
      i = value.end;
      continue;
    }
    if (t.is_word("lamine")) {
      const auto* next = line.get(i + 1);
      // LAMINE FROID gives "N_cold"; LAMINE followed by anything else, or by nothing, gives
      // "N_hot". The word after LAMINE is left to the loop, which skips it as an unknown word.
      block.class_ = next && next->is_word("froid") ? "N_cold" : "N_hot";
    }
    ++i;
  }
}

void Builder::cmd_armature_open(toks::Toks args) {
  auto [number, name] = named_opener(args);
  open_block(kArmature);
  open_armature = ArmatureDef{block_number(kArmature, "ARMATURE", number), std::move(name), {}};
}

void Builder::finish_armature() { close_block(kArmature, open_armature, armature_defs); }

// Each line other than FIN describes one layer, built afresh from defaults and added only once the
// whole line is read.
void Builder::process_armature_line(toks::Toks line) {
  if (line.get(0) && line[0].is_word("fin")) return finish_armature();
  auto& block = *open_armature;
  const auto owner = brq_model::fmt("ARMATURE {}", block.number);
  ArmatureLayer layer;
  bool has_acier = false;
  for (std::size_t i = 0; i < line.size();) {
    const auto& t = line[i];
    if (t.is_word("nombre") || t.is_word("acier")) {
      const auto value = take_expr(line, i + 1);
      if (t.is_word("nombre")) {
        // NOMBRE is rounded to a whole count and must lie from 1 to kMostBlockCount.
        layer.count = rounded_id(value);
        require_value(kArmature, owner, "NOMBRE", value.value, layer.count >= 1 && layer.count <= kMostBlockCount,
                      brq_model::fmt("a count of bars from 1 to {}", kMostBlockCount));
      } else {
        layer.acier = block_reference(kArmature, owner, "ACIER", value);
        has_acier = true;
      }
      i = value.end;
    } else if (t.is_word("enrobage")) {
      const auto* side = line.get(i + 1);
      // Only SUP marks a top layer; the cover value is always read two tokens after ENROBAGE, so a
      // side word must stand between them.
      layer.bottom = !(side && side->is_word("sup"));
      const auto value = take_expr(line, i + 2);
      layer.cover = value.value;
      i = value.end;
    } else {
      ++i;
    }
  }
  // A line that names no ACIER adds no layer, whatever else it set.
  if (!has_acier) return;
  // Each bar of a layer is one line of the script's fire section (a count out of range has left the
  // block out).
  charge(static_cast<std::uint64_t>(std::clamp<std::int64_t>(layer.count, 1, kMostBlockCount)));
  block.layers.push_back(layer);
}

}  // namespace brq_st1::builder
