// NOEUD, BARRE, GENER, OPTION and TITRE, and the bar length that later commands read.
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::builder {

using brq_model::AnalysisOption;
using brq_model::Id;
using lexer::Kind;

namespace {

// Maps x, y and z to the indexes 0, 1 and 2. A null token, a non-identifier or any other word
// gives nothing.
std::optional<std::size_t> coordinate_letter(const lexer::Token* t) {
  if (!t || !t->is(Kind::Ident)) return std::nullopt;
  if (t->is_word("x")) return 0;
  if (t->is_word("y")) return 1;
  if (t->is_word("z")) return 2;
  return std::nullopt;
}

// Whether generated id first + step·k is the id the deck means: exact past 2^53 (where a rounding
// makes successive ids repeat or skip) and short of 2^63 (from where on they would saturate).
bool exact_generated_id(double first, double step, double k) {
  const double id = first + step * k;
  // Ids must lie in the half-open range from −2^63 to 2^63.
  return list::exact_progression_value(first, step, k) && id >= -std::ldexp(1.0, 63) && id < std::ldexp(1.0, 63);
}

// Throws when any token remains at or after `at`.
void refuse_leftover(toks::Toks args, std::size_t at, std::string_view context, std::string_view shape) {
  if (at < args.size())
    throw BuildError::malformed(context, brq_model::fmt("unexpected tokens after {}: {}", shape, lexer::diag_opt(&args[at])));
}

// Every new bar starts with section 1 and material 1 until later commands change them.
brq_model::Bar default_bar(Id id, Id n1, Id n2) {
  brq_model::Bar bar;
  bar.id = id;
  bar.n1 = n1;
  bar.n2 = n2;
  bar.section = 1;
  bar.material = 1;
  return bar;
}

}  // namespace

// The coordinates apply to every id in the list, so each listed node lands on the same point.
void Builder::cmd_noeud(toks::Toks args) {
  if (args.empty()) return;
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  std::array<double, 3> xyz{0.0, 0.0, 0.0};
  const bool spatiale = model.model.option == AnalysisOption::Spatiale;
  // Named form: letters may come in any order, a repeated letter keeps its last value, and unnamed
  // axes stay 0.
  if (coordinate_letter(args.get(i))) {
    while (const auto axis = coordinate_letter(args.get(i))) {
      const auto taken = take_expr(args, i + 1);
      xyz[*axis] = taken.value;
      i = taken.end;
    }
  } else {
    // Positional form always reads two values. The third is read only in SPATIALE or when tokens
    // remain, so "NOEUD 5 1 2" in PLANE gives (1, 2, 0).
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const auto taken = take_expr(args, i);
      xyz[axis] = taken.value;
      i = taken.end;
    }
    if (spatiale || i < args.size()) {
      const auto taken = take_expr(args, i);
      xyz[2] = taken.value;
      i = taken.end;
    }
  }
  // Outside SPATIALE, z is forced to 0 even when it was written.
  if (!spatiale) xyz[2] = 0.0;
  refuse_leftover(args, i, "noeud", "NOEUD <list> <coords>");
  const auto ids = node_id_values(parsed.list, "noeud");
  for (const auto& v : ids) {
    const Id id = truncated_id(v);
    // The count limit is checked only for new ids; an existing node is redefined in place.
    if (!model.find_node(id)) check_count(model.model.nodes.size(), "nodes");
    model.put_node({id, {xyz[0], xyz[1], xyz[2]}});
  }
}

