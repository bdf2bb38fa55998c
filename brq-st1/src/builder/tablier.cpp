// TABLIER blocks: the carriageway that traffic loads run on. Nothing here fails; an item that
// cannot be read is dropped with a note.
#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

// Opening a TABLIER starts a new accumulator, so the bars, strips and classes of an earlier block
// are not carried over.
void Builder::cmd_tablier_open() { open_tablier = TablierAccum{}; }

void Builder::process_tablier_line(toks::Toks line) {
  if (line.empty()) return;
  if (line[0].is_word("fin")) return finish_tablier();
  auto& block = *open_tablier;
  // After ZONE_TRANS, each row that starts with a number is one strip, whose width is everything
  // after LARG evaluated as one expression.
  if (block.strip_rows && line[0].is(Kind::Number)) {
    std::size_t larg = 0;
    while (larg < line.size() && !line[larg].is_word("larg")) ++larg;
    if (larg == line.size()) {
      record_note("TABLIER strip row ignored: no LARG");
      return;
    }
    try {
      block.strips.push_back(expr::eval(line.from(larg + 1), env));
    } catch (const expr::ExprError& e) {
      record_note(brq_model::fmt("TABLIER strip row ignored: {}", e.what()));
    }
    return;
  }
  // Any other row ends the strip rows, so strips after a BARRE or CLASSE line need a new
  // ZONE_TRANS.
  block.strip_rows = false;
  if (line[0].is_word("barre")) {
    try {
      const auto parsed = take_list(line, 1);
      std::vector<std::int64_t> bars;
      for (const auto& v : bar_id_values(parsed.list, "tablier")) bars.push_back(rounded_id(v));
      block.bars = std::move(bars);
    } catch (const BuildError& e) {
      record_note(brq_model::fmt("TABLIER BARRE list ignored: {}", e.what()));
    }
  } else if (line[0].is_word("zone_trans")) {
    block.strip_rows = true;
  } else if (line[0].is_word("classe")) {
    // CLASSE TRAFIC sets the traffic class and a bare CLASSE the bridge class; the value is
    // rounded half away from zero and clamped into the unsigned 32-bit range.
    const bool traffic = line.get(1) && line[1].is_word("trafic");
    try {
      const auto value = saturating_cast<std::uint32_t>(expr::eval(line.from(traffic ? 2 : 1), env),
                                                        Rounding::HalfAwayFromZero);
      (traffic ? block.traffic_class : block.bridge_class) = value;
    } catch (const expr::ExprError& e) {
      record_note(brq_model::fmt("TABLIER CLASSE ignored: {}", e.what()));
    }
  }
}

void Builder::finish_tablier() {
  if (!open_tablier) return;
  auto block = std::move(*open_tablier);
  open_tablier.reset();
  // The width is the sum of all strip widths; with no strips it stays -0.0.
  double width = -0.0;
  for (const double w : block.strips) width += w;
  // A class that was never given defaults to 1, and a later TABLIER block replaces this
  // definition.
  tablier = TablierDef{std::move(block.bars), width, block.bridge_class.value_or(1), block.traffic_class.value_or(1)};
}

}  // namespace brq_st1::builder
