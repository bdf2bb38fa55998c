// CHARG: load cases and their rows (nodal forces, bar loads, imposed support displacements,
// temperatures, self-weight), written straight into the model's load cases.
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/self_weight.hpp"

namespace brq_st1::builder {

using brq_model::F3;
using brq_model::Id;
using brq_model::LoadFrame;
using lexer::Kind;
namespace load = brq_model::load;

namespace {

// Maps glo, loc and pro to a load frame.
std::optional<LoadFrame> frame_word(std::string_view w) {
  if (w == "glo") return LoadFrame::Global;
  if (w == "loc") return LoadFrame::Local;
  if (w == "pro") return LoadFrame::Projected;
  return std::nullopt;
}

// Maps fx, fy and fz to the axis indexes 0, 1 and 2.
std::optional<std::size_t> axis_word(std::string_view w) {
  if (w == "fx") return 0;
  if (w == "fy") return 1;
  if (w == "fz") return 2;
  return std::nullopt;
}

// Pairs of a word and a value to the end of the line; the value is read before the word is known.
template <typename Set>
void read_keyword_pairs(const Builder& b, toks::Toks args, std::size_t i, Set set) {
  // Reads to the end of the line; set returns false for a word it does not know, which throws.
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident)) throw BuildError::malformed("cara/cons", "keyword, got " + lexer::diag(args[i]));
    const std::string word = lower_ascii(args[i].text());
    const auto value = b.take_expr(args, i + 1);
    if (!set(word, value.value)) throw BuildError::malformed("cara/cons", brq_model::fmt("unknown keyword '{}'", word));
    i = value.end;
  }
}

// The words of a bar load: `values` components per force word, a frame word, and `extra` for
// what else the kind reads (it returns the next index, or nothing for an unknown word).
struct BarLoadWords {
  // Axes that are not named stay 0.
  std::array<std::array<double, 3>, 3> force{};  // [value slot][axis]
  LoadFrame frame = LoadFrame::Global;
};

template <typename Extra>
BarLoadWords read_bar_load_words(const Builder& b, toks::Toks args, std::size_t i, std::size_t values,
                                 std::string_view context, Extra extra) {
  BarLoadWords out;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident)) throw BuildError::malformed(context, lexer::diag(args[i]));
    const std::string word = lower_ascii(args[i].text());
    if (const auto axis = axis_word(word)) {
      ++i;
      // Each force word reads `values` values in a row, one per slot. For example, LIN "FX 1 2"
      // sets force[0][0] = 1 and force[1][0] = 2.
      for (std::size_t k = 0; k < values; ++k) {
        const auto v = b.take_expr(args, i);
        out.force[k][*axis] = v.value;
        i = v.end;
      }
    } else if (const auto frame = frame_word(word)) {
      out.frame = *frame;
      ++i;
    } else if (const auto next = extra(word, i)) {
      i = *next;
    } else {
      throw BuildError::malformed(context, brq_model::fmt("unknown keyword '{}'", word));
    }
  }
  return out;
}

// Up to values.size() positional values from `i`; returns the index after the last one read.
template <std::size_t N>
std::size_t read_positional(const Builder& b, toks::Toks args, std::size_t i, std::array<double, N>& values) {
  // Stops at the end of the line, so missing trailing values keep whatever the caller set.
  for (std::size_t k = 0; k < N && i < args.size(); ++k) {
    const auto v = b.take_expr(args, i);
    values[k] = v.value;
    i = v.end;
  }
  return i;
}

constexpr auto kNoExtra = [](std::string_view, std::size_t) -> std::optional<std::size_t> { return std::nullopt; };

// UNI and CON: FX, FY, FZ with one value each, and the frame.
BarLoadWords read_vec_and_frame(const Builder& b, toks::Toks args, std::size_t i) {
  return read_bar_load_words(b, args, i, 1, "barre-load", kNoExtra);
}

