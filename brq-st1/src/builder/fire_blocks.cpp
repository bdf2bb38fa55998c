// FEU (a fire action), INCENDIE (a fire action paired with a load case) and EXPOSITION (the gas
// temperature curve, or an adiabatic face, of fire section faces) blocks.
#include <cmath>

#include "brq_fire/curves/curve_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_fire::curves::CurveError;
using brq_fire::curves::ExposureCurve;
using lexer::Kind;

namespace {

// Block names used to open, close and number each kind of block.
constexpr std::string_view kFeu = "feu";
constexpr std::string_view kIncendie = "incendie";
constexpr std::string_view kExposition = "exposition";

// A line whose first token is FIN ends the block. An empty line does not.
bool starts_with_fin(toks::Toks line) { return line.get(0) && line[0].is_word("fin"); }

}  // namespace

void Builder::cmd_feu_open(toks::Toks args) {
  // `named_opener` splits the opener into its number and its name.
  auto [number, name] = named_opener(args);
  open_block(kFeu);
  // The temperature starts unset and the duration at 0 until TEMP or DUREE is read.
  open_feu = FeuDef{block_number(kFeu, "FEU", number), std::move(name), std::nullopt, 0.0};
}

void Builder::finish_feu() { close_block(kFeu, open_feu, feu_defs); }

void Builder::process_feu_line(toks::Toks line) {
  // FIN closes the block, and the rest of that line is ignored.
  if (starts_with_fin(line)) return finish_feu();
  // Tokens other than TEMP and DUREE are skipped one by one. Each keyword is followed by one
  // expression.
  for (std::size_t i = 0; i < line.size();) {
    if (line[i].is_word("temp") || line[i].is_word("duree")) {
      const auto value = take_expr(line, i + 1);
      if (line[i].is_word("temp")) {
        open_feu->temperature = value.value;
      } else {
        open_feu->duration = value.value;
        // The duration is stored before the check. A negative or NaN DUREE fails `>= 0.0`.
        require_value(kFeu, brq_model::fmt("FEU {}", open_feu->number), "DUREE", value.value, value.value >= 0.0,
                      "at least 0 (the duration of the fire)");
      }
      i = value.end;
    } else {
      ++i;
    }
  }
}

void Builder::cmd_incendie_open(toks::Toks args) {
  const auto number = take_expr(args, 0);
  open_block(kIncendie);
  open_incendie = IncendieAccum{block_number(kIncendie, "INCENDIE", number), std::nullopt, std::nullopt};
}

void Builder::process_incendie_line(toks::Toks line) {
  if (starts_with_fin(line)) {
    finish_incendie();
    return;
  }
  for (std::size_t i = 0; i < line.size();) {
    if (line[i].is_word("feu") || line[i].is_word("charg")) {
      const auto value = take_expr(line, i + 1);
      // FEU is resolved as a block reference. CHARG is kept only when the load-case id is in
      // range.
      if (line[i].is_word("feu"))
        open_incendie->feu =
            block_reference(kIncendie, brq_model::fmt("INCENDIE {}", open_incendie->number), "FEU", value);
      else if (id_in_range(value, IdKind::LoadCase, kIncendie))
        open_incendie->charg = rounded_id(value);
      i = value.end;
    } else {
      ++i;
    }
  }
}

void Builder::finish_incendie() {
  // With no open INCENDIE block, FIN does nothing.
  if (!open_incendie) return;
  // The accumulator is copied and cleared before keep_block, so no open block is left behind on
  // any return path.
  const auto block = *open_incendie;
  open_incendie.reset();
  const auto opened = keep_block(kIncendie);
  // Nothing is placed when keep_block gives no block.
  if (!opened) return;
  if (block.feu && block.charg) {
    place_block(kIncendie, *opened, incendie_defs, IncendieDef{block.number, *block.feu, *block.charg});
    return;
  }
  // For example, a block with FEU but no CHARG is noted as lacking its "CHARG" reference.
  const char* missing = block.feu ? "CHARG" : block.charg ? "FEU" : "FEU and CHARG";
  record_note(brq_model::fmt("INCENDIE {} lacks its {} reference -- fire case not converted", block.number, missing));
}

