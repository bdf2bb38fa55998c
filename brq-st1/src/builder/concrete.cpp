// MATERIAU blocks: a concrete whose creep and shrinkage follow a design code, kept for the script's
// Concrete and also put into the model as the material of that number.
#include <algorithm>
#include <cmath>

#include "brq_model/concrete_code_words.hpp"
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Handles MATERIAU blocks. cmd_materiau opens one into open_materiau. Each later line is read by
// process_materiau_line into a copy of that accumulator. A FIN line calls flush_materiau, which
// derives the modulus from FCK and records notes for values it cannot use. It then swaps any
// same-numbered model material for the new one and files the definition into material_defs.
// kMateriau is the block name shared by open_block, keep_block and place_block.
constexpr std::string_view kMateriau = "materiau";

// Only these three short words are widened, e.g. "ceb" becomes "ceb90"; any other word, valid or
// not, passes through unchanged.
std::string code_alias(std::string word) {
  if (word == "ceb") return "ceb90";
  if (word == "fib") return "fib2010";
  if (word == "bpel") return "bpel91";
  return word;
}

// Only a one-character word is told apart: R gives "rapid", L gives "slow", and every other word,
// of any length, gives "normal".
std::string cement_word(std::string_view word) {
  if (word.size() != 1) return "normal";
  if (word == "r" || word == "R") return "rapid";
  if (word == "l" || word == "L") return "slow";
  return "normal";
}

}  // namespace

// For fck > 0 the result is 22000 * ((fck + 8) / 10)^0.3; e.g. fck 30 gives 22000 * 3.8^0.3, about
// 32840. A zero or negative fck gives 35000.
double concrete_modulus(double fck) { return fck > 0.0 ? 22000.0 * std::pow((fck + 8.0) / 10.0, 0.3) : 35000.0; }

// The words brasquel.Concrete takes; `code` is already lowercase.
bool is_concrete_code(std::string_view code) { return brq_model::creep::concrete_code_from_word(code).has_value(); }

// open_block runs before block_number so the block is registered under kMateriau before its number
// is checked; the new accumulator takes the place of whatever open_materiau held.
void Builder::cmd_materiau(toks::Toks args) {
  auto [number, name] = named_opener(args);
  open_block(kMateriau);
  MaterialAccum block;
  block.def.number = block_number(kMateriau, "MATERIAU", number);
  block.def.name = std::move(name);
  open_materiau = std::move(block);
}

