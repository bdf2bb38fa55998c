// CARA PSE: bars on an elastic foundation, their interned section and their Winkler soil zones.
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using lexer::Kind;

namespace {

constexpr std::string_view kPse = "cara pse";

// Returns null for any word that is not one of the four moduli. The caller only reaches the
// dereference after is_modulus_word has matched.
double* modulus(PendingZone& zone, std::string_view w) {
  if (w == "kfx") return &zone.kfx;
  if (w == "kfy") return &zone.kfy;
  if (w == "kfz") return &zone.kfz;
  if (w == "kmx") return &zone.kmx;
  return nullptr;
}

// Takes a possibly-null token, so a lookup past the end reads as no match.
bool is_modulus_word(const lexer::Token* t) {
  return t && (t->is_word("kfx") || t->is_word("kfy") || t->is_word("kfz") || t->is_word("kmx"));
}

// EXTY and EXTZ are left out of the soil-bar section words.
bool is_section_word(std::string_view w) { return w != "exty" && w != "extz" && is_cara_prop_keyword(w); }

}  // namespace

// A row whose first word is one of these continues the open entity instead of starting a new one.
bool is_cara_pse_keyword(std::string_view w) {
  return is_section_word(w) || w == "xl" || w == "kfx" || w == "kfy" || w == "kfz" || w == "kmx" || w == "zone" ||
         w == "plastique";
}

void Builder::cara_pse(toks::Toks args) {
  if (args.empty()) return;
  if (args[0].is(Kind::Ident) && is_cara_pse_keyword(lower_ascii(args[0].text()))) {
    if (!pending_cara_pse)
      throw BuildError::malformed(kPse,
                                  "props/ZONE continuation row with no open CARA PSE entity (a CARA PSE row must start "
                                  "with a bar list)");
    parse_cara_pse_kv(args, *pending_cara_pse);
    return;
  }
  flush_pending_cara_pse();
  const auto parsed = take_list(args, 0);
  PendingCaraPse entity;
  entity.bars = bar_id_values(parsed.list, kPse);
  parse_cara_pse_kv(args.from(parsed.consumed), entity);
  pending_cara_pse = std::move(entity);
}

// The ZONE word switches the entity into zone mode. Before the first ZONE, section words set props
// and XL or moduli are ignored; after it, section words are ignored and XL or moduli go to the
// latest zone. Tokens that are not words are stepped over one at a time.
void Builder::parse_cara_pse_kv(toks::Toks tokens, PendingCaraPse& entity) {
  for (std::size_t i = 0; i < tokens.size();) {
    if (!tokens[i].is(Kind::Ident)) {
      ++i;
      continue;
    }
    const std::string word = lower_ascii(tokens[i].text());
    if (word == "zone") {
      entity.zones.emplace_back();
      entity.in_zones = true;
      // An optional number after ZONE is skipped, so zones are ordered by appearance, not by that
      // number.
      i += tokens.get(i + 1) && tokens[i + 1].is(Kind::Number) ? 2 : 1;
    } else if (word == "plastique") {
      if (!lenient)
        throw BuildError::malformed(kPse, "PLASTIQUE (elastoplastic soil) cannot be converted; the soil would stay elastic");
      record_note(
          "CARA PSE PLASTIQUE (nonlinear elastoplastic soil spring) deferred -- the plastic branch is not lowered onto "
          "brasquel's linear Winkler soil; the elastic zone stiffness is kept.");
      ++i;
      // Skips an optional NEG or POS, then every modulus/value pair of the plastic branch.
      if (const auto* t = tokens.get(i); t && (t->is_word("neg") || t->is_word("pos"))) ++i;
      while (is_modulus_word(tokens.get(i))) i = take_expr(tokens, i + 1).end;
    } else if (is_section_word(word)) {
      // Only the word is stepped over here, and a plain number after it is then skipped as a
      // non-word.
      if (entity.in_zones) {
        ++i;
        continue;
      }
      const auto value = take_expr(tokens, i + 1);
      set_prop(entity.props, word, value.value);
      i = value.end;
    } else if (word == "xl" || is_modulus_word(&tokens[i])) {
      if (!entity.in_zones) {
        ++i;
        continue;
      }
      const auto value = take_expr(tokens, i + 1);
      auto& zone = entity.zones.back();
      if (word == "xl") zone.xl = value.value;
      else *modulus(zone, word) = value.value;
      i = value.end;
    } else {
      if (lenient)
        record_note(brq_model::fmt("CARA PSE word '{}' is not recognised -- skipped", tokens[i].text()));
      ++i;
    }
  }
}

// Every zone but the last must carry XL, and a last zone without XL runs to the bar's length.
// Edges must rise strictly from 0 on each bar. For example, on a 10 m bar, XL=4 followed by a zone
// without XL gives edges 4 and 10, while XL=4 followed by XL=3 throws.
void Builder::flush_pending_cara_pse() {
  if (!pending_cara_pse) return;
  const PendingCaraPse entity = std::move(*pending_cara_pse);
  pending_cara_pse.reset();
  const Id section = intern_section(entity.props);
  // Writing `z + 1 < size` keeps an empty zone list from underflowing. Bars with no zones still
  // get the section and an empty zone list.
  for (std::size_t z = 0; z + 1 < entity.zones.size(); ++z)
    if (!entity.zones[z].xl)
      throw BuildError::malformed(
          kPse, brq_model::fmt("soil zone {} must specify XL (only the last zone may omit it)", z + 1));
  for (const auto& v : entity.bars) {
    const Id id = truncated_id(v);
    const double length = bar_length(id);
    std::vector<brq_model::SoilZone> zones;
    zones.reserve(entity.zones.size());
    double previous = 0.0;
    for (std::size_t z = 0; z < entity.zones.size(); ++z) {
      const auto& zone = entity.zones[z];
      const double edge = zone.xl.value_or(length);
      if (!(edge > previous))
        throw BuildError::malformed(kPse, brq_model::fmt("soil zone {} far edge XL={} on bar {} must exceed the "
                                                         "previous edge {}",
                                                         z + 1, edge, id, previous));
      zones.push_back({{zone.kfx, zone.kfy, zone.kfz, zone.kmx}, edge});
      previous = edge;
    }
    auto* bar = model.find_bar(id);
    bar->section = section;
    bar->soil_zones = std::move(zones);
  }
}

}  // namespace brq_st1::builder