void Builder::cmd_barre(toks::Toks args) {
  if (args.empty()) return;
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  if (const auto* t = args.get(i); t && t->is_word("de")) ++i;
  const auto j1 = take_expr(args, i);
  i = j1.end;
  if (const auto* t = args.get(i); t && t->is_word("a")) ++i;
  const auto j2 = take_expr(args, i);
  refuse_leftover(args, j2.end, "barre", "BARRE <list> [DE] <j1> [A] <j2>");
  const auto ids = bar_id_values(parsed.list, "barre");
  // An end node past the id range drops the whole line before any bar is made.
  if (!id_in_range(j1, IdKind::Node, "barre") || !id_in_range(j2, IdKind::Node, "barre")) return;
  for (const auto& v : ids) {
    const Id id = truncated_id(v);
    if (!model.find_bar(id)) check_count(model.model.bars.size(), "bars");
    model.put_bar(default_bar(id, truncated_id(j1), truncated_id(j2)));
    // Keeps the deck line of each bar (0 when none is known) for later messages.
    bar_lines[id] = line.value_or(0);
  }
}

void Builder::cmd_gener(toks::Toks args) {
  const auto count_arg = take_expr(args, 0);
  const Id count = rounded_id(count_arg);
  // The count is bounded to 0 through 1,000,000 before any work is done.
  if (count < 0 || count > 1'000'000)
    throw BuildError::malformed("gener", brq_model::fmt("count out of range: {}", count_arg.value));
  std::size_t i = count_arg.end;
  const auto* kind = args.get(i);
  if (!kind || !kind->is(Kind::Ident)) throw BuildError::malformed("gener", "expected NOEUD/BARRE");
  ++i;
  struct Clause {
    double first = 0.0;
    double step = 0.0;
    bool has_step = false;
    bool rounded = false;  // a value the double does not hold: the ids it makes are not exact
  };
  // Clauses are keyed by their lowercased word, so a repeated clause keeps only its last values.
  std::map<std::string, Clause, std::less<>> clauses;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident)) throw BuildError::malformed("gener", "clause keyword, got " + lexer::diag(args[i]));
    const std::string key = lower_ascii(args[i].text());
    const auto first = take_expr(args, i + 1);
    Clause clause{first.value, 0.0, false, first.held() != expr::Num::Held::Double};
    i = first.end;
    if (i < args.size()) {
      const auto& next = args[i];
      // If the next token is one of these clause words, the clause has no step; any other token is
      // read as the step expression.
      const bool keyword = next.is(Kind::Ident) && (next.is_word("x") || next.is_word("y") || next.is_word("z") ||
                                                    next.is_word("a") || next.is_word("di") || next.is_word("de"));
      if (!keyword) {
        const auto step = take_expr(args, i);
        clause.step = step.value;
        clause.has_step = true;
        clause.rounded = clause.rounded || step.held() != expr::Num::Held::Double;
        i = step.end;
      }
    }
    clauses[key] = clause;
  }
  // A count of 0 returns only after the whole line is parsed, so bad syntax is still refused.
  if (count == 0) return;
  const std::string word = lower_ascii(kind->text());
  const bool nodes = word == "noeud";
  if (!nodes && word != "barre") throw BuildError::malformed("gener", word);

  // Without DI, ids run 1, 2, 3 and so on.
  double start = 1.0;
  double increment = 1.0;
  if (const auto di = clauses.find("di"); di != clauses.end()) {
    start = di->second.first;
    increment = di->second.has_step ? di->second.step : 1.0;
  }
  // Absent clauses give 0, and a clause without a step gives its first value for every k.
  const auto value = [&](std::string_view key, double k) {
    const auto it = clauses.find(key);
    return it == clauses.end() ? 0.0 : it->second.first + it->second.step * k;
  };
  const auto rounded = [&](std::string_view key) {
    const auto it = clauses.find(key);
    return it != clauses.end() && it->second.rounded;
  };
  // For bars, both end-node progressions (DE and A) must also be exact.
  const auto exact_ids = [&](double k) {
    if (rounded("di") || !exact_generated_id(start, increment, k)) return false;
    if (nodes) return true;
    for (const char* end : {"de", "a"}) {
      const auto it = clauses.find(end);
      if (it != clauses.end() && (it->second.rounded || !exact_generated_id(it->second.first, it->second.step, k)))
        return false;
    }
    return true;
  };
  // Lenient: the first node (or bar) left out and how many more, one note for the line, which may
  // generate a million of them.
  std::optional<std::string> first_left_out;
  Id more_left_out = 0;
  const auto leave_out = [&](std::string what) {
    if (!lenient) throw BuildError::malformed("gener", what);
    if (first_left_out) ++more_left_out;
    else first_left_out = std::move(what);
  };
  // For example, "GENER 3 NOEUD DI 10 5 X 0 2.5" makes nodes 10, 15 and 20 at x = 0, 2.5 and 5.
  for (Id n = 0; n < count; ++n) {
    // Charged per generated item.
    charge(1);
    const double k = static_cast<double>(n);
    const Id id = rounded_id(start + increment * k);
    if (!exact_ids(k)) {
      leave_out(brq_model::fmt("the id{} of {} {} of {} passes 9007199254740992 (2^53), from which on not every "
                               "whole number is a double: the generation rounds it, so that successive ids would "
                               "repeat or skip, or takes it out of the 64-bit range of ids",
                               nodes ? "" : " or an end node", nodes ? "node" : "bar", n + 1, count));
      continue;
    }
    if (nodes) {
      const brq_model::Vec3 pos{value("x", k), value("y", k), value("z", k)};
      if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
        leave_out(brq_model::fmt("node {} lies past the largest double", id));
        continue;
      }
      if (!model.find_node(id)) check_count(model.model.nodes.size(), "nodes");
      model.put_node({id, pos});
    } else {
      if (!model.find_bar(id)) check_count(model.model.bars.size(), "bars");
      // The end nodes come from the DE and A progressions at the same k as the id.
      model.put_bar(default_bar(id, rounded_id(value("de", k)), rounded_id(value("a", k))));
      bar_lines[id] = line.value_or(0);
    }
  }
  // A single note for the whole line: the first item left out, plus a count of the rest.
  if (!first_left_out) return;
  const auto more = more_left_out == 0 ? std::string()
                                       : brq_model::fmt(", with {} more of its {}", more_left_out, nodes ? "nodes" : "bars");
  record_note(brq_model::fmt("line {}: GENER {} -- left out{}", deck_line(line.value_or(0)), *first_left_out, more));
}