// PAR: values at the origin, at mid-span and at the end.
BarLoadWords read_parabolic(const Builder& b, toks::Toks args, std::size_t i) {
  return read_bar_load_words(b, args, i, 3, "par", kNoExtra);
}

// LIN: values at x1 and x2, the stretch XL x1 x2, and ABS for a stretch in lengths along the bar.
struct LinearWords {
  BarLoadWords w;
  std::optional<std::array<double, 2>> xl;
  bool absolute = false;
};

LinearWords read_linear(const Builder& b, toks::Toks args, std::size_t i) {
  LinearWords out;
  // Once ABS is seen, the stretch stays absolute even if REL follows.
  out.w = read_bar_load_words(b, args, i, 2, "lin", [&](std::string_view k, std::size_t j) -> std::optional<std::size_t> {
    if (k == "abs" || k == "rel") {
      out.absolute = out.absolute || k == "abs";
      return j + 1;
    }
    if (k != "xl") return std::nullopt;
    const auto x1 = b.take_expr(args, j + 1);
    const auto x2 = b.take_expr(args, x1.end);
    out.xl = std::array<double, 2>{x1.value, x2.value};
    return x2.end;
  });
  return out;
}

}  // namespace

// Linear search that returns the first case with the id.
std::size_t resolve_load_case(const std::vector<brq_model::LoadCase>& cases, Id id) {
  for (std::size_t k = 0; k < cases.size(); ++k)
    if (cases[k].id == id) return k;
  throw BuildError::malformed("exec flambement", brq_model::fmt("unknown reference load case {}", id));
}

void Builder::reserve_loads(std::size_t count) {
  if (count == 0) return;
  // Checks that the last of the `count` loads, at index loads_ + count − 1, still fits.
  charge(count);
  check_count(loads_ + count - 1, "loads");
}

void Builder::add_load(std::size_t case_at, brq_model::Load l) {
  check_count(loads_, "loads");
  model.model.load_cases[case_at].loads.push_back(std::move(l));
  ++loads_;
}

void Builder::cmd_charg(toks::Toks args) {
  const auto n = take_expr(args, 0);
  const Id id = rounded_id(n);
  std::size_t i = n.end;
  const bool comb = args.get(i) && args[i].is_word("comb");
  if (comb) ++i;
  std::optional<std::string> name;
  if (args.get(i) && args[i].is(Kind::QuotedString)) name = std::string(args[i++].text());
  if (i < args.size())
    throw BuildError::malformed("charg", "unexpected tokens after CHARG header: " + lexer::diag_opt(&args[i]));
  // A case past the id range records whether its lines are rows or COMB terms, so that
  // pass_left_out_case_line skips them until FIN.
  if (!id_in_range(n, IdKind::LoadCase, "charg")) {
    left_out_case = comb ? LeftOutCase::Terms : LeftOutCase::Rows;
    return;
  }
  auto& cases = model.model.load_cases;
  check_count(cases.size(), "load cases");
  cases.push_back({id, std::move(name), {}});
  // try_emplace keeps the index of the first case with a repeated id, though each CHARG still
  // pushes a new case.
  case_at_.try_emplace(id, cases.size() - 1);
  (comb ? comb_case : current_case) = cases.size() - 1;
  charg_rows = 0;
  case_has_self_weight_ = false;
}

void Builder::pass_left_out_case_line(toks::Toks line) {
  if (!line.empty() && line[0].is_word("fin")) left_out_case = LeftOutCase::None;
}

