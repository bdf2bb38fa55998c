/*
 * Checks how the converter handles RESU result blocks, CONV EFFORT and SORTIE by converting small
 * decks and reading back what they print. Strict tests call printed(), which converts a deck and
 * splits its output into Printed tables with tables_of; cell() and first_column() then pick values
 * out by row key and column name. Error tests compare the message from error_of, either whole or
 * as a substring. The lenient test inspects the resu_views, sortie_names and notes the converter
 * records, and the last test runs RESU inside a loop against a small work budget.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis_decks.hpp"
#include "convert.hpp"

namespace {

using brq_output::ir::ItemKind;
using brq_output::ir::ResuItem;
using brq_output::ir::ResuSource;
using brq_output::ir::Selector;
using brq_st1::builder::ResuView;
using brq_st1::testing::convert;
using brq_st1::testing::kCantilever;
using brq_st1::testing::kColumn;
using brq_st1::testing::error_of;

// Passed as the lenient argument of convert and error_of, so the lenient calls name the mode
// instead of a bare true.
constexpr bool kLenient = true;

// A plane simple span, L = 10 in two bars, EI = 3e5, pinned at 1 and on a roller at 3, q = 10.
const std::string kSpan =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
    "CARA 1 A 2 SX 0.5 IZ 0.01 VY 0.3 WY 0.2\nCONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
    "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n";

// One printed table: title, header words, rows of words.
struct Printed {
  // The whole first line of the table, kept unsplit so titles with spaces and parentheses compare
  // exactly as printed.
  std::string title;
  // Words of the line after the title; cell() searches them for the column name to find the index
  // used in every row.
  std::vector<std::string> header;
  // Every later line up to the next blank one, each split into words; a row's leading words act as
  // its key.
  std::vector<std::vector<std::string>> rows;
};

// Splits on runs of whitespace by stream extraction, so alignment spaces vanish and a blank or
// all-space line yields an empty vector.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Tables are separated by a blank line; each has a title line.
std::vector<Printed> tables_of(const std::string& output) {
  std::vector<Printed> out;
  std::istringstream in(output);
  std::string line;
  // Counts lines since the last blank line: 0 starts a new table from the title, 1 fills its
  // header, and higher values append rows. Several blank lines in a row only reset it again, so
  // they never create empty tables.
  std::size_t at = 0;
  while (std::getline(in, line)) {
    if (line.empty()) {
      at = 0;
      continue;
    }
    // at only rises past 0 after this push, so out.back() below always refers to the table begun
    // here. Text printed before the first blank line, such as ECRIRE values, would also become a
    // title, which is why some tests cut that text off first.
    if (at == 0) out.push_back(Printed{line, {}, {}});
    else if (at == 1) out.back().header = words(line);
    else out.back().rows.push_back(words(line));
    ++at;
  }
  return out;
}

// EXPECT_TRUE records the conversion error but lets the test go on; the empty vector then makes
// the caller's size assertion fail and stop the test.
std::vector<Printed> printed(const std::string& deck, bool lenient = false) {
  const auto c = convert(deck, lenient);
  EXPECT_TRUE(c.deck) << c.error;
  return c.deck ? tables_of(c.deck->output) : std::vector<Printed>{};
}

// The cell of `column` in the row whose leading words are `key`.
std::string cell(const Printed& table, const std::vector<std::string>& key, const std::string& column) {
  std::size_t j = 0;
  while (j < table.header.size() && table.header[j] != column) ++j;
  for (const auto& row : table.rows)
    if (std::equal(key.begin(), key.end(), row.begin()) && j < row.size()) return row[j];
  return "<none>";
}

// Row keys in table order, used to check which nodes or bars a table lists; row.at(0) throws on an
// empty row.
std::vector<std::string> first_column(const Printed& table) {
  std::vector<std::string> out;
  for (const auto& row : table.rows) out.push_back(row.at(0));
  return out;
}

// EI = 3e7 · 0.01 = 3e5, q = 10, L = 10: deflection 5·10·10⁴/(384·3e5) = 4.3403e-3, slope
// 10·10³/(24·3e5) = 1.3889e-3, reactions 50. The midspan moment 10·10²/8 = 125 sits at bar 1's end
// 1, giving -125·0.3/0.01 = -3750 for vy and +125·0.2/0.01 = 2500 for wy.
TEST(StrictResu, SimpleSpanTables) {
  // Three items give four tables because BARRE 1 CONTRG prints an EFFORT table before the CONTRG
  // one.
  const auto tables = printed(kSpan + "EXEC CHARG\nRESU CHARG 1\nNOEUD TOUT\nAPPUI TOUT\nBARRE 1 CONTRG\nFIN\n");
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[0].title, "NOEUD CHARG 1");
  EXPECT_EQ(tables[0].header, (std::vector<std::string>{"NOEUD", "DX", "DY", "RZ"}));
  EXPECT_EQ(cell(tables[0], {"2"}, "DY"), "-4.3403e-3");  // -5qL⁴/(384EI)
  EXPECT_EQ(cell(tables[0], {"1"}, "RZ"), "-1.3889e-3");  // -qL³/(24EI)
  EXPECT_EQ(tables[1].title, "APPUI CHARG 1 (global)");
  // APPUI TOUT lists every node, the unsupported node 2 included.
  EXPECT_EQ(first_column(tables[1]), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(cell(tables[1], {"1"}, "DY"), "5.0000e1");
  EXPECT_EQ(cell(tables[1], {"3"}, "DY"), "5.0000e1");
  // Node 2 is free: its row holds the residual of the solve, zero up to rounding of the 50 kN
  // that meet there.
  EXPECT_NEAR(std::stod(cell(tables[1], {"2"}, "DY")), 0.0, 1e-9 * 50.0);
  EXPECT_EQ(tables[2].title, "EFFORT CHARG 1 (N+ = tension)");
  EXPECT_EQ(tables[2].header, (std::vector<std::string>{"BARRE", "END", "N", "Ty", "Mz"}));
  EXPECT_EQ(cell(tables[2], {"1", "0"}, "Ty"), "-5.0000e1");
  EXPECT_EQ(cell(tables[2], {"1", "1"}, "Mz"), "1.2500e2");
  EXPECT_EQ(tables[3].title, "CONTRG CHARG 1 (N+ = tension)");
  EXPECT_EQ(cell(tables[3], {"1", "1"}, "S_VY"), "-3.7500e3");  // -Mz·vy/Iz
  EXPECT_EQ(cell(tables[3], {"1", "1"}, "S_WY"), "2.5000e3");
}

// A plane tie along X under N = 10, with section properties for CONTRG.
const std::string kTie =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 2 0\nBARRE 1 1 2\nCARA 1 SX 2 IZ 1 VY 1 WY 1\nCONS 1 E 1E6\n"
    "APPUI 1 DX DY RZ\nAPPUI 2 DY RZ\nCHARG 1\nNOEUD 2 FX 10\nFIN\nEXEC CHARG\n";

// With SX = 2 and N = 10 every stress is 10 / 2 = 5. The same block prints three times, each time
// as an EFFORT and a CONTRG table: before any CONV, after CONV EFFORT COMP and after CONV EFFORT
// trac.
TEST(StrictResu, ConvFlipsAxialForceAndEveryStress) {
  const std::string block = "RESU CHARG 1\nBARRE 1 CONTRG\nFIN\n";
  const auto tables = printed(kTie + block + "CONV EFFORT COMP\n" + block + "CONV EFFORT trac\n" + block);
  ASSERT_EQ(tables.size(), 6u);
  // Tables 0-1 show the default convention and 4-5 the one set by lowercase trac, so the keyword
  // is accepted in either case.
  for (const std::size_t at : {0u, 4u}) {
    EXPECT_EQ(tables[at].title, "EFFORT CHARG 1 (N+ = tension)");
    EXPECT_EQ(cell(tables[at], {"1", "0"}, "N"), "1.0000e1");
    EXPECT_EQ(cell(tables[at], {"1", "1"}, "N"), "1.0000e1");
    EXPECT_EQ(cell(tables[at + 1], {"1", "0"}, "S_VZ"), "5.0000e0");
  }
  EXPECT_EQ(tables[2].title, "EFFORT CHARG 1 (N+ = compression)");
  EXPECT_EQ(cell(tables[2], {"1", "0"}, "N"), "-1.0000e1");
  EXPECT_EQ(cell(tables[2], {"1", "1"}, "N"), "-1.0000e1");
  EXPECT_EQ(tables[3].title, "CONTRG CHARG 1 (N+ = compression)");
  // Under COMP all four stress columns change sign, not only the axial force.
  for (const char* column : {"S_VY", "S_WY", "S_VZ", "S_WZ"}) EXPECT_EQ(cell(tables[3], {"1", "1"}, column), "-5.0000e0");
}

// Node 1's support is turned by ROT pi/2. Table 0 comes from the LOC item, in each support's own
// frame; table 1 comes from the plain APPUI 1 item and is global, where the vertical reaction of
// 50 sits in DY.
TEST(StrictResu, SupportFrameReactions) {
  const std::string deck =
      "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nCARA 1 A 2 SX 0.5 IZ 0.01\n"
      "CONS 1 A 2 E 3E7\nAPPUI 1 DX DY ROT pi/2\nAPPUI 3 DY\nCHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\nEXEC CHARG\n"
      "RESU CHARG 1\nAPPUI 1,3 LOC\nAPPUI 1\nFIN\n";
  const auto tables = printed(deck);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].title, "APPUI CHARG 1 (support frame)");
  EXPECT_EQ(cell(tables[1], {"1"}, "DY"), "5.0000e1");
  EXPECT_EQ(cell(tables[0], {"1"}, "DX"), "5.0000e1");  // r'x = ry at α = π/2
  EXPECT_EQ(cell(tables[0], {"3"}, "DY"), "5.0000e1");  // no turned frame: the global value
}

// Two spans of 5 on three supports; the phase keeps bar 2 only.
const std::string kTwoSpans =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
    "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 2 DX DY\nAPPUI 3 DY\n"
    "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n";

// The phase holds bar 2 alone, a span of 5 between nodes 2 and 3, so the end slopes are
// 10·5³/(24·3e5) = 1.7361e-4. The output opens with the two ECRIRE values, so the tables are
// parsed from the first NOEUD title on.
TEST(StrictResu, PhaseResultsAreReadByNodeAndBarId) {
  const auto c = convert(kTwoSpans +
                         "ACTIVER BARRE 2\nPHASAGE\nGET DEPLA NOEUD 2\nECRIRE $rz\nGET DEPLA NOEUD 1\nECRIRE $err\n"
                         "RESU CHARG 1\nNOEUD TOUT\nBARRE TOUT DEPLA\nFIN\n");
  ASSERT_TRUE(c.deck) << c.error;
  const auto tables = tables_of(c.deck->output.substr(c.deck->output.find("NOEUD")));
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(first_column(tables[0]), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(cell(tables[0], {"2"}, "RZ"), "-1.7361e-4");  // ∓qL³/(24EI), L = 5
  EXPECT_EQ(cell(tables[0], {"3"}, "RZ"), "1.7361e-4");
  EXPECT_EQ(first_column(tables[1]), (std::vector<std::string>{"2", "2"}));  // bar 2 only
  // BARRE TOUT DEPLA prints two tables, and each holds just bar 2's two ends.
  EXPECT_EQ(tables[2].rows.size(), 2u);
  // GET reads the same node by id; node 1 is not in the phase.
  EXPECT_EQ(c.deck->output.substr(0, c.deck->output.find("NOEUD")), "-1.736111e-4\n1.000000e0\n");
}

// The script solves the model with them, so the tables of the earlier solve would be a second answer.
TEST(StrictResu, NodesAndBarsAddedAfterTheSolveRefuseItsTables) {
  // The error comes at the block's closing FIN and names both the EXEC CHARG and the first later
  // command that changed the model.
  EXPECT_EQ(error_of(kTwoSpans + "EXEC CHARG\nNOEUD 4 15 0\nBARRE 3 3 4\nRESU CHARG 1\nNOEUD TOUT\nBARRE 3\nFIN\n"),
            "parse error: line 21: malformed exec: EXEC CHARG on line 15 analyses the model as it stands there, and "
            "line 16 changes what it analysed; the script analyses the model as it stands at the end of the deck, so "
            "it cannot print the results read from that EXEC CHARG -- repeat it after line 16, or move line 16 before "
            "it");
}

// Two loads share id 1. GET REAC and RESU both take the first one, the uniform q = 10 on two spans
// of 5, whose middle reaction is 5·10·5/4 = 62.5; the 1000 point load is ignored.
TEST(StrictResu, RepeatedCaseIdReadsTheFirstCaseLikeGet) {
  const auto c = convert(kTwoSpans + "CHARG 1\nNOEUD 2 FY -1000\nFIN\nEXEC CHARG\nGET REAC APPUI 2 CHARG 1\n"
                         "ECRIRE $dy\nRESU CHARG 1\nAPPUI 2\nFIN\n");
  ASSERT_TRUE(c.deck) << c.error;
  // ECRIRE's value fills the first output line, and the tables start after it.
  const auto first_line = c.deck->output.substr(0, c.deck->output.find('\n'));
  const auto tables = tables_of(c.deck->output.substr(first_line.size() + 1));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(cell(tables[0], {"2"}, "DY"), "6.2500e1");  // 5qL/4 of the uniform load, not the point load
  EXPECT_EQ(first_line, "6.250000e1");
}

TEST(StrictResu, OpenBlockAtEndOfDeckClosesAsAtFin) {
  // No FIN follows NOEUD 1, yet the block still closes and prints its table.
  const auto c = convert(kTwoSpans + "EXEC CHARG\nRESU CHARG 1\nNOEUD 1\n");
  ASSERT_TRUE(c.deck) << c.error;
  const auto tables = tables_of(c.deck->output);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].title, "NOEUD CHARG 1");
  // Its errors are reported on the last command's line.
  EXPECT_EQ(error_of(kTwoSpans + "RESU CHARG 1\nNOEUD 1\n"), "parse error: line 16: malformed resu: no EXEC before RESU");
}

// Only items backed by a matching analysis print: after EXEC MODE the FLAMBEMENT TOUT item yields
// no table, and MODE 1,2,3 gives one table with a row per mode.
TEST(StrictResu, AnalysisTables) {
  auto tables = printed(kCantilever + "EXEC MODE 3\nRESU CHARG 1\nMODE 1,2,3\nFLAMBEMENT TOUT\nFIN\n");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].title, "MODE");
  EXPECT_EQ(tables[0].header, (std::vector<std::string>{"MODE", "FREQ", "PERIOD", "MRAT_X", "MRAT_Y", "MRAT_Z"}));
  EXPECT_EQ(cell(tables[0], {"1"}, "FREQ"), "5.5959e-1");
  EXPECT_EQ(cell(tables[0], {"2"}, "FREQ"), "3.5070e0");
  EXPECT_EQ(cell(tables[0], {"3"}, "FREQ"), "9.8216e0");
  EXPECT_EQ(cell(tables[0], {"1"}, "MRAT_Y"), "6.5381e-1");
  EXPECT_EQ(cell(tables[0], {"1"}, "MRAT_Z"), "0.0000e0");

  // The source after RESU does not restrict these tables: under COMB 5 the buckling table still
  // prints, while MODE TOUT prints nothing without a modal run. The second EXEC FLAMBEMENT gives
  // 6.8699, and FLAMBEMENT 1 reads that latest run.
  tables = printed(kColumn + "EXEC FLAMBEMENT\nRESU COMB 5\nFLAMBEMENT TOUT\nMODE TOUT\nFIN\n"
                   "EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 1\nRESU CHARG 1\nFLAMBEMENT 1\nFIN\n");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].title, "FLAMBEMENT");
  EXPECT_EQ(cell(tables[0], {"1"}, "LAMBDA"), "9.8699e0");
  EXPECT_EQ(cell(tables[1], {"1"}, "LAMBDA"), "6.8699e0");

  // After a spectrum run the SPECTRE table ends with an ALL row, and the modes are available for
  // MODE 1.
  tables = printed(kCantilever + "EXEC SPECTRE DIR Y AG 0.2 TB 0.15 TC 0.5 TD 2\nRESU CHARG 1\nSPECTRE TOUT\nMODE 1\nFIN\n");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].title, "SPECTRE");
  EXPECT_EQ(tables[0].rows.back().at(0), "ALL");
  EXPECT_EQ(tables[1].title, "MODE");
}

// A source with no results (COMB 1, CHARG 9, and the rounded CHARG ids) prints one block titled
// RESU and the source instead of its items. Fractional ids round half away from zero: 2.5 to 3 and
// -2.5 to -3. Under ENV 3 each item prints, with BARRE giving EFFORT then BARRE.
TEST(StrictResu, SourcesAndItems) {
  const std::string solved = kTwoSpans + "EXEC CHARG\n";
  auto tables = printed(solved + "RESU COMB 1\nNOEUD TOUT\nBARRE TOUT\nFIN\nRESU CHARG 9\nNOEUD 1\nFIN\n"
                        "RESU CHARG 2.5\nCABLE 1\nFIN\nRESU CHARG -2.5\nNOEUD 1\nFIN\nRESU ENV 3\nNOEUD 1\nAPPUI 1\nBARRE 1 DEPLA PRESS\nCABLE 1\nFIN\n");
  std::vector<std::string> titles;
  for (const auto& t : tables) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"RESU COMB 1", "RESU CHARG 9", "RESU CHARG 3", "RESU CHARG -3", "NOEUD ENV 3", "APPUI ENV 3",
                                              "EFFORT ENV 3", "BARRE ENV 3", "CABLE ENV 3"}));
  // APPUI LOC flags, BARRE flags and ignored words.
  tables = printed(solved + "RESU CHARG 1\nAPPUI 1 A 3 LOC\nAPPUI 1 LOC LOC\nAPPUI TOUT LOC\n"
                   "BARRE TOUT EFFORT DEPLA FOO\nBARRE 1 PRESS CONTR\nFIN\n");
  titles.clear();
  for (const auto& t : tables) titles.push_back(t.title);
  // APPUI 1 A 3 covers nodes 1 to 3, a repeated LOC is accepted, and FOO is skipped. Each BARRE
  // item prints EFFORT once and first, even when EFFORT is named, and then its other flags in the
  // order given.
  EXPECT_EQ(titles, (std::vector<std::string>{"APPUI CHARG 1 (support frame)", "APPUI CHARG 1 (support frame)",
                                              "APPUI CHARG 1 (support frame)", "EFFORT CHARG 1 (N+ = tension)",
                                              "DEPLA CHARG 1", "EFFORT CHARG 1 (N+ = tension)", "PRESS CHARG 1",
                                              "CONTR CHARG 1 (N+ = tension)"}));
  EXPECT_EQ(first_column(tables[0]), (std::vector<std::string>{"1", "2", "3"}));
}

// Each case is appended to a solved deck and only needs its message to appear somewhere in the
// error, so the line prefix is not checked.
TEST(StrictResu, Errors) {
  const std::string solved = kTwoSpans + "EXEC CHARG\n";
  const std::string modal = kCantilever + "EXEC MODE 2\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"RESU", "malformed resu: expected a source keyword"},
      {"RESU 1", "malformed resu: expected a source keyword"},
      {"RESU FOO 1", "malformed resu: foo"},
      {"RESU FOO", "malformed value: expected a numeric value but the command ended early"},
      {"RESU SURCH 1", "malformed resu: surch"},
      {"RESU CHARG 1\n3 NOEUD", "malformed resu: Some(Number(3.0, true))"},
      {"RESU CHARG 1\nRESU CHARG 2", "malformed resu: resu"},
      {"RESU CHARG 1\nAPPUI 1 X", "malformed resu appui: unexpected token Ident(\"X\") (expected LOC)"},
      {"RESU CHARG 1\nHISTORIQUE 1",
       "malformed resu historique: RESU HISTORIQUE (direct time integration) has no accelerogram input syntax yet (EXEC "
       "HISTORIQUE is rejected); refusing to accept an item that can never render"},
      {"RESU CHARG 1\nMODE", "empty list element (a doubled or trailing comma)"},
      {"RESU CHARG 1\nBARRE DEPLA", "undefined variable `DEPLA`"},
      {"CONV EFFORT", "malformed conv: expected TRAC or COMP after CONV EFFORT, got None"},
      {"CONV", "malformed conv: expected EFFORT, got None"},
      {"CONV N COMP", "malformed conv: expected EFFORT, got Some(Ident(\"N\"))"},
      {"CONV EFFORT TRAC X", "malformed conv: unexpected trailing tokens after CONV EFFORT: Some(Ident(\"X\"))"},
      {"SORTIE 'a'", "unknown command `sortie`"},
  };
  for (const auto& [lines, message] : cases) {
    const auto error = error_of(solved + lines + "\n");
    EXPECT_NE(error.find(message), std::string::npos) << lines << " gave " << error;
  }
  // Without any EXEC, the error points at the FIN that closes the block.
  EXPECT_EQ(error_of("RESU CHARG 1\nNOEUD TOUT\nFIN\n"), "parse error: line 3: malformed resu: no EXEC before RESU");
  // A modal run does not count as a static solve for NOEUD and the other static items.
  EXPECT_NE(error_of(modal + "RESU CHARG 1\nNOEUD 1\nFIN\n")
                .find("malformed resu: RESU has static items (NOEUD/APPUI/BARRE/CABLE) but no static solve ran (EXEC CHARG)"),
            std::string::npos);
  // An error at FIN drops the block; the tables of earlier blocks stay.
  const auto c = convert(modal + "RESU CHARG 1\nMODE 1\nFIN\n");
  // MODE 1 needs only the modal run, so this block converts and its table comes first in the
  // output.
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->output.substr(0, 5), "MODE\n");
}

// Expected items start from a selector of every id and default flags; tests then set flags on the
// copy.
ResuItem view_item(ItemKind kind, Selector s = Selector::every()) { return ResuItem{kind, std::move(s)}; }

TEST(LenientResu, ViewsAndSortie) {
  const auto c = convert(
      "OPTION PLANE\nRESU\nCHARG 4 NOEUD 1,2\nCHARG TOUT NOEUD 1\nMODE\nAPPUI TOUT LOC\nBARRE 2 CONTRG DEPLA\n"
      "HISTORIQUE 1\nNOEUD 1,,2\nFOO 1\nFIN\nRESU SURCH 2.5 NOEUD 1\nFIN\nSORTIE 'res.txt'\nSORTIE\nSORTIE X\n"
      "CONV EFFORT COMP\nRESU COMB TOUT\n",
      kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.deck->resu_views.size(), 3u);
  const auto& first = c.deck->resu_views[0];
  EXPECT_EQ(first.source, std::pair(ResuSource::Charg, std::int64_t{4}));
  auto appui = view_item(ItemKind::Appui);
  appui.loc = true;
  auto barre = view_item(ItemKind::Barre, Selector::list({2}));
  barre.bar.contrg = barre.bar.depla = true;
  EXPECT_EQ(first.items, (std::vector<ResuItem>{view_item(ItemKind::Noeud, Selector::list({1, 2})),
                                                view_item(ItemKind::Mode), appui, barre,
                                                view_item(ItemKind::Historique, Selector::list({1}))}));
  // The RESU line's own item is not recorded; a view left open is closed at the end of the deck.
  EXPECT_EQ(c.deck->resu_views[1], (ResuView{std::pair(ResuSource::Surch, std::int64_t{3}), {}}));
  EXPECT_EQ(c.deck->resu_views[2], ResuView{});
  EXPECT_EQ(c.deck->sortie_names, (std::vector<std::string>{"res.txt", "", ""}));
  // The note about unlowered items is recorded exactly once for the whole deck.
  EXPECT_EQ(std::count(c.deck->notes.begin(), c.deck->notes.end(),
                       "RESU item not lowered -- an ETAT/PHASAGE/CABLE result table (prestress / phasing snapshot "
                       "output) is not emitted by the converter; read the PHASAGE etat prints, or the tendon/loss "
                       "helpers for per-cable forces."),
            1);
  EXPECT_EQ(c.deck->output, "");
  // Lenient mode still rejects a doubled comma in the source list and an incomplete CONV EFFORT.
  EXPECT_NE(error_of("RESU CHARG 1,,2\n", kLenient), "no error");
  EXPECT_NE(error_of("CONV EFFORT\n", kLenient).find("expected TRAC or COMP"), std::string::npos);
}

}  // namespace

namespace {

// Printed rows cost budget: the same loop passes without the tables' rows and fails with them.
TEST(StrictResu, PrintedRowsAreChargedToTheBudget) {
  // Each of the 100 passes opens a RESU block. MODE 1 adds no rows here because no modal run
  // happened, so the loop stays within 700 steps; APPUI TOUT adds three rows per pass and goes
  // over the budget.
  brq_st1::Limits limits;
  limits.work_budget = 700;
  const auto deck = [&](const std::string& line) {
    return kTwoSpans + "EXEC CHARG\nFAIRE I = 1, 100 << RESU CHARG 1 ; " + line + " ; FIN >>\n";
  };
  // error_of returns the text no error when the deck converts.
  EXPECT_EQ(error_of(deck("MODE 1"), false, brq_st1::testing::spatiale_par(), limits), "no error");
  EXPECT_EQ(error_of(deck("APPUI TOUT"), false, brq_st1::testing::spatiale_par(), limits),
            "parse error: line 16: malformed control: the deck exceeds 700 interpreter steps (a runaway loop or list)");
}

}  // namespace
