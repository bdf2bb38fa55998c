/*
 * Tests the RESU tables built from static results: the node families (DEPLA, PRESS), the bar
 * end-force family (CONTR), the fibre-stress family (CONTRG), the selective lister_nodes and
 * lister_bars, and the fixed-width text render. The fixtures give every vector entry a distinct
 * value, so each check shows which position, end or record a row was read from. Rows always come
 * out in ascending signed id order, whatever order the positions, bar records or selections are
 * given in. Error checks pin which refusal wins when several apply and that each message carries
 * its OutputError kind.
 */
#include "brq_analysis/output/contrg.hpp"
#include "brq_analysis/output/output_error.hpp"
#include "brq_analysis/output/resu_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace brq_analysis;
using namespace brq_analysis::output;

// Node ids 30, 10, 20 at positions 0, 1, 2 (so id order differs from position order); bars
// stored as 7 then 3. Every entry is distinct, so a wrong position or end shows.
CaseResult case_result(std::int64_t id, double seed) {
  CaseResult c;
  c.case_id = id;
  for (std::size_t i = 0; i < 18; ++i) {
    // Entry i is seed·(i+1)/1000, so for example seed 2, entry 6 is 0.014, and a node at position
    // p owns entries 6p to 6p+5.
    c.u_full.push_back(seed * (i + 1) / 1000.0);
    c.reactions.push_back(-seed * (i + 1));
  }
  for (std::int64_t bar : {7, 3}) {
    BarForces b;
    b.bar = bar;
    // Bar 3 at seed 1 gets 301 to 312: the tests read the first six as the origin end and the last
    // six as the extremity end.
    for (std::size_t i = 0; i < 12; ++i) b.f_local[i] = seed * (100 * bar + i + 1);
    c.bar_forces.push_back(b);
  }
  return c;
}

StaticResults three_cases() {
  StaticResults r;
  // Seeds 1, 2 and 4 make the same entry differ from case to case, so a wrong case index shows up.
  r.cases = {case_result(1, 1.0), case_result(2, 2.0), case_result(3, 4.0)};
  // Maps node id to position; ids 30, 10, 20 sort to 10, 20, 30, which are positions 1, 2, 0.
  r.node_positions = {{30, 0}, {10, 1}, {20, 2}};
  return r;
}

std::vector<std::string> labels(const ResuTable& t) {
  std::vector<std::string> out;
  for (const auto& row : t.rows) out.push_back(row.label);
  return out;
}

// Returns the message of an OutputError thrown by build, or "no error" if it returns normally; any
// other exception type propagates out of the test.
template <typename F>
std::string error_text(F&& build) {
  try {
    build();
  } catch (const OutputError& e) {
    return e.what();
  }
  return "no error";
}

const std::vector<double> kDofs6{0, 1, 2, 3, 4, 5};

TEST(ResuTables, NodeFamiliesReadTheirVectorByPositionInAscendingIdOrder) {
  const StaticResults r = three_cases();
  const ResuTable depla = resu_depla(r, 1);
  EXPECT_EQ(depla.keyword, ResuKeyword::Depla);
  EXPECT_EQ(depla.case_index, 1u);
  EXPECT_EQ(depla.columns, (std::vector<std::string>{"dx", "dy", "dz", "rx", "ry", "rz"}));
  EXPECT_EQ(labels(depla), (std::vector<std::string>{"node 10", "node 20", "node 30"}));
  // node 10 sits at position 1: entries 6..11 of case 1.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(depla.rows[0].values[k], r.cases[1].u_full[6 + k]);
    // Row 2 is node 30 at position 0, so it reads entries 0 to 5.
    EXPECT_EQ(depla.rows[2].values[k], r.cases[1].u_full[k]);
  }

  const ResuTable press = resu_press(r, 2);
  EXPECT_EQ(press.keyword, ResuKeyword::Press);
  EXPECT_EQ(labels(press), labels(depla));
  // Row 1 is node 20 at position 2, entries 12 to 17 of the reactions of case 2.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(press.rows[1].values[k], r.cases[2].reactions[12 + k]);
}

