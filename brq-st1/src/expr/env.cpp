// The variable store: three maps, one kind per name for the life of the deck.
#include "brq_st1/expr.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::expr {

// A whole number the double holds goes through of. Otherwise the exact integer is kept beside its
// nearest double.
Num Num::of_whole(std::int64_t whole) {
  if (double_holds(whole)) return of(static_cast<double>(whole));
  return {static_cast<double>(whole), whole};
}

// Checks scalars, then lists, then arrays, and gives nullopt for a name in none of them.
std::optional<VarKind> Env::taken_as(std::string_view name) const {
  if (scalars_.find(name) != scalars_.end()) return VarKind::Scalar;
  if (lists_.find(name) != lists_.end()) return VarKind::List;
  if (arrays_.find(name) != arrays_.end()) return VarKind::Array;
  return std::nullopt;
}

// Only a different kind throws, so setting the same name again as the same kind is allowed.
void Env::claim(std::string_view name, VarKind kind) const {
  const auto taken = taken_as(name);
  if (taken && *taken != kind) throw ExprError::type_conflict(name);
}

// A name stays in rounded_ only while its latest whole-value set was rounded. A false value erases
// it, and a true value inserts it at most once.
void Env::mark(std::string_view name, bool rounded) {
  if (!rounded) {
    if (const auto it = rounded_.find(name); it != rounded_.end()) rounded_.erase(it);
  } else if (rounded_.find(name) == rounded_.end()) {
    rounded_.emplace(name);
  }
}

void Env::set_scalar(std::string_view name, double value, bool rounded) {
  // The kind check comes first, so a conflicting name throws before any map changes.
  claim(name, VarKind::Scalar);
  if (auto it = scalars_.find(name); it != scalars_.end()) it->second = value;
  else scalars_.emplace(std::string(name), value);
  mark(name, rounded);
}

void Env::set_list(std::string_view name, std::vector<double> values, bool rounded) {
  claim(name, VarKind::List);
  if (auto it = lists_.find(name); it != lists_.end()) it->second = std::move(values);
  else lists_.emplace(std::string(name), std::move(values));
  mark(name, rounded);
}

// Always replaces any earlier array with count zeros and clears the rounded mark. A count of 0
// leaves an empty array, so every later index is out of bounds.
void Env::dim(std::string_view name, std::size_t count) {
  claim(name, VarKind::Array);
  mark(name, false);
  std::vector<double> zeros(count, 0.0);
  if (auto it = arrays_.find(name); it != arrays_.end()) it->second = std::move(zeros);
  else arrays_.emplace(std::string(name), std::move(zeros));
}

void Env::set_array_elem(std::string_view name, std::size_t position, double value, bool rounded) {
  const auto it = arrays_.find(name);
  if (it == arrays_.end()) throw ExprError::undefined_var(name);
  // position is zero-based, but the error reports it one-based: position 3 on an array of length 3
  // reports index 4.
  if (position >= it->second.size())
    throw ExprError::index_out_of_bounds(name, static_cast<std::int64_t>(position) + 1, it->second.size());
  it->second[position] = value;
  // An unrounded element write never clears the mark. Once any element was rounded, the array
  // stays marked until dim runs again.
  if (rounded) mark(name, true);
}

std::optional<double> Env::scalar(std::string_view name) const {
  const auto it = scalars_.find(name);
  if (it == scalars_.end()) return std::nullopt;
  return it->second;
}

// Null when there is no list of that name.
const std::vector<double>* Env::list(std::string_view name) const {
  const auto it = lists_.find(name);
  return it == lists_.end() ? nullptr : &it->second;
}

const std::vector<double>* Env::array(std::string_view name) const {
  const auto it = arrays_.find(name);
  return it == arrays_.end() ? nullptr : &it->second;
}

}  // namespace brq_st1::expr
