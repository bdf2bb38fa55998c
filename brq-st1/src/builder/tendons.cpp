// PREC blocks (a prestressing steel) and CABLE blocks (a tendon's bars, steel and trace).
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

constexpr std::string_view kPrec = "prec";
constexpr std::string_view kCable = "cable";

}  // namespace

// The opener's number is checked only after the PREC block is marked open, and the steel stays in
// open_prec until FIN moves it to prec_defs.
void Builder::cmd_prec_open(toks::Toks args) {
  auto [number, name] = named_opener(args);
  open_block(kPrec);
  open_prec = PrecDef{block_number(kPrec, "PREC", number), std::move(name)};
}

void Builder::process_prec_line(toks::Toks line) {
  if (line.get(0) && line[0].is_word("fin")) return flush_prec();
  // The line's values apply only once the whole line has been read.
  PrecDef next = *open_prec;
  // Reads the expression after the key at i and moves i past it, so the loop continues at the next
  // clause.
  const auto number = [&](std::size_t& i) {
    const auto value = take_expr(line, i + 1);
    i = value.end;
    return value.value;
  };
  for (std::size_t i = 0; i < line.size();) {
    const auto& t = line[i];
    if (t.is_word("section")) next.area = number(i);
    else if (t.is_word("tension")) next.tension = number(i);
    else if (t.is_word("e")) next.e = number(i);
    else if (t.is_word("rg")) next.rg = number(i);
    else if (t.is_word("r1000")) next.r1000 = number(i);
    else if (t.is_word("pretension")) {
      const auto* law = line.get(i + 1);
      // PRETENSION with no law word ends the line; values read before it are still kept.
      if (!law || !law->is(Kind::Ident)) break;
      const std::string word = lower_ascii(law->text());
      // A law counts as bilinear only when it starts with "bilin" and is longer than that, so a
      // bare BILIN is not.
      const bool bilinear = word.size() > 4 && word.starts_with("bilin");
      next.pretension = word;
      // After the law word only COEF and LG_SCEL are read, up to the end of the line; the outer
      // loop then stops, so other keys placed after PRETENSION are ignored.
      for (i += 2; i < line.size();) {
        if (line[i].is_word("coef")) {
          next.coef = number(i);
        } else if (line[i].is_word("lg_scel")) {
          const double first = number(i);
          if (bilinear) {
            // A bilinear law takes two lengths: LG_SCEL 0.5 1.2 stores 0.5 as anchor_length_first
            // and 1.2 as anchor_length.
            const auto second = take_expr(line, i);
            next.anchor_length_first = first;
            next.anchor_length = second.value;
            i = second.end;
          } else {
            next.anchor_length = first;
          }
        } else {
          ++i;
        }
      }
      break;
    } else {
      ++i;
    }
  }
  *open_prec = std::move(next);
}

void Builder::flush_prec() { close_block(kPrec, open_prec, prec_defs); }

void Builder::cmd_cable_open(toks::Toks args) {
  // A CABLE opener takes only a number, no name, and its steel and bars come from the lines that
  // follow.
  const auto number = take_expr(args, 0);
  open_block(kCable);
  CableAccum block;
  block.def.number = block_number(kCable, "CABLE", number);
  open_cable = std::move(block);
}

void Builder::process_cable_line(toks::Toks line) {
  // Lines that are empty or do not start with a word are ignored inside a CABLE block.
  if (line.empty() || !line[0].is(Kind::Ident)) return;
  auto& block = *open_cable;
  auto& def = block.def;
  const std::string word = lower_ascii(line[0].text());
  // Below 2 is once; a count the script would loop over without end leaves the block out.
  const auto subdivisions = [&](double v) {
    require_value(kCable, brq_model::fmt("CABLE {}", def.number), "SIMUL", v, rounded_id(v) <= kMostBlockCount,
                  brq_model::fmt("at most {} (the times the tendon is tensioned)", kMostBlockCount));
    // The rounded count is checked against kMostBlockCount; anything under 1, such as 0 or -3,
    // becomes 1.
    return std::max<std::int64_t>(rounded_id(v), 1);
  };
  if (word == "fin") {
    finish_cable();
  } else if (word == "prec") {
    const auto prec = take_expr(line, 1);
    std::optional<std::int64_t> simul;
    // Only the first SIMUL after the PREC value on the same line is read; the steel reference is
    // resolved after that scan.
    for (std::size_t i = prec.end; i < line.size() && !simul; ++i)
      if (line[i].is_word("simul")) simul = subdivisions(take_expr(line, i + 1).value);
    def.prec = block_reference(kCable, brq_model::fmt("CABLE {}", def.number), "PREC", prec);
    if (simul) def.subdivisions = *simul;
  } else if (word == "simul") {
    def.subdivisions = subdivisions(take_expr(line, 1).value);
  } else if (word == "barre") {
    const auto parsed = take_list(line, 1);
    std::vector<std::int64_t> bars;
    for (const auto& v : bar_id_values(parsed.list, kCable)) bars.push_back(rounded_id(v));
    def.bars = std::move(bars);
  } else if (word == "trace") {
    // TRACE enables point lines; X lines before it are ignored.
    block.trace = true;
  } else if (word == "lg_gaine" || word == "pas_cable") {
    record_note(
        "CABLE LG_GAINE / PAS_CABLE (sheath length / trace discretization) not lowered -- the converter emits one "
        "brasquel.Tendon per spanned bar from the passage-point trace; set the duct discretization on the brasquel "
        "tendon if needed.");
  } else if (word == "x" && block.trace) {
    // An axis not written stays 0 and a repeated axis keeps its last value: X 1 Z 2 gives the
    // point (1, 0, 2).
    std::array<double, 3> point{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < line.size();) {
      const auto& t = line[i];
      const int axis = t.is_word("x") ? 0 : t.is_word("y") ? 1 : t.is_word("z") ? 2 : -1;
      if (axis < 0) {
        ++i;
        continue;
      }
      const auto value = take_expr(line, i + 1);
      point[static_cast<std::size_t>(axis)] = value.value;
      i = value.end;
    }
    def.points.push_back(point);
  }
}

void Builder::finish_cable() { close_block(kCable, open_cable, cable_defs); }

std::vector<std::int64_t> Builder::parse_cables_list(toks::Toks tokens) {
  // The leading CABLE or CABLES word is optional; the all-form yields every defined cable in
  // definition order, and explicit numbers are range-checked and rounded.
  const std::size_t start = tokens.get(0) && (tokens[0].is_word("cable") || tokens[0].is_word("cables")) ? 1 : 0;
  const auto parsed = take_list(tokens, start);
  std::vector<std::int64_t> numbers;
  if (parsed.list.all) {
    for (const auto& cable : cable_defs) numbers.push_back(cable.number);
  } else {
    for (const auto& v : ids_in_range(parsed.list.values, IdKind::Cable, "phasage")) numbers.push_back(rounded_id(v));
  }
  return numbers;
}

}  // namespace brq_st1::builder
