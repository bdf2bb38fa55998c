// SPECTRE blocks: EN 1998-1 component lines and tabulated accelerations; SPECTRE n REPONSE
// blocks: which spectrum a response uses, its direction weights and its modal combination.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

constexpr std::string_view kSpectre = "spectre";
constexpr std::string_view kReponse = "spectre reponse";

}  // namespace

// A number followed by REPONSE opens a response block, and a bare number opens a spectrum block.
void Builder::cmd_spectre(toks::Toks args) {
  const auto number = take_expr(args, 0);
  if (const auto* t = args.get(number.end); t && t->is_word("reponse")) {
    open_block(kReponse);
    const auto id = block_number(kReponse, "SPECTRE", number);
    // The response starts with no spectrum, zero weights and combination 1. Both flags start false
    // and record whether SPECTRE and a combination word were seen.
    open_response = ResponseAccum{ResponseDef{id, 0, 0.0, 0.0, 0.0, 1}, false, false};
    return;
  }
  open_block(kSpectre);
  const auto id = block_number(kSpectre, "SPECTRE", number);
  // The factor starts at 1.0 and the mode at 0 until EUROCODE or ACCELERATION sets it.
  open_spectre = SpectreAccum{{}, {}, id, 1.0, 0};
}

void Builder::process_spectre_line(toks::Toks line) {
  const std::string word = block_line_word(line, kSpectre);
  auto& block = *open_spectre;
  if (word == "fin") {
    finish_spectre();
  } else if (word == "pond") {
    // EUROCODE lines read the factor when they are parsed, while tabulated rows are scaled at FIN.
    // POND therefore affects only the EUROCODE lines that follow it, but applies to every row.
    block.factor = take_expr(line, 1).value;
  } else if (word == "beta") {
    // A BETA value that cannot be read is ignored, and a nonzero one only adds a note.
    try {
      const double beta = take_expr(line, 1).value;
      if (beta != 0.0)
        record_note(brq_model::fmt("SPECTRE BETA={} (off-axis local spectrum frame) is not represented -- the "
                                   "converted response spectrum excites along the global axes.",
                                   beta));
    } catch (const BuildError&) {
    }
  } else if (word == "eurocode") {
    // Mode 1 is the elastic spectrum, mode 2 (REDUIT) the design spectrum divided by Q, and mode 3
    // the tabulated one.
    block.mode = line.get(1) && line[1].is_word("reduit") ? 2 : 1;
  } else if (word == "acceleration") {
    block.mode = 3;
  } else if (word == "periode") {
    // Axes that are not given stay 0; for example, PERIODE 0.5 AY 2 stores {0.5, 0, 2, 0}. Rows
    // are collected in any mode but only used when the mode is 3 at FIN.
    const auto period = take_expr(line, 1);
    std::array<double, 4> row{period.value, 0.0, 0.0, 0.0};
    for (std::size_t i = period.end; i < line.size();) {
      if (!line[i].is(Kind::Ident))
        throw BuildError::malformed(kSpectre, "expected AX/AY/AZ, got " + lexer::diag_opt(&line[i]));
      const auto value = take_expr(line, i + 1);
      const std::string axis = lower_ascii(line[i].text());
      if (axis == "ax") row[1] = value.value;
      else if (axis == "ay") row[2] = value.value;
      else if (axis == "az") row[3] = value.value;
      else throw BuildError::malformed(kSpectre, brq_model::fmt("unknown ACCELERATION keyword '{}'", axis));
      i = value.end;
    }
    block.points.push_back(row);
  } else if (word == "horizontal" || word == "vertical") {
    // VERTICAL is direction 3 and HORIZONTAL X or Y is 1 or 2. Any other axis gives 0, and that
    // word is then read as a keyword rather than consumed.
    std::uint8_t direction = 3;
    std::size_t i = 1;
    if (word == "horizontal") {
      const auto* axis = line.get(1);
      direction = axis && axis->is_word("x") ? 1 : axis && axis->is_word("y") ? 2 : 0;
      i = direction == 0 ? 1 : 2;
    }
    double ag = 0.0, s = 1.0, st = 1.0, eta = 1.0, q = 1.0, beta = 0.2, alpha = 2.5, gamma = 2.0 / 3.0;
    std::vector<double> periods;
    while (i < line.size()) {
      if (!line[i].is(Kind::Ident))
        throw BuildError::malformed(kSpectre, "expected a keyword, got " + lexer::diag_opt(&line[i]));
      const std::string key = lower_ascii(line[i].text());
      // Collects values up to the next word. The first three are read as TB, TC and TD.
      if (key == "periode") {
        for (++i; i < line.size() && !line[i].is(Kind::Ident);) {
          const auto value = take_expr(line, i);
          periods.push_back(value.value);
          i = value.end;
        }
        continue;
      }
      const auto value = take_expr(line, i + 1);
      if (key == "ax") ag = value.value;
      else if (key == "s") s = value.value;
      else if (key == "st") st = value.value;
      else if (key == "eta") eta = value.value;
      else if (key == "q") q = value.value;
      else if (key == "beta") beta = value.value;
      else if (key == "alpha") alpha = value.value;
      else if (key == "gamma") gamma = value.value;
      else throw BuildError::malformed(kSpectre, brq_model::fmt("unknown EUROCODE keyword '{}'", key));
      i = value.end;
    }
    if (periods.size() < 3)
      throw BuildError::malformed(kSpectre,
                                  brq_model::fmt("EUROCODE PERIODE needs at least tb tc td, got {}", periods.size()));
    // The line is a design spectrum only when EUROCODE REDUIT came before it.
    const bool design = block.mode == 2;
    if (design)
      require_value(kSpectre, brq_model::fmt("SPECTRE {}", block.id), "Q", q, q > 0.0,
                    "greater than 0 (the behaviour factor divides the design spectrum)");
    // The plateau, the largest ordinate of the spectrum the script's response reads (a Q refused
    // above is not read again).
    const double soil = direction == 3 ? st : s * st;
    const double plateau = block.factor * ag * soil * 2.5 * (design ? 1.0 / q : eta);
    if (!design || q > 0.0)
      require_value(kSpectre, brq_model::fmt("SPECTRE {}", block.id), "AX", ag, std::isfinite(plateau),
                    "a ground acceleration whose spectrum plateau (with POND, S, ST, ETA or Q) stays below the "
                    "largest double");
    // A line is marked nonstandard when ALPHA is not 2.5, the period count is not 3, the line is
    // vertical, or a design line has GAMMA other than 2/3.
    const bool nonstandard = std::abs(alpha - 2.5) > 1e-9 || periods.size() != 3 || direction == 3 ||
                             (design && std::abs(gamma - 2.0 / 3.0) > 1e-9);
    const Ec8Shape shape{design, block.factor * ag, soil, periods[0], periods[1], periods[2], design ? q : eta, beta};
    block.components.push_back({shape, nonstandard, direction});
  } else {
    throw BuildError::malformed(kSpectre, brq_model::fmt("unexpected keyword '{}'", word));
  }
}