void Builder::cmd_option(toks::Toks args) {
  // Only the first token is read; anything after it is ignored.
  if (args.empty() || !args[0].is(Kind::Ident)) throw BuildError::malformed("option", "expected PLANE/GRILL/SPATIALE");
  const std::string word = lower_ascii(args[0].text());
  if (word == "plane") model.model.option = AnalysisOption::Plane;
  else if (word == "grill") model.model.option = AnalysisOption::Grill;
  else if (word == "spatiale") model.model.option = AnalysisOption::Spatiale;
  else throw BuildError::malformed("option", word);
}

void Builder::cmd_titre(toks::Toks args) {
  // Only the first token is used, and it must be a quoted string.
  if (args.empty() || !args[0].is(Kind::QuotedString)) throw BuildError::malformed("titre", "expected a quoted string");
  title = std::string(args[0].text());
}

// Euclidean distance between the bar's two end nodes; missing bars or nodes throw under the
// "defor" context.
double Builder::bar_length(Id id) {
  const auto* bar = model.find_bar(id);
  if (!bar) throw BuildError::malformed("defor", brq_model::fmt("unknown bar {}", id));
  const auto n1 = bar->n1;
  const auto n2 = bar->n2;
  const auto* a = model.find_node(n1);
  if (!a) throw BuildError::malformed("defor", brq_model::fmt("unknown node {}", n1));
  const auto* b = model.find_node(n2);
  if (!b) throw BuildError::malformed("defor", brq_model::fmt("unknown node {}", n2));
  return std::hypot(b->pos.x - a->pos.x, b->pos.y - a->pos.y, b->pos.z - a->pos.z);
}

}  // namespace brq_st1::builder
