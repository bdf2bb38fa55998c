// The command loop: commands split at separators, and the control structures FAIRE, POUR, SI
// with SINON, PASSER and BRISER over `<<` ... `>>` blocks.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

BuildError expected_block() { return BuildError::malformed("control", "expected a `<<` block"); }

// A header runs from `start` to the first separator or `<<`; only separators may stand between it
// and its `<<`, so a forgotten `<<` cannot swallow the commands that follow.
struct Header {
  std::size_t end;   // first token after the header
  std::size_t open;  // its BlockOpen
};

Header locate_header(toks::Toks view, std::size_t start) {
  std::size_t end = start;
  while (end < view.size() && !view[end].is(Kind::Sep) && !view[end].is(Kind::BlockOpen)) ++end;
  std::size_t open = end;
  while (open < view.size() && view[open].is(Kind::Sep)) ++open;
  if (open >= view.size() || !view[open].is(Kind::BlockOpen)) throw expected_block();
  return {end, open};
}

const lexer::Token* loop_variable(toks::Toks view, std::size_t at, std::string_view context,
                                  std::string_view eq_message) {
  const auto* name = view.get(at + 1);
  if (!name || !name->is(Kind::Ident)) throw BuildError::malformed(context, "expected a loop variable");
  const auto* eq = view.get(at + 2);
  if (!eq || !eq->is(Kind::Eq)) throw BuildError::malformed(context, eq_message);
  return name;
}

// Passes of FAIRE deb, fin, pas: whole counts within 1e-9 (relative) are taken as such.
double faire_count(double deb, double fin, double pas) {
  const double k = (fin - deb + pas) / pas;
  const double r = std::round(k);
  if (std::abs(k - r) <= std::max(std::abs(k), 1.0) * 1e-9) return r;
  return std::floor(k);
}

template <typename F>
auto expr_errors(F&& f) {
  try {
    return f();
  } catch (const expr::ExprError& e) {
    throw BuildError(e);
  }
}

}  // namespace

std::size_t matching_close(toks::Toks tokens, std::size_t end, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < end; ++i) {
    if (tokens[i].is(Kind::BlockOpen)) {
      ++depth;
    } else if (tokens[i].is(Kind::BlockClose)) {
      if (depth == 1) return i;
      if (depth > 0) --depth;
    }
  }
  throw BuildError::malformed("control", "unbalanced `<<` / `>>`");
}

std::size_t find_block_open(toks::Toks tokens, std::size_t end, std::size_t start) {
  for (std::size_t i = start; i < end; ++i)
    if (tokens[i].is(Kind::BlockOpen)) return i;
  throw expected_block();
}

Signal Builder::exec(toks::Toks view) {
  std::size_t i = 0;
  while (i < view.size()) {
    if (view[i].is(Kind::Sep)) {
      ++i;
      continue;
    }
    line = view.line(i);
    const auto& head = view[i];
    if (head.is(Kind::Ident)) {
      if (head.is_word("passer")) return Signal::Passer;
      if (head.is_word("briser")) return Signal::Briser;
      std::size_t next = i;
      std::optional<Signal> signal;
      // A structure costs a unit like a command, so that loops over bodies of conditions or
      // empty loops, which dispatch nothing, still spend the budget.
      if (head.is_word("faire") || head.is_word("pour") || head.is_word("si")) charge(1);
      if (head.is_word("faire")) signal = run_faire(view, i, next);
      else if (head.is_word("pour")) signal = run_pour(view, i, next);
      else if (head.is_word("si")) signal = run_si(view, i, next);
      if (signal) {
        if (*signal != Signal::Normal) return *signal;
        i = next;
        continue;
      }
    }
    std::size_t end = i;
    while (end < view.size() && !view[end].is(Kind::Sep)) ++end;
    charge(1);
    try {
      process(view.slice(i, end));
    } catch (const BuildError& e) {
      if (!left_out_in_lenient(e, view.line(i), "left out")) throw;
    }
    if (!structure_untouched_) compare_structure();
    i = end;
  }
  return Signal::Normal;
}

bool Builder::left_out_in_lenient(const BuildError& error, std::size_t input_line, std::string_view left_out) {
  if (!lenient || error.list_kind() != list::ListError::Kind::RangeRounds) return false;
  record_note(brq_model::fmt("line {}: {} -- {}", deck_line(input_line), error.what(), left_out));
  return true;
}

std::size_t Builder::close_of(toks::Toks view, std::size_t open) {
  const auto* key = &view[open];
  if (const auto it = close_offset_.find(key); it != close_offset_.end() && open + it->second < view.size())
    return open + it->second;
  const std::size_t close = matching_close(view, view.size(), open);
  close_offset_[key] = close - open;
  return close;
}

