/*
 * Checks the text renderer: the table layout, number formatting, note tables and the search for
 * non-finite cells. It also covers how a Selector resolves against a list of ids and how source
 * labels are spelled. Expected output is compared byte for byte, so column widths and padding are
 * fixed by these strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "brq_output/evaluator.hpp"
#include "brq_output/ir.hpp"
#include "brq_output/render.hpp"

namespace {

using brq_output::ir::Selector;
using namespace brq_output::render;

// A column 11 characters wide showing four digits after the point.
Column sci_col(std::string h) { return Column{NumberFormat::sci(4), std::move(h), 11}; }

// A row shorter than the columns fills the rest with '-', and -0.0 prints as 0.0000e0.
TEST(Render, FourLineNodeTableByteForByte) {
  const Table table{"NOEUD CHARG 1",
                    {Column{NumberFormat::integer(), "NOEUD", 6}, sci_col("DX"), sci_col("DY"), sci_col("RZ")},
                    {{Cell::num(2), Cell::num(0.00125), Cell::num(-0.00025), Cell::num(-0.0)}, {Cell::num(7)}}};
  EXPECT_EQ(table.render(),
            "NOEUD CHARG 1\n"
            " NOEUD          DX          DY          RZ\n"
            "     2   1.2500e-3  -2.5000e-4    0.0000e0\n"
            "     7           -           -           -\n");
  EXPECT_EQ(render(table), table.render());
}

// 1.03125 gives 1.0312, while 99999.5 rounds up into the next exponent. The integer format rounds
// 2.5 to 3 and -2.5 to -3, maps NaN to 0, and clamps 1e300 to the int64 limits.
TEST(Render, NumberText) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    NumberFormat format;
    const char* text;
  } cases[] = {
      {0.00125, NumberFormat::sci(4), "1.2500e-3"},  {-0.00025, NumberFormat::sci(4), "-2.5000e-4"},
      {12345.678, NumberFormat::sci(4), "1.2346e4"}, {1.03125, NumberFormat::sci(4), "1.0312e0"},
      {99999.5, NumberFormat::sci(4), "1.0000e5"},   {-0.0, NumberFormat::sci(4), "0.0000e0"},
      {0.0, NumberFormat::sci(4), "0.0000e0"},       {inf, NumberFormat::sci(4), "inf"},
      {-inf, NumberFormat::sci(4), "-inf"},          {std::nan(""), NumberFormat::sci(4), "NaN"},
      {1e-300, NumberFormat::sci(2), "1.00e-300"},   {-1.5e300, NumberFormat::sci(0), "-2e300"},
      {-0.4, NumberFormat::integer(), "0"},          {2.5, NumberFormat::integer(), "3"},
      {-2.5, NumberFormat::integer(), "-3"},         {std::nan(""), NumberFormat::integer(), "0"},
      {1e300, NumberFormat::integer(), "9223372036854775807"},
      {-1e300, NumberFormat::integer(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.x, c.format), c.text) << c.x;
}

TEST(Render, LayoutEdges) {
  // No title line; a long text widens only its own line; cells past the last column are not shown.
  const Table table{"",
                    {Column{NumberFormat::integer(), "A", 3}, Column{NumberFormat::integer(), "B", 3}},
                    {{Cell::text("LONGER"), Cell::num(1), Cell::num(9)}, {Cell::num(2), Cell::empty()}}};
  // With no title there is no title line. Headers are right-aligned in width 3, and the third cell
  // of the first row is dropped.
  EXPECT_EQ(table.render(), "  A   B\nLONGER   1\n  2   -\n");
  const Table header_only{"T", {Column{NumberFormat::integer(), "A", 2}}, {}};
  EXPECT_EQ(header_only.render(), "T\n A\n");
}

TEST(Render, NoteTable) {
  const std::string note(125, 'x');
  const auto long_note = brq_output::evaluator::note_table("RESU COMB 1", note);
  EXPECT_EQ(long_note.render(), "RESU COMB 1\n" + std::string(60, ' ') + "NOTE\n" + note + "\n");
  const auto short_note = brq_output::evaluator::note_table(std::string("T"), std::string("abc"));
  // The note column is 64 wide: "abc" gets 61 leading spaces, while a 125-character note overflows
  // and is printed unpadded.
  EXPECT_EQ(short_note.render(), "T\n" + std::string(60, ' ') + "NOTE\n" + std::string(61, ' ') + "abc\n");
}

// The first shown number that is not finite, named by its row's key and its column; texts, empty
// cells and cells past the columns are not numbers shown.
TEST(Render, NonFiniteCell) {
  const double inf = std::numeric_limits<double>::infinity();
  Table table{"T", {Column{NumberFormat::integer(), "BARRE", 6}, Column{NumberFormat::sci(4), "N", 12}},
                                  {{Cell::num(1), Cell::num(2.5)}, {Cell::text("ALL"), Cell::empty(), Cell::num(inf)}}};
  EXPECT_EQ(non_finite_cell(table), std::nullopt);
  // The NaN row comes before the -inf row, so "7 N" is reported. The inf in the ALL row lies past
  // the last column and is ignored.
  table.rows.push_back({Cell::num(7), Cell::num(std::nan(""))});
  table.rows.push_back({Cell::num(8), Cell::num(-inf)});
  EXPECT_EQ(non_finite_cell(table), "7 N");
}

TEST(Selector, Resolve) {
  const std::vector<std::int64_t> universe{1, 2, 3};
  // A list keeps its own order, drops repeats and drops ids outside the universe. every returns
  // the universe unchanged, repeats included.
  EXPECT_EQ(Selector::list({3, 1, 3, 99}).resolve(universe), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(Selector::list({}).resolve(universe), std::vector<std::int64_t>{});
  const std::vector<std::int64_t> repeated{5, 5, 2};
  EXPECT_EQ(Selector::every().resolve(repeated), repeated);
}

TEST(Labels, SourceLabels) {
  using brq_output::ir::ResuSource;
  using brq_output::evaluator::src_label;
  EXPECT_EQ(src_label(ResuSource::Charg, 1), "CHARG 1");
  // The word, a space, then the id, with a negative id kept as written.
  EXPECT_EQ(src_label(ResuSource::Comb, -2), "COMB -2");
  EXPECT_EQ(src_label(ResuSource::Env, 3), "ENV 3");
  EXPECT_EQ(src_label(ResuSource::Surch, 4), "SURCH 4");
  EXPECT_EQ(src_label(ResuSource::Etat, 5), "ETAT 5");
  EXPECT_EQ(src_label(ResuSource::Phasage, 6), "PHASAGE 6");
}

}  // namespace
