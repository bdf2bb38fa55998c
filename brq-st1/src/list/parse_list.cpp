// The numeric list reader. Ranges are expanded at once, each value from the start (no running
// sum) and exact past 2^53; the list never grows beyond the environment's bound.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/list.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::list {

using lexer::Kind;

namespace {

constexpr double kMaxRangeSteps = 10'000'000.0;

class Reader {
 public:
  Reader(toks::Toks t, const expr::Env& env) : t_(t), env_(env), cap_(env.limits().max_list_values) {}

  Parsed run() {
    if (const auto* first = t_.get(0); first && first->is_word("tout")) return {NumList{true, {}}, 1};
    for (;;) {
      const auto* t = t_.get(i_);
      const bool more = t && t->is(Kind::Ident) && (t->is_word("vide") || env_.list(t->text())) ? name_element(*t)
                                                                                                : expr_element();
      if (!more) break;
    }
    return {NumList{false, std::move(values_)}, i_};
  }

 private:
  // VIDE or a list variable; whether reading goes on.
  bool name_element(const lexer::Token& t) {
    if (!t.is_word("vide")) append(*env_.list(t.text()), env_.rounded(t.text()));
    const auto* next = t_.get(i_ + 1);
    if (!next || !next->is(Kind::Comma)) {
      i_ += 1;
      return false;
    }
    i_ += 2;
    if (i_ >= t_.size()) throw ListError::empty_element();
    return true;
  }

  // An expression or a range; whether reading goes on.
  bool expr_element() {
    const expr::Num start = element();
    const auto* a = t_.get(i_);
    if (a && a->is_word("a")) {
      ++i_;
      const expr::Num end = element();
      expr::Num step = expr::Num::of(start.value <= end.value ? 1.0 : -1.0);
      if (const auto* pas = t_.get(i_); pas && pas->is_word("pas")) {
        ++i_;
        step = element();
        if (step.value == 0.0) throw ListError::zero_step();
      }
      // Terms are judged as doubles: an end or a step the double does not hold gives none as written.
      const bool rounded = start.held() != expr::Num::Held::Double || end.held() != expr::Num::Held::Double ||
                           step.held() != expr::Num::Held::Double;
      if (rounded)
        throw ListError::value_unheld(
            brq_model::fmt("interval {} A {} PAS {}", written(start), written(end), written(step)), 0, 0);
      expand(start.value, end.value, step.value);
    } else {
      append_one(start);
    }
    const auto* next = t_.get(i_);
    if (!next || !next->is(Kind::Comma)) return false;
    ++i_;
    return i_ < t_.size();
  }

  // One element: up to the next comma or spaced token, evaluated whole.
  expr::Num element() {
    if (i_ >= t_.size()) throw ListError::empty_element();
    std::size_t end = i_ + 1;
    while (end < t_.size() && !t_[end].is(Kind::Comma) && !t_.spaced(end)) ++end;
    try {
      const expr::Num value = expr::eval_num(t_.slice(i_, end), env_);
      i_ = end;
      return value;
    } catch (const expr::ExprError& e) {
      throw ListError(e);
    }
  }

  static std::string written(const expr::Num& v) {
    if (v.held() == expr::Num::Held::Whole) return std::to_string(v.whole());
    return brq_model::fmt("{}", v.value);
  }

  void expand(double s, double e, double p) {
    // The quotient's sign also catches a product that underflows to -0 (tiny range and step).
    const double n = (e - s) / p;
    if ((e - s) * p < 0.0 || n < 0.0) throw ListError::step_away();
    if (!(n <= kMaxRangeSteps)) throw ListError::too_many_points();
    const double k = std::round(n);
    if (std::fabs(n - k) > std::max(std::fabs(n), 1.0) * 1e-9) throw ListError::step_not_dividing();
    const auto count = saturating_cast<std::size_t>(k, Rounding::Truncate) + 1;
    reserve_more(count);
    // A rounded value would name another id than the deck wrote.
    if (const auto j = first_rounding_term(s, p, count)) throw ListError::range_rounds(s, e, p, *j + 1, count);
    for (std::size_t j = 0; j < count; ++j) values_.push_back(expr::Num::of(s + p * static_cast<double>(j)));
  }

  void append_one(const expr::Num& v) {
    reserve_more(1);
    values_.push_back(v);
  }

  void append(const std::vector<double>& more, bool rounded) {
    reserve_more(more.size());
    for (const double v : more) values_.push_back(expr::Num::computed(v, rounded));
  }

  void reserve_more(std::size_t count) {
    if (count > cap_ || values_.size() > cap_ - count) throw ListError::too_long(cap_);
  }

  toks::Toks t_;
  const expr::Env& env_;
  std::size_t cap_;
  std::size_t i_ = 0;
  std::vector<expr::Num> values_;
};

}  // namespace

Parsed parse_list(toks::Toks tokens, const expr::Env& env) { return Reader(tokens, env).run(); }

std::vector<expr::Num> NumList::resolve(std::span<const std::int64_t> universe) const {
  if (!all) return values;
  std::vector<expr::Num> out;
  out.reserve(universe.size());
  for (const auto id : universe) out.push_back(expr::Num::of_whole(id));
  return out;
}

std::vector<double> doubles_of(const std::vector<expr::Num>& values) {
  std::vector<double> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(v.value);
  return out;
}

bool any_rounded(const std::vector<expr::Num>& values) {
  return std::any_of(values.begin(), values.end(), [](const expr::Num& v) { return v.held() != expr::Num::Held::Double; });
}

}  // namespace brq_st1::list