Signal Builder::run_block(toks::Toks body) {
  if (depth_ >= limits().max_block_depth)
    throw BuildError::malformed("control", brq_model::fmt("blocks nested deeper than {}", limits().max_block_depth));
  ++depth_;
  struct Leave {
    std::size_t& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  return exec(body);
}

Signal Builder::run_faire(toks::Toks view, std::size_t at, std::size_t& next) {
  const auto name = loop_variable(view, at, "faire", "expected '=' after the FAIRE variable")->text();
  const Header header = locate_header(view, at + 3);
  const auto bounds = view.slice(at + 3, header.end);
  const auto first = expr_errors([&] { return expr::eval_prefix(bounds, env); });
  const double deb = first.value;
  std::size_t i = first.consumed;
  if (i >= bounds.size() || !bounds[i].is(Kind::Comma)) throw BuildError::malformed("faire", "FAIRE needs 'deb , fin' bounds");
  const auto fin = expr_errors([&] { return expr::eval_prefix(bounds.from(i + 1), env); });
  i += 1 + fin.consumed;
  double pas = 1.0;
  // Bounds computed from a number a double rounds give a variable that names no exact id.
  bool rounded = first.rounded || fin.rounded;
  if (i < bounds.size() && bounds[i].is(Kind::Comma)) {
    const auto step = expr_errors([&] { return expr::eval_prefix(bounds.from(i + 1), env); });
    pas = step.value;
    rounded = rounded || step.rounded;
    i += 1 + step.consumed;
  }
  if (i < bounds.size())
    throw BuildError::malformed("faire", "unexpected tokens after the FAIRE bounds: " + lexer::diag_opt(&bounds[i]));
  if (pas == 0.0) throw BuildError::malformed("faire", "FAIRE step must be non-zero");
  const std::size_t close = close_of(view, header.open);
  next = close + 1;

  const double count = faire_count(deb, fin.value, pas);
  if (!(count >= 1.0)) return Signal::Normal;
  const auto limit = limits().max_faire_count;
  if (!(count <= static_cast<double>(limit)))
    throw BuildError::malformed("faire", brq_model::fmt("FAIRE runs {} times, more than the limit {}", count, limit));
  const auto passes = static_cast<std::uint64_t>(count);
  if (rounded) {
    const BuildError error(list::ListError::value_unheld(brq_model::fmt("FAIRE {}", name), 0, passes));
    if (!left_out_in_lenient(error, view.line(at), "left out with its block")) throw error;
    return Signal::Normal;
  }
  // Every value is judged before the first pass, so that a loop refused or left out applies nothing.
  // Past 2^53 that is one look per value, charged like a list value: a loop restarted by an outer
  // one would otherwise judge its whole range on each start, for free.
  if (!list::progression_below_2_to_53(deb, pas, passes)) {
    charge(passes);
    if (const auto j = list::first_rounding_term(deb, pas, passes)) {
      const BuildError error(list::ListError::loop_rounds(name, deb, fin.value, pas, *j + 1, passes));
      if (!left_out_in_lenient(error, view.line(at), "left out with its block")) throw error;
      return Signal::Normal;
    }
  }
  const auto body = view.slice(header.open + 1, close);
  const auto header_line = line;
  for (std::uint64_t j = 0; j < passes; ++j) {
    line = header_line;  // a pass that fails to start is the loop's failure, not its body's
    charge(1);
    expr_errors([&] { env.set_scalar(name, deb + pas * static_cast<double>(j)); });
    const Signal signal = run_block(body);
    if (signal == Signal::Briser) break;
  }
  return Signal::Normal;
}

Signal Builder::run_pour(toks::Toks view, std::size_t at, std::size_t& next) {
  const auto name = loop_variable(view, at, "pour", "expected '='")->text();
  const Header header = locate_header(view, at + 3);
  std::vector<expr::Num> values;
  try {
    const auto parsed = list::parse_list(view.slice(at + 3, header.end), env);
    charge(parsed.list.values.size());
    auto read = node_values(parsed.list);
    // The variable is a double: a value it does not hold would name another id than the deck's.
    const auto unheld = std::find_if(read.begin(), read.end(),
                                     [](const expr::Num& v) { return v.held() != expr::Num::Held::Double; });
    if (unheld != read.end())
      throw list::ListError::value_unheld(brq_model::fmt("POUR {}", name), unheld - read.begin() + 1, read.size());
    values = std::move(read);
  } catch (const list::ListError& e) {
    // A step pointing away runs the loop zero times, as does a lenient loop left out.
    const BuildError error(e);
    const bool away = e.kind() == list::ListError::Kind::StepAway;
    if (!away && !left_out_in_lenient(error, view.line(at), "left out with its block")) throw error;
  }
  const std::size_t close = close_of(view, header.open);
  next = close + 1;
  const auto body = view.slice(header.open + 1, close);
  const auto header_line = line;
  for (const expr::Num& value : values) {
    line = header_line;
    charge(1);
    expr_errors([&] { env.set_scalar(name, value.value); });
    if (run_block(body) == Signal::Briser) break;
  }
  return Signal::Normal;
}

Signal Builder::run_si(toks::Toks view, std::size_t at, std::size_t& next) {
  const Header header = locate_header(view, at + 1);
  const bool holds = expr_errors([&] {
    expr::BoolParser parser(view.slice(at + 1, header.end), env);
    return parser.or_(0);
  });
  const std::size_t then_close = close_of(view, header.open);
  next = then_close + 1;
  std::optional<toks::Toks> otherwise;
  std::size_t k = then_close + 1;
  while (k < view.size() && view[k].is(Kind::Sep)) ++k;
  if (k < view.size() && view[k].is_word("sinon")) {
    const Header sinon = locate_header(view, k + 1);
    if (sinon.end != k + 1) throw expected_block();
    const std::size_t close = close_of(view, sinon.open);
    otherwise = view.slice(sinon.open + 1, close);
    next = close + 1;
  }
  if (holds) return run_block(view.slice(header.open + 1, then_close));
  if (otherwise) return run_block(*otherwise);
  return Signal::Normal;
}

}  // namespace brq_st1::builder