void Builder::cmd_exposition_open(toks::Toks args) {
  // An optional leading FEU word before the number is skipped.
  const std::size_t at = args.get(0) && args[0].is_word("feu") ? 1 : 0;
  const auto number = take_expr(args, at);
  ExpositionAccum block;
  // The opener's own row can already set the type, the knots or ADIABATIQUE.
  scan_exposition_row(block, args, number.end);
  open_block(kExposition);
  block.number = block_number(kExposition, "EXPOSITION", number);
  bool fin = false;
  // FIN may appear anywhere on the opener line after the number.
  for (std::size_t i = number.end; i < args.size() && !fin; ++i) fin = args[i].is_word("fin");
  // CN, HC, HCM and TEMP curves are complete on one line. A table, or a block with no type yet,
  // stays open for more rows until FIN.
  const bool fixed = block.type != ExposureType::None && block.type != ExposureType::Table;
  if (fin || block.adiabatic || fixed) finalize_exposition(std::move(block));
  else open_exposition = std::move(block);
}

void Builder::process_exposition_line(toks::Toks line) {
  if (starts_with_fin(line)) return finish_exposition();
  // Each continuation row adds knots or keywords to the open block.
  scan_exposition_row(*open_exposition, line, 0);
}

void Builder::finish_exposition() {
  if (!open_exposition) return;
  auto block = std::move(*open_exposition);
  open_exposition.reset();
  finalize_exposition(std::move(block));
}

void Builder::scan_exposition_row(ExpositionAccum& block, toks::Toks tokens, std::size_t start) const {
  for (std::size_t i = start; i < tokens.size();) {
    const auto& t = tokens[i];
    // A number starts a time–temperature pair: "0 20 60 945" gives the knots (0, 20) and (60,
    // 945). A lone trailing number is dropped.
    if (t.is(Kind::Number)) {
      const auto time = take_expr(tokens, i);
      i = time.end;
      if (i >= tokens.size()) break;
      const auto temperature = take_expr(tokens, i);
      block.knots.emplace_back(time.value, temperature.value);
      i = temperature.end;
      continue;
    }
    // TEMP also sets the type, and a later type word overrides it, since the last one read wins.
    if (t.is_word("temp") || t.is_word("protection")) {
      const auto value = take_expr(tokens, i + 1);
      if (t.is_word("temp")) {
        block.temperature = value.value;
        block.type = ExposureType::Temp;
      } else {
        block.protection = value.value;
      }
      i = value.end;
      continue;
    }
    if (t.is_word("cn")) block.type = ExposureType::Standard;
    else if (t.is_word("hc")) block.type = ExposureType::Hydrocarbon;
    else if (t.is_word("hcm")) block.type = ExposureType::ModifiedHydrocarbon;
    else if (t.is_word("loi_gaz") || t.is_word("loi_paroi")) block.type = ExposureType::Table;
    else if (t.is_word("adiabatique") || t.is_word("adiabatic")) block.adiabatic = true;
    // Unrecognised words are skipped.
    ++i;
  }
}

void Builder::finalize_exposition(ExpositionAccum block) {
  const auto opened = keep_block(kExposition);
  if (!opened) return;
  std::optional<ExposureCurve> curve;
  // An adiabatic face gets no curve, whatever type was read, and `curve` stays empty.
  if (!block.adiabatic) {
    switch (block.type) {
      case ExposureType::Standard: curve = ExposureCurve::standard(); break;
      case ExposureType::Hydrocarbon: curve = ExposureCurve::hydrocarbon(); break;
      case ExposureType::ModifiedHydrocarbon: curve = ExposureCurve::modified_hydrocarbon(); break;
      case ExposureType::Temp:
        try {
          // A TEMP block without a value becomes a constant curve at 0.0.
          curve = ExposureCurve::constant(block.temperature.value_or(0.0));
        } catch (const CurveError& e) {
          record_note(brq_model::fmt("EXPOSITION {} TEMP ignored -- {}", block.number, e.what()));
          return;
        }
        break;
      case ExposureType::Table:
        try {
          curve = ExposureCurve::table(std::move(block.knots), 50.0);
        } catch (const CurveError& e) {
          record_note(brq_model::fmt("EXPOSITION {} LOI_GAZ/LOI_PAROI table ignored -- {}", block.number, e.what()));
          return;
        }
        break;
      case ExposureType::None:
        record_note(brq_model::fmt("EXPOSITION {} has no recognized exposure type "
                                   "(CN/HC/HCM/TEMP/ADIABATIQUE/LOI_GAZ/LOI_PAROI) -- not lowered",
                                   block.number));
        return;
    }
  }
  // A protection that is negative, infinite or NaN is stored as 0, so -3 becomes 0.
  const double p = block.protection.value_or(0.0);
  place_block(kExposition, *opened, fire_defs,
              ExpositionDef{block.number, std::move(curve), std::isfinite(p) && p >= 0.0 ? p : 0.0});
}

}  // namespace brq_st1::builder