TEST(ResuTables, EntriesMissingFromAShortVectorReadAsZero) {
  StaticResults r = three_cases();
  r.cases[0].u_full.resize(15);  // node 20 at position 2 loses rx, ry, rz
  // Position 2 spans entries 12 to 17, of which only 12 to 14 survive, giving 13/1000, 14/1000 and
  // 15/1000 at seed 1, with the rest filled as zero.
  const ResuTable t = resu_depla(r, 0);
  EXPECT_EQ(t.rows[1].label, "node 20");
  EXPECT_EQ(t.rows[1].values, (std::vector<double>{0.013, 0.014, 0.015, 0.0, 0.0, 0.0}));
}

TEST(ResuTables, ContrShowsTensionPositiveInternalForcesAtEitherEnd) {
  const StaticResults r = three_cases();
  const ResuTable origin = resu_contr(r, 0, BarEnd::Origin);
  const ResuTable extremity = resu_contr(r, 0, BarEnd::Extremity);
  EXPECT_EQ(origin.keyword, ResuKeyword::Contr);
  EXPECT_EQ(origin.columns, (std::vector<std::string>{"N", "Ty", "Tz", "Mx", "My", "Mz"}));
  EXPECT_EQ(labels(origin), (std::vector<std::string>{"bar 3", "bar 7"}));
  // At the origin the stored forces are negated: bar 3 stores 301 to 306 there, which show as -301
  // to -306.
  EXPECT_EQ(origin.rows[0].values, (std::vector<double>{-301, -302, -303, -304, -305, -306}));
  // At the extremity the stored entries 6 to 11 show unchanged, so bar 7 gives 707 to 712.
  EXPECT_EQ(extremity.rows[1].values, (std::vector<double>{707, 708, 709, 710, 711, 712}));
}

TEST(ResuTables, BarInPureTensionShowsPositiveNAtBothEnds) {
  StaticResults r = three_cases();
  BarForces& bar = r.cases[0].bar_forces[0];
  bar.f_local = {};
  bar.f_local[0] = -25.0;  // the origin node pulls the bar backwards
  bar.f_local[6] = 25.0;
  for (BarEnd end : {BarEnd::Origin, BarEnd::Extremity}) {
    // bar_forces[0] is bar 7, but it is row 1 because bars are listed as 3, 7; negating -25 at the
    // origin and keeping +25 at the extremity both give N = 25.
    EXPECT_EQ(resu_contr(r, 0, end).rows[1].values[0], 25.0);
    EXPECT_EQ(lister_bars(r, 0, ResuKeyword::Contr, end, {7}).rows[0].values[0], 25.0);
  }
}

TEST(ResuTables, RepeatedBarRecordReadsItsFirstRecord) {
  StaticResults r = three_cases();
  BarForces later = r.cases[0].bar_forces[1];
  later.f_local.fill(99.0);
  r.cases[0].bar_forces.push_back(later);  // a second record for bar 3
  const ResuTable t = lister_bars(r, 0, ResuKeyword::Contr, BarEnd::Extremity, {3});
  ASSERT_EQ(t.rows.size(), 1u);
  // 307 is seed 1 · (100·3 + 7), entry 6 of the first bar 3 record, not the 99 of the later one.
  EXPECT_EQ(t.rows[0].values[0], 307.0);
}