void Builder::process_charg_line(toks::Toks line) {
  const auto* head = line.get(0);
  if (head && head->is(Kind::Ident)) {
    const std::string word = lower_ascii(head->text());
    const bool alone = line.size() == 1;
    const auto rest = line.from(1);
    // POIDS is given the whole line because charg_poids reads from index 1.
    if (word == "poids") return charg_poids(line);
    if (word == "noeud") return charg_noeud(rest);
    if (word == "appui") return charg_appui(rest);
    if (word == "cable" && lenient) {
      record_note("CHARG ... CABLE n TENSION/PERTE (standalone prestress / loss-demo load case) not lowered -- the "
                  "prestress effect is applied in the PHASAGE timeline (TENDRE -> tl.prestress); recover individual "
                  "losses from the tendon and the loss helpers (friction_force / deferred_loss / ec2_relaxation).");
      return;
    }
    if (word == "fin") {
      current_case.reset();
      charg_rows = 0;
      return;
    }
    // BARRE, DEFOR or TEMP alone on a line sets the row mode for the lines that follow; with
    // arguments, the line is handled at once.
    const std::uint8_t kind = word == "barre" ? 1 : word == "defor" ? 2 : word == "temp" ? 3 : 0;
    if (kind != 0 && alone) {
      charg_rows = kind;
      return;
    }
    if (kind == 1) return charg_barre(rest);
    if (kind == 2) return charg_defor(rest);
    if (kind == 3) return charg_temp(rest);
  }
  // Lines without a head word handled above go to the current row mode; mode 0 refuses them.
  switch (charg_rows) {
    case 1: return charg_barre(line);
    case 2: return charg_defor(line);
    case 3: return charg_temp(line);
    default: throw BuildError::malformed("charg", "unexpected load line " + lexer::diag_opt(head));
  }
}

void Builder::charg_noeud(toks::Toks args) {
  const auto parsed = take_list(args, 0);
  brq_model::F6 values{};
  std::size_t i = parsed.consumed;
  // An identifier after the list selects the keyword form; otherwise the values are read
  // positionally in fx, fy, fz, mx, my, mz order.
  if (args.get(i) && args[i].is(Kind::Ident)) {
    constexpr std::array<std::string_view, 6> kWords{"fx", "fy", "fz", "mx", "my", "mz"};
    read_keyword_pairs(*this, args, i, [&](std::string_view w, double v) {
      for (std::size_t k = 0; k < kWords.size(); ++k)
        if (w == kWords[k]) return values[k] = v, true;
      return false;
    });
  } else {
    read_positional(*this, args, i, values);
  }
  const auto nodes = node_id_values(parsed.list, "charg");
  // Dereferences current_case, so a case must be open.
  for (const auto& v : nodes) add_load(*current_case, load::NodalForce{truncated_id(v), values});
}

void Builder::charg_barre(toks::Toks args) {
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  const auto* kind = args.get(i);
  if (!kind || !kind->is(Kind::Ident)) throw BuildError::malformed("barre-load", "expected UNI/CON/LIN");
  const std::string word = lower_ascii(kind->text());
  ++i;
  const auto bars = bar_id_values(parsed.list, "barre-load");
  const std::size_t at = *current_case;
  if (word == "uni" || word == "con") {
    double position = 0.0;
    // CON reads its position before the force words.
    if (word == "con") {
      const auto v = take_expr(args, i);
      position = v.value;
      i = v.end;
    }
    const auto w = read_vec_and_frame(*this, args, i);
    for (const auto& v : bars) {
      if (word == "uni") add_load(at, load::BarUniform{truncated_id(v), w.frame, w.force[0]});
      else add_load(at, load::BarConcentrated{truncated_id(v), w.frame, position, w.force[0]});
    }
  } else if (word == "lin") {
    const auto [w, xl, absolute] = read_linear(*this, args, i);
    for (const auto& v : bars) {
      const Id bar = truncated_id(v);
      // Without XL, the load covers the whole bar, 0 to 1.
      double x1 = xl ? (*xl)[0] : 0.0;
      double x2 = xl ? (*xl)[1] : 1.0;
      bool checked = true;
      // With ABS, lengths become fractions of the bar. For example, XL 1 3 on a bar of length 4
      // gives 0.25 and 0.75.
      if (absolute && xl) {
        const double length = bar_length(bar);
        if (length > 0.0) {
          x1 /= length;
          x2 /= length;
        } else {
          x1 = 0.0;
          x2 = 1.0;
          checked = false;
        }
      }
      if (checked && !(0.0 <= x1 && x1 <= x2 && x2 <= 1.0))
        throw BuildError::malformed(
            "lin", brq_model::fmt("XL {} {} (relative) on bar {} must satisfy 0 \u2264 x1 \u2264 x2 \u2264 1", x1, x2, id_text(v)));
      add_load(at, load::BarLinear{bar, w.frame, w.force[0], w.force[1], x1, x2});
    }
  } else if (word == "par") {
    const auto w = read_parabolic(*this, args, i);
    for (const auto& v : bars) add_load(at, load::BarParabolic{truncated_id(v), w.frame, w.force[0], w.force[1], w.force[2]});
  } else {
    throw BuildError::malformed("barre-load", word);
  }
}