// In mode 3 with rows, one table is built per direction, pairing each period with the factor times
// that axis column. EUROCODE components are kept whatever the mode.
void Builder::finish_spectre() {
  if (!open_spectre) return;
  auto block = std::move(*open_spectre);
  open_spectre.reset();
  if (block.mode == 3 && !block.points.empty()) {
    for (std::uint8_t direction = 1; direction <= 3; ++direction) {
      TableShape table;
      for (const auto& row : block.points) table.points.emplace_back(row[0], block.factor * row[direction]);
      const bool finite = std::all_of(table.points.begin(), table.points.end(),
                                      [](const auto& point) { return std::isfinite(point.second); });
      require_value(kSpectre, brq_model::fmt("SPECTRE {}", block.id), "POND", block.factor, finite,
                    "a factor that keeps every tabulated acceleration below the largest double");
      block.components.push_back({std::move(table), false, direction});
    }
  }
  if (const auto opened = keep_block(kSpectre))
    place_block(kSpectre, *opened, spectra, SpectrumDef{std::move(block.components), block.id});
}

void Builder::process_resp_line(toks::Toks line) {
  const std::string word = block_line_word(line, kReponse);
  auto& block = *open_response;
  if (word == "fin") {
    finish_resp();
  } else if (word == "spectre") {
    block.def.spectre = block_reference(kReponse, brq_model::fmt("SPECTRE {} REPONSE", block.def.id), "SPECTRE",
                                        take_expr(line, 1));
    block.has_spectre = true;
  } else if (word == "pond") {
    // Reads X, Y and Z weights in any order, and axes that are not named keep their earlier value.
    for (std::size_t i = 1; i < line.size();) {
      if (!line[i].is(Kind::Ident))
        throw BuildError::malformed(kReponse, "expected X/Y/Z, got " + lexer::diag_opt(&line[i]));
      const std::string axis = lower_ascii(line[i].text());
      double* weight = axis == "x" ? &block.def.x : axis == "y" ? &block.def.y : axis == "z" ? &block.def.z : nullptr;
      if (!weight) throw BuildError::malformed(kReponse, brq_model::fmt("POND axis must be X/Y/Z, got '{}'", axis));
      const auto value = take_expr(line, i + 1);
      *weight = value.value;
      i = value.end;
    }
  } else if (word == "lin" || word == "srss" || word == "cqc") {
    // LIN maps to 0, SRSS to 1 and CQC to 2.
    block.def.combination = word == "lin" ? 0 : word == "srss" ? 1 : 2;
    block.has_combination = true;
  } else {
    throw BuildError::malformed(kReponse, brq_model::fmt("unexpected keyword '{}'", word));
  }
}

void Builder::finish_resp() {
  if (!open_response) return;
  auto block = std::move(*open_response);
  open_response.reset();
  // A response must name its spectrum; without a combination word it uses 1 (SRSS).
  if (!block.has_spectre)
    throw BuildError::malformed(kReponse, brq_model::fmt("response {} has no SPECTRE reference", block.def.id));
  if (!block.has_combination) block.def.combination = 1;
  if (const auto opened = keep_block(kReponse)) place_block(kReponse, *opened, responses, block.def);
}

}  // namespace brq_st1::builder