TEST(ResuContrg, FibreStressesFromTheEndForcesOfEveryBarInIdOrder) {
  StaticResults r = three_cases();
  r.cases[0].bar_forces.push_back(r.cases[0].bar_forces[1]);  // a second record for bar 3
  r.cases[0].bar_forces.back().f_local.fill(99.0);
  const std::vector<ContrgFibre> fibres{{"top", 0.5, 2.0}, {"side", -1.0, 0.0}};
  // Each section's three entries divide N, My and Mz in that order; bar 7's zeros show that a zero
  // divisor drops its term instead of dividing by it.
  const std::map<std::int64_t, ContrgSection> sections{{3, {2.0, 4.0, 8.0}}, {7, {0.0, 0.0, 5.0}}};
  const ResuTable origin = resu_contrg(r, fibres, sections, 0, BarEnd::Origin);
  EXPECT_EQ(origin.keyword, ResuKeyword::Contrg);
  EXPECT_EQ(origin.columns, (std::vector<std::string>{"top", "side"}));
  EXPECT_EQ(labels(origin), (std::vector<std::string>{"bar 3", "bar 3", "bar 7"}));
  // Bar 3 at the origin, first record: N = -301, My = -305, Mz = -306.
  EXPECT_EQ(origin.rows[0].values, (std::vector<double>{-301.0 / 2.0 + 2.0 * -305.0 / 4.0 - 0.5 * -306.0 / 8.0,
                                                       -301.0 / 2.0 - -1.0 * -306.0 / 8.0}));
  // The second bar 3 record still gets a row of its own, but its values repeat the first record's,
  // not the 99-filled copy.
  EXPECT_EQ(origin.rows[0], origin.rows[1]);
  // Bar 7 at the extremity: N = 707, Mz = 712; zero Sx and Iy drop their terms.
  const ResuTable extremity = resu_contrg(r, fibres, sections, 0, BarEnd::Extremity);
  EXPECT_EQ(extremity.rows[2].values, (std::vector<double>{-(0.5 * 712.0) / 5.0, 712.0 / 5.0}));
}

TEST(ResuContrg, CaseRangeComesBeforeTheFirstBarWithoutProperties) {
  const StaticResults r = three_cases();
  const std::map<std::int64_t, ContrgSection> only_seven{{7, {1.0, 1.0, 1.0}}};
  // Empty fibres and sections would fail too, but the case index is checked first.
  EXPECT_EQ(error_text([&] { resu_contrg(r, {}, {}, 3, BarEnd::Origin); }),
            "RESU: load case 3 out of range (have 3 case(s))");
  // Bar 3 comes first in id order and has no section, so it is the one named even though bar 7 is
  // known.
  EXPECT_EQ(error_text([&] { resu_contrg(r, {}, only_seven, 0, BarEnd::Origin); }), "RESU: unknown bar 3");
}

TEST(GeneralizedStress, WeightedSumLeftToRightThenTheConstant) {
  const std::array<double, 6> forces{1e16, 1.0, -1e16, 0.0, 0.0, 3.0};
  // 1e16 + 1 rounds back to 1e16 in double, so the left-to-right sum is 0 + 6 (2·3) and then the
  // constant 0.5 is added, giving 6.5; another order would give a different result.
  EXPECT_EQ(generalized_stress({1, 1, 1, 0, 0, 2}, 0.5, forces), ((1e16 + 1.0) - 1e16 + 6.0) + 0.5);
  // With no weights only the constant remains.
  EXPECT_EQ(generalized_stress({}, -2.0, forces), -2.0);
}

TEST(ListerNodes, SelectsSortsAndDeduplicates) {
  const StaticResults r = three_cases();
  // 30 appears twice but gives one row, and the rows come out in ascending order: 10, then 30.
  const ResuTable t = lister_nodes(r, 0, ResuKeyword::Depla, {30, 10, 30});
  EXPECT_EQ(labels(t), (std::vector<std::string>{"node 10", "node 30"}));
  EXPECT_EQ(t.rows, (std::vector<ResuRow>{resu_depla(r, 0).rows[0], resu_depla(r, 0).rows[2]}));

  const ResuTable press = lister_nodes(r, 2, ResuKeyword::Press, {20});
  EXPECT_EQ(press.keyword, ResuKeyword::Press);
  EXPECT_EQ(press.rows, (std::vector<ResuRow>{resu_press(r, 2).rows[1]}));

  const ResuTable empty = lister_nodes(r, 1, ResuKeyword::Depla, {});
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.columns.size(), 6u);
  // An empty selection still renders the title line and the column header.
  EXPECT_EQ(empty.render(),
            "# RESU DEPLA (case 1)\n      entity              dx              dy              dz"
            "              rx              ry              rz\n");
}