void Builder::charg_appui(toks::Toks args) {
  constexpr std::string_view kContext = "charg appui";
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  // At least one component must follow the node list.
  if (i >= args.size()) throw BuildError::malformed(kContext, "expected at least one DX..RZ imposed-displacement component");
  brq_model::OptF6 disp;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident))
      throw BuildError::malformed(kContext, "expected a DX..RZ keyword, got " + lexer::diag_opt(&args[i]));
    const auto dof = dof_index(args[i].text());
    if (!dof)
      throw BuildError::malformed(kContext, brq_model::fmt("unknown component '{}' (expected DX/DY/DZ/RX/RY/RZ)",
                                                           lower_ascii(args[i].text())));
    const auto v = take_expr(args, i + 1);
    disp[*dof] = v.value;
    i = v.end;
  }
  const auto nodes = node_id_values(parsed.list, kContext);
  for (const auto& v : nodes) add_load(*current_case, load::SupportDisp{truncated_id(v), disp});
}

void Builder::charg_temp(toks::Toks args) {
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  // UNI is optional.
  if (args.get(i) && args[i].is_word("uni")) ++i;
  std::array<double, 3> values{};
  if (args.get(i) && args[i].is(Kind::Ident)) {
    read_keyword_pairs(*this, args, i, [&](std::string_view w, double v) {
      if (w == "dt") values[0] = v;
      else if (w == "gy") values[1] = v;
      else if (w == "gz") values[2] = v;
      else return false;
      return true;
    });
  } else {
    // In the positional form, the values are dt, gy and gz, and leftover tokens are refused.
    i = read_positional(*this, args, i, values);
    if (i < args.size())
      throw BuildError::malformed("charg", "unexpected tokens after CHARG TEMP <list> <dt> <gy> <gz>: " +
                                               lexer::diag_opt(&args[i]));
  }
  const auto bars = bar_id_values(parsed.list, "charg");
  for (const auto& v : bars) add_load(*current_case, load::Thermal{truncated_id(v), values[0], values[1], values[2]});
}

void Builder::charg_poids(toks::Toks line) {
  std::size_t i = 1;
  if (line.size() >= 2 && line[1].is_word("propre")) i = 2;
  bool specific = false;
  if (i < line.size()) {
    const auto parsed = take_list(line, i);
    // A list other than TOUT makes the request specific.
    specific = !parsed.list.all;
    if (specific && !lenient)
      throw BuildError::malformed("poids propre",
                                  "a specific bar list is not representable (self-weight is global in the IR); use "
                                  "TOUT or omit the list");
  }
  // A second POIDS in the same case is ignored, but only after the strict check on a specific list
  // has run.
  if (case_has_self_weight_) return;
  if (specific)
    record_note("POIDS PROPRE with a specific bar list globalized -- the IR self-weight is global (every dense bar); "
                "applied once per load case.");
  const bool plane = model.model.option == brq_model::AnalysisOption::Plane;
  // Gravity points along −y in PLANE and along −z in the other options.
  add_load(*current_case, load::SelfWeight{plane ? F3{0.0, -kDeckGravity, 0.0} : F3{0.0, 0.0, -kDeckGravity}});
  case_has_self_weight_ = true;
}

}  // namespace brq_st1::builder
