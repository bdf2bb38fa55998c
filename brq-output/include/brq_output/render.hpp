// Result tables and their fixed-width text: right-aligned cells joined by one space, numbers as
// rounded integers or in exponent notation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brq_output::render {

// Int: rounded to an integer, halves away from zero. Sci: exponent notation with `precision`
// digits after the point.
struct NumberFormat {
  enum class Kind : std::uint8_t { Int, Sci };
  Kind kind = Kind::Int;
  int precision = 0;

  static constexpr NumberFormat integer() { return NumberFormat{Kind::Int, 0}; }
  static constexpr NumberFormat sci(int precision) { return NumberFormat{Kind::Sci, precision}; }
};

struct Column {
  NumberFormat format;
  std::string header;
  std::size_t width = 0;
};

// Empty prints "-"; a text prints unchanged.
struct Cell {
  std::variant<std::monostate, double, std::string> value;

  static Cell empty() { return Cell{}; }
  static Cell num(double x) { return Cell{x}; }
  static Cell text(std::string s) { return Cell{std::move(s)}; }
};

using Row = std::vector<Cell>;

// An empty title writes no title line. A row may hold fewer cells than columns (the rest print
// as empty) or more (those are not shown).
struct Table {
  std::string title;
  std::vector<Column> columns;
  std::vector<Row> rows;

  std::string render() const;
};

// Title line, header line, one line per row; every line ends with a line feed.
std::string render(const Table& table);

// The first shown number of the table that is not finite, as its row's first cell and its column's
// header ("2 SIG1"); none when every number is finite.
std::optional<std::string> non_finite_cell(const Table& table);

// One number as a cell writes it (before alignment). -0 writes as +0.
std::string format_number(double x, NumberFormat format);

}  // namespace brq_output::render