TEST(ListerBars, SelectsSortsAndDeduplicates) {
  const StaticResults r = three_cases();
  const ResuTable t = lister_bars(r, 1, ResuKeyword::Contr, BarEnd::Origin, {7, 3, 7});
  EXPECT_EQ(t.rows, resu_contr(r, 1, BarEnd::Origin).rows);
  EXPECT_EQ(t.keyword, ResuKeyword::Contr);
  EXPECT_TRUE(lister_bars(r, 1, ResuKeyword::Contr, BarEnd::Origin, {}).rows.empty());
}

TEST(ResuTables, ErrorsInTheirOrder) {
  const StaticResults r = three_cases();
  const auto O = BarEnd::Origin;
  struct Case {
    const char* what;
    std::function<void()> build;
    const char* text;
  };
  // Each entry holds more than one fault where useful, so its text shows which check runs first:
  // the case index, then the family, then the ids in the order given.
  const Case cases[] = {
      {"depla case", [&] { resu_depla(r, 3); }, "RESU: load case 3 out of range (have 3 case(s))"},
      {"press case", [&] { resu_press(r, 7); }, "RESU: load case 7 out of range (have 3 case(s))"},
      {"contr case", [&] { resu_contr(r, 3, O); }, "RESU: load case 3 out of range (have 3 case(s))"},
      {"lister case before family",
       [&] { lister_nodes(r, 3, ResuKeyword::Contr, {99}); },
       "RESU: load case 3 out of range (have 3 case(s))"},
      {"lister bars case before family",
       [&] { lister_bars(r, 3, ResuKeyword::Depla, O, {99}); },
       "RESU: load case 3 out of range (have 3 case(s))"},
      {"no cases", [&] { resu_depla(StaticResults{}, 0); },
       "RESU: load case 0 out of range (have 0 case(s))"},
      {"node family CONTR", [&] { lister_nodes(r, 0, ResuKeyword::Contr, {99}); },
       "RESU: unknown component/DOF selector 'CONTR is a bar family \u2014 use lister_bars'"},
      {"node family CONTRG", [&] { lister_nodes(r, 0, ResuKeyword::Contrg, {}); },
       "RESU: unknown component/DOF selector 'CONTRG is a bar family \u2014 use lister_bars'"},
      {"bar family DEPLA", [&] { lister_bars(r, 0, ResuKeyword::Depla, O, {99}); },
       "RESU: unknown component/DOF selector 'DEPLA is not a per-bar end-force family \u2014 "
       "use lister_nodes / resu_contrg'"},
      {"bar family PRESS", [&] { lister_bars(r, 0, ResuKeyword::Press, O, {}); },
       "RESU: unknown component/DOF selector 'PRESS is not a per-bar end-force family \u2014 "
       "use lister_nodes / resu_contrg'"},
      {"bar family CONTRG", [&] { lister_bars(r, 0, ResuKeyword::Contrg, O, {}); },
       "RESU: unknown component/DOF selector 'CONTRG is not a per-bar end-force family \u2014 "
       "use lister_nodes / resu_contrg'"},
      {"unknown node after known", [&] { lister_nodes(r, 0, ResuKeyword::Depla, {20, 99}); },
       "RESU: unknown node 99"},
      {"first unknown node in given order",
       [&] { lister_nodes(r, 0, ResuKeyword::Press, {99, -4}); }, "RESU: unknown node 99"},
      {"unknown bar", [&] { lister_bars(r, 0, ResuKeyword::Contr, O, {3, -8, 5}); },
       "RESU: unknown bar -8"},
  };
  // Streaming c.what names the failing entry in the test output.
  for (const auto& c : cases) EXPECT_EQ(error_text(c.build), c.text) << c.what;
}

