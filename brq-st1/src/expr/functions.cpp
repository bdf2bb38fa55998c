// The fourteen one-argument functions, by exact lower-case name.
#include <array>
#include <cmath>
#include <utility>

#include "brq_st1/expr.hpp"

namespace brq_st1::expr {
namespace {

using Fn = double (*)(double);
// The table is searched linearly by exact name, so "ABS" is not found. int truncates toward zero,
// so int(-2.7) is -2. Results may be non-finite, as sqrt(-1) or log(0) are; the evaluation entry
// points reject those.
const std::array<std::pair<std::string_view, Fn>, 14> kFunctions{{
    {"abs", [](double x) { return std::fabs(x); }},
    {"int", [](double x) { return std::trunc(x); }},
    {"sqrt", [](double x) { return std::sqrt(x); }},
    {"exp", [](double x) { return std::exp(x); }},
    {"log", [](double x) { return std::log(x); }},
    {"sin", [](double x) { return std::sin(x); }},
    {"cos", [](double x) { return std::cos(x); }},
    {"tan", [](double x) { return std::tan(x); }},
    {"asin", [](double x) { return std::asin(x); }},
    {"acos", [](double x) { return std::acos(x); }},
    {"atan", [](double x) { return std::atan(x); }},
    {"sinh", [](double x) { return std::sinh(x); }},
    {"cosh", [](double x) { return std::cosh(x); }},
    {"tanh", [](double x) { return std::tanh(x); }},
}};

// Gives nullptr for an unknown name.
Fn find(std::string_view name) {
  for (const auto& [n, f] : kFunctions)
    if (n == name) return f;
  return nullptr;
}

}  // namespace

bool is_function(std::string_view name) { return find(name) != nullptr; }

// Parser::call asks is_function first, so a function name always wins over an array of the same
// name.
double apply_function(std::string_view name, double x) {
  const Fn f = find(name);
  if (!f) throw ExprError::unknown_function(name);
  return f(x);
}

}  // namespace brq_st1::expr
