// The lenient PHASAGE block: its lines become staging events, an inner CHARG a list of load rows.
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

constexpr std::string_view kPhasage = "phasage";
constexpr const char* kNonUniNote =
    "PHASAGE inner CHARG: a non-UNI bar load (LIN/CONC/...) was dropped -- add it on the brasquel PhaseLoads.";
constexpr const char* kUnknownRowNote =
    "PHASAGE inner CHARG: an unrecognized load row was dropped -- add it on the brasquel PhaseLoads.";
constexpr const char* kAgeNote =
    "ACTIVER BARRE ... AGE (per-bar activation age) not lowered -- the emitted solve_phasage clock (t0 + DATE steps) "
    "drives aging; set the bar's birth age on the brasquel Timeline if the per-element offset matters.";

std::vector<std::int64_t> rounded_ids(const std::vector<expr::Num>& values) {
  std::vector<std::int64_t> ids;
  ids.reserve(values.size());
  // Each expression value is rounded to an id, keeping order and duplicates.
  for (const auto& v : values) ids.push_back(rounded_id(v));
  return ids;
}

// The component a word names among `names` (lower case), if any.
std::optional<std::size_t> component(const lexer::Token& t, std::initializer_list<std::string_view> names) {
  if (!t.is(Kind::Ident)) return std::nullopt;
  std::size_t k = 0;
  for (const auto name : names) {
    if (t.is_word(name)) return k;
    ++k;
  }
  return std::nullopt;
}

}  // namespace

// Starts a fresh accumulator with no events and no open inner CHARG.
void Builder::cmd_phasage_block(toks::Toks args) {
  auto [id, title] = named_opener(args);
  open_block(kPhasage);
  open_phasage = PhasageAccum{{}, std::move(title), std::nullopt, block_number(kPhasage, "PHASAGE", id)};
  // The deck's static reads after the block see its staging of the model as it stands here.
  select_watched_phase();
}

// Does nothing without an open block; keep_block decides whether the events are stored, and the
// accumulator is cleared either way.
void Builder::flush_phasage() {
  if (!open_phasage) return;
  auto& block = *open_phasage;
  // An inner CHARG left open closes as its FIN would.
  if (block.pending_loads) block.events.push_back(phase::Charg{std::move(*block.pending_loads)});
  if (const auto opened = keep_block(kPhasage))
    place_block(kPhasage, *opened, phasage_defs, PhasageDef{std::move(block.events), std::move(block.title), block.id});
  open_phasage.reset();
}

// Lines not starting with an identifier are ignored; a PHASAGE block must be open when this is
// called.
void Builder::process_phasage_line(toks::Toks line) {
  if (line.empty() || !line[0].is(Kind::Ident)) return;
  auto& block = *open_phasage;
  const auto word = lower_ascii(line[0].text());
  // While an inner CHARG is open, every line is a load row until its FIN, which turns the rows
  // into one CHARG event.
  if (block.pending_loads) {
    auto& rows = *block.pending_loads;
    if (word == "fin") {
      block.events.push_back(phase::Charg{std::move(rows)});
      block.pending_loads.reset();
    } else if (word == "noeud") {
      const auto node = take_expr(line, 1);
      // An out-of-range node id drops the whole row.
      if (!id_in_range(node, IdKind::Node, kPhasage)) return;
      phase_load::Noeud row{rounded_id(node)};
      std::array<double*, 6> slots{&row.fx, &row.fy, &row.fz, &row.mx, &row.my, &row.mz};
      // Words that are not components are stepped over one token at a time; a component given
      // twice keeps its last value.
      for (std::size_t k = node.end; k < line.size();) {
        if (const auto c = component(line[k], {"fx", "fy", "fz", "mx", "my", "mz"})) {
          const auto value = take_expr(line, k + 1);
          *slots[*c] = value.value;
          k = value.end;
        } else {
          ++k;
        }
      }
      rows.emplace_back(row);
    } else if (word == "barre") {
      const auto parsed = take_list(line, 1);
      phase_load::Barre row;
      row.bars = rounded_ids(bar_id_values(parsed.list, kPhasage));
      std::array<double*, 3> slots{&row.fx, &row.fy, &row.fz};
      // For example, BARRE 4 UNI FZ -10 and BARRE 4 FZ -10 are kept, while BARRE 4 CONC FZ -10, or
      // a row with no component, is dropped with a note.
      bool given = false, uniform = true;
      for (std::size_t k = parsed.consumed; k < line.size();) {
        if (const auto c = component(line[k], {"fx", "fy", "fz"})) {
          const auto value = take_expr(line, k + 1);
          *slots[*c] = value.value;
          given = true;
          k = value.end;
          continue;
        }
        // Any other load word (LIN, CON, LOC, ...) makes a load this row cannot hold.
        if (line[k].is(Kind::Ident) && !line[k].is_word("uni")) uniform = false;
        ++k;
      }
      if (given && uniform) rows.emplace_back(std::move(row));
      else record_note(kNonUniNote);
    } else {
      record_note(kUnknownRowNote);
    }
    return;
  }
  // Outside an inner CHARG, FIN closes the whole block.
  if (word == "fin") {
    flush_phasage();
  } else if (word == "date") {
    block.events.push_back(phase::Date{take_expr(line, 1).value});
  } else if (word == "etat") {
    // A numeric state is range-checked, rounded and stored as decimal text; an identifier is
    // stored as written; anything else adds nothing.
    const auto* t = line.get(1);
    if (t && t->is(Kind::Number)) {
      if (const auto number = expr::Num::of_literal(*t); id_in_range(number, IdKind::Phase, kPhasage))
        block.events.push_back(phase::Etat{std::to_string(rounded_id(number))});
    } else if (t && t->is(Kind::Ident)) {
      block.events.push_back(phase::Etat{std::string(t->text())});
    }
  } else if (word == "charg") {
    // Opens the row list; the following lines go to the branch above.
    block.pending_loads.emplace();
  } else if (word == "tendre" || word == "tendre_banc") {
    // Only TENDRE_BANC sets the flag; RELACHER_BANC produces the same event as RELACHER.
    block.events.push_back(phase::Tendre{parse_cables_list(line.from(1)), word == "tendre_banc"});
  } else if (word == "relacher" || word == "relacher_banc") {
    block.events.push_back(phase::Relacher{parse_cables_list(line.from(1))});
  } else if (word == "activer") {
    const auto* what = line.get(1);
    if (what && what->is_word("barre")) {
      const auto parsed = take_list(line, 2);
      block.events.push_back(phase::ActiverBarres{rounded_ids(bar_id_values(parsed.list, kPhasage))});
      // AGE after the bar list is not parsed; it only records the note.
      if (const auto* after = line.get(parsed.consumed); after && after->is_word("age")) record_note(kAgeNote);
    } else if (what && what->is_word("appui")) {
      // ACTIVER APPUI takes no list, and other ACTIVER targets add nothing.
      block.events.push_back(phase::ActiverAppuis{});
    }
  } else {
    record_note(brq_model::fmt(
        "PHASAGE verb '{}' not lowered -- the converter handles ACTIVER/DATE/TENDRE/RELACHER/ETAT/CHARG; rebuild the "
        "rest on the brasquel Timeline.",
        upper_ascii(word)));
  }
}

}  // namespace brq_st1::builder