TEST(ResuTables, ErrorKindsMatchTheirMessages) {
  const StaticResults r = three_cases();
  const auto kind_of = [](auto&& build) {
    try {
      build();
    } catch (const OutputError& e) {
      return e.kind();
    }
    ADD_FAILURE() << "no error";
    // This value is only returned to satisfy the lambda's return type after the failure has been
    // recorded.
    return OutputError::Kind::RefusedCitation;
  };
  EXPECT_EQ(kind_of([&] { lister_nodes(r, 0, ResuKeyword::Depla, {5}); }),
            OutputError::Kind::UnknownNode);
  EXPECT_EQ(kind_of([&] { lister_bars(r, 0, ResuKeyword::Contr, BarEnd::Origin, {5}); }),
            OutputError::Kind::UnknownBar);
  EXPECT_EQ(kind_of([&] { resu_depla(r, 9); }), OutputError::Kind::CaseOutOfRange);
  EXPECT_EQ(kind_of([&] { lister_bars(r, 0, ResuKeyword::Press, BarEnd::Origin, {}); }),
            OutputError::Kind::UnknownSelector);
}

TEST(ResuRender, ByteExactLayouts) {
  // The entity column is 12 characters wide and each value column 16, both right-aligned; a value
  // has at least one decimal, as in 0.0.
  const std::string header =
      "      entity              dx              dy              dz              rx"
      "              ry              rz\n";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    ResuTable table;
    std::string text;
  };
  const std::vector<std::string> dofs{"dx", "dy", "dz", "rx", "ry", "rz"};
  // A label or value wider than its column is printed in full, after one space; NaN and infinities
  // print as NaN, +inf and -inf.
  const Case cases[] = {
      {"one node",
       {ResuKeyword::Depla, 0, dofs, {{"node 1", {0.001, 0, -0.0025, 0, 0, 0}}}},
       "# RESU DEPLA (case 0)\n" + header +
           "      node 1           0.001             0.0         -0.0025             0.0"
           "             0.0             0.0\n"},
      {"wide label and wide value set off by one space",
       {ResuKeyword::Press, 4, dofs, {{"node 123456789", {-1.2345678e12, 1, 2, 3, 4, 5}}}},
       "# RESU PRESS (case 4)\n" + header +
           " node 123456789 -1234567800000.0             1.0             2.0             3.0"
           "             4.0             5.0\n"},
      {"special values right-aligned",
       {ResuKeyword::Contr, 2, {"N", "Ty", "Tz"}, {{"bar 9", {nan, inf, -inf}}}},
       "# RESU CONTR (case 2)\n      entity               N              Ty              Tz\n"
       "       bar 9             NaN            +inf            -inf\n"},
      {"no rows ends with the header",
       {ResuKeyword::Contrg, 1, {"s1"}, {}},
       "# RESU CONTRG (case 1)\n      entity              s1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.table.render(), c.text) << c.what;
}

TEST(ResuRender, BuiltTableRendersRowsInIdOrder) {
  StaticResults r;
  CaseResult c;
  c.u_full = {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  c.reactions.assign(12, 0.0);
  r.cases = {c};
  r.node_positions = {{12, 0}, {-3, 1}};
  // Id -3 sorts before 12 and sits at position 1, so its dx is entry 6, which is 2.
  EXPECT_EQ(resu_depla(r, 0).render(),
            "# RESU DEPLA (case 0)\n"
            "      entity              dx              dy              dz              rx"
            "              ry              rz\n"
            "     node -3             2.0             0.0             0.0             0.0"
            "             0.0             0.0\n"
            "     node 12             1.0             0.0             0.0             0.0"
            "             0.0             0.0\n");
}

TEST(OrderedIds, AscendingSignedOrder) {
  EXPECT_EQ(ordered_node_ids({{5, 0}, {-2, 1}, {40, 2}, {0, 3}}),
            (std::vector<std::int64_t>{-2, 0, 5, 40}));
  // The bars are stored as 7 then 3 but come back ascending.
  EXPECT_EQ(ordered_bar_ids(case_result(1, 1.0)), (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(keyword_name(ResuKeyword::Contrg), "CONTRG");
}

}  // namespace