// FIN flushes the block and ignores the rest of its line. A copy is edited because take_expr or
// require_value may throw mid-line, and the open block must then stay as it was.
void Builder::process_materiau_line(toks::Toks line) {
  if (line.get(0) && line[0].is_word("fin")) return flush_materiau();
  // The line's values apply only once the whole line has been read.
  MaterialAccum next = *open_materiau;
  auto& def = next.def;
  // Evaluates the expression after the keyword at i and moves i past it, so the loop resumes at
  // the next keyword.
  const auto number = [&](std::size_t& i) {
    const auto value = take_expr(line, i + 1);
    i = value.end;
    return value.value;
  };
  // T_THERM ends the scan, so any tokens after it on the line are not read.
  bool t_therm = false;
  for (std::size_t i = 0; i < line.size() && !t_therm;) {
    const auto& t = line[i];
    if (!t.is(Kind::Ident)) {
      ++i;
      continue;
    }
    const std::string word = lower_ascii(t.text());
    // E may be followed by FEU, then by a code word or a number. MPA and FCK are not taken as
    // codes, and a number is only kept so that flush can report it unused. i moves by one, so the
    // word after E is scanned again as a keyword and, matching none, is ignored.
    if (word == "e") {
      std::size_t k = i + 1;
      if (line.get(k) && line[k].is_word("feu")) ++k;
      if (const auto* code = line.get(k); code && code->is(Kind::Ident)) {
        const std::string lower = lower_ascii(code->text());
        if (lower != "mpa" && lower != "fck") def.code = code_alias(lower);
      } else if (code && code->is(Kind::Number)) {
        next.dropped_e = code->value();
      }
      ++i;
    } else if (word == "fck") {
      // number(i) moves i past the strength's expression before the check, so a refused value
      // throws with the copy discarded.
      def.fck = number(i);
      // The fire material's modulus is 600 FCK in the deck's stresses, up to Pa.
      require_value(kMateriau, brq_model::fmt("MATERIAU {}", def.number), "FCK", def.fck,
                    std::isfinite(1.5 * def.fck / 0.0025 * 1e6),
                    "a strength whose fire modulus (600 FCK, in Pa) stays below the largest double");
    }
    else if (word == "rh") def.rh = number(i);
    else if (word == "h") def.h0 = number(i);
    else if (word == "ro") next.rho = number(i);
    else if (word == "temp") def.alpha_temp = number(i);
    else if (word == "uu") def.uu = number(i);
    else if (word == "rho_feu") def.rho_feu = number(i);
    else if (word == "emissivite") def.emissivity = number(i);
    else if (word == "ciment" || word == "granulat") {
      // The value word is read without moving past it: i moves by one and the word is re-scanned
      // as an unknown keyword. For GRANULAT only CAL, CALCAIRE and CALCAREOUS give "calcareous";
      // any other identifier gives "siliceous".
      if (const auto* w = line.get(i + 1); w && w->is(Kind::Ident)) {
        const std::string lower = lower_ascii(w->text());
        if (word == "ciment") def.cement = cement_word(lower);
        else def.aggregate = lower == "cal" || lower == "calcaire" || lower == "calcareous" ? "calcareous" : "siliceous";
      }
      ++i;
    } else {
      // RETRAIT and FLUAGE only switch their law on, and any other unrecognised word is skipped.
      if (word == "retrait") def.shrinkage = true;
      else if (word == "fluage") def.creep = true;
      else if (word == "t_therm") t_therm = true;
      ++i;
    }
  }
  *open_materiau = std::move(next);
  // Recorded after the line is committed, so the note does not stop the values read before T_THERM
  // from applying.
  if (t_therm)
    record_note(
        "MATERIAU T_THERM (heat-of-hydration treatment: FCMP/LAMBDA/DTP/THETA early-age maturity) not lowered -- the "
        "emitted brasquel.Concrete uses the standard code aging; for the measured cure profile set the Concrete "
        "maturity (tpa/theta_max) explicitly.");
}

// open_materiau is cleared before keep_block, so a block that keep_block leaves out is still
// closed and discarded.
void Builder::flush_materiau() {
  if (!open_materiau) return;
  auto block = std::move(*open_materiau);
  open_materiau.reset();
  const auto opened = keep_block(kMateriau);
  if (!opened) return;
  auto& def = block.def;
  // The modulus always comes from FCK, so a block without FCK gets the value concrete_modulus
  // returns for 0.
  const double e = concrete_modulus(def.fck);
  const auto n = def.number;
  if (block.dropped_e)
    record_note(brq_model::fmt("MATERIAU {} E {} is not used -- its modulus is computed from FCK ({})", n,
                               *block.dropped_e, e));
  // The code check runs only when has_time_law holds, so a block gets at most one of these two
  // notes.
  if (!has_time_law(def))
    record_note(brq_model::fmt("MATERIAU {} gives no FCK -- no time-dependent brasquel.Concrete is written for it (its "
                               "creep and shrinkage laws need a strength); its material keeps E = {}, a fire section on "
                               "it takes fck 30",
                               n, e));
  else if (!is_concrete_code(def.code))
    record_note(brq_model::fmt("MATERIAU {} creep code '{}' is not accepted by brasquel.Concrete -- the script stops "
                               "at its Concrete line",
                               n, def.code));

  // True when an earlier MATERIAU block already used this number, so the removed material was its
  // own and not a CONS one.
  const auto earlier_block = [&] {
    return std::any_of(material_defs.begin(), material_defs.end(), [n](const MaterialDef& m) { return m.number == n; });
  };
  // remove_numbered runs first, so the model keeps one material per number; the takeover note is
  // given only for a replaced CONS material.
  if (remove_numbered(model.model.materials, n) && !earlier_block())
    note_taken_over(&brq_model::Bar::material, n,
                    "MATERIAU {} replaces the material CONS made with that number; {} bar(s) now take the concrete "
                    "(first: bar {})");
  // The new material is appended after the old one is removed; replaced_material is then told of
  // the number.
  model.model.materials.push_back({n, def.name, e, 0.2, block.rho, 9.81, def.alpha_temp});
  model.replaced_material(n);
  // def is moved into material_defs last, after every use of it above.
  place_block(kMateriau, *opened, material_defs, std::move(def));
}

}  // namespace brq_st1::builder
