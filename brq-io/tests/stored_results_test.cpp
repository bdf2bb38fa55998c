// Stored static results: the document's text, reading it back, and filling it from a model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "brq_analysis/results/static_results.hpp"
#include "brq_io/stored_results.hpp"
#include "brq_model/model.hpp"
#include "io_failure.hpp"

namespace {

using brq_io::StoredResults;

// One node, one bar, one case: the document of the format's worked example.
StoredResults one_of_each() {
  // The provenance pair is generator then note. kExample must match this document byte for byte,
  // so any value changed here means editing the expected text as well.
  StoredResults doc = StoredResults::create({"brasquel", ""});
  brq_io::CaseRecord& c = doc.cases.emplace_back();
  c.case_id = 1;
  // Displacement and reaction records carry six values each, and a bar force record carries six at
  // the origin and six at the extremity. The "expected an array of 6 values" read errors below
  // enforce this count.
  c.displacements.push_back({1, {0.0, 0.0, 0.0, 0.0, 0.0, -0.0012}});
  c.reactions.push_back({1, {0.0, 0.0, 10.0, 0.0, -25.0, 0.0}});
  c.bar_forces.push_back({1, {0.0, 0.0, 10.0, 0.0, -25.0, 0.0}, {0.0, 0.0, 10.0, 0.0, 0.0, 0.0}});
  return doc;
}

// Expected writer output. It uses two-space indentation, one array element per line, and reals
// that always show a fraction or exponent (0.0, -25.0). Keys come in the order schema_version,
// provenance, sign_convention, cases. The line and column numbers in
// BadTextsGiveTheirMessageAndPosition count within this text, so adding or removing a line here
// shifts them.
constexpr const char* kExample = R"({
  "schema_version": 1,
  "provenance": {
    "generator": "brasquel",
    "note": ""
  },
  "sign_convention": "N tension-positive (internal FE); legacy RESU/LISTER output flips N to compression-positive",
  "cases": [
    {
      "case_id": 1,
      "displacements": [
        {
          "node": 1,
          "values": [
            0.0,
            0.0,
            0.0,
            0.0,
            0.0,
            -0.0012
          ]
        }
      ],
      "reactions": [
        {
          "node": 1,
          "values": [
            0.0,
            0.0,
            10.0,
            0.0,
            -25.0,
            0.0
          ]
        }
      ],
      "bar_forces": [
        {
          "bar": 1,
          "origin": [
            0.0,
            0.0,
            10.0,
            0.0,
            -25.0,
            0.0
          ],
          "extremity": [
            0.0,
            0.0,
            10.0,
            0.0,
            0.0,
            0.0
          ]
        }
      ]
    }
  ]
})";

TEST(StoredResultsText, WorkedExampleLineForLine) {
  const std::string text = brq_io::results_to_json(one_of_each());
  EXPECT_EQ(text, kExample);
  // The text has 60 lines and no newline after the closing brace, so it holds exactly 59 newline
  // characters.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 59);  // 60 lines, none after the last brace
  EXPECT_EQ(brq_io::results_from_json(text), one_of_each());
}

TEST(StoredResultsText, EmptyListsAndNumberForms) {
  StoredResults doc = StoredResults::create({"g \"q\"\n", "\x01 é"});
  const std::string empty = brq_io::results_to_json(doc);
  // The last 16 characters are "\n" (1), "  \"cases\": []" (13) and "\n}" (2). An empty case list
  // is written inline as [] rather than spread over lines.
  EXPECT_EQ(empty.substr(empty.size() - 16), "\n  \"cases\": []\n}");
  brq_io::CaseRecord& c = doc.cases.emplace_back();
  c.case_id = -3;
  // These values probe the switch between number forms. 1e-5 is written as 0.00001 but 1e-6 as
  // 1e-6, and 1e15 is written in full digits with .0 but 1e16 as 1e+16. -0.0 keeps its sign, and
  // 5e-324 is last in the array, so a newline follows it instead of a comma.
  c.displacements.push_back({-9, {1e-5, 1e-6, 1e15, 1e16, -0.0, 5e-324}});
  const std::string text = brq_io::results_to_json(doc);
  // Each fragment is searched for anywhere in the text. Its trailing comma or newline pins where
  // in its array the element sits.
  for (const char* form : {"\"generator\": \"g \\\"q\\\"\\n\"", "\"note\": \"\\u0001 é\"", "\"case_id\": -3",
                           "\"node\": -9", "0.00001,", "1e-6,", "1000000000000000.0,", "1e+16,", "-0.0,", "5e-324\n",
                           "\"reactions\": [],", "\"bar_forces\": []"}) {
    EXPECT_NE(text.find(form), std::string::npos) << form;
  }
}

TEST(StoredResultsText, RoundTripIsByteIdentical) {
  StoredResults doc = one_of_each();
  // A tab and a four-byte UTF-8 character in the note must survive the round trip unchanged.
  doc.provenance.note = "tab\there \xf0\x9f\x98\x80";
  const double d = std::numeric_limits<double>::denorm_min();
  // The values are negative zero, the smallest subnormal, the smallest normal, the largest finite
  // double, 0.1 + 0.2 (which differs from 0.3), and 1e16 at the boundary of the exponent form.
  doc.cases[0].displacements[0].values = {-0.0, d, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1 + 0.2, 1e16};
  doc.cases.push_back(doc.cases[0]);
  // The minimum int64 is the one negative id whose magnitude has no positive int64, so it tests
  // the integer path at its edge.
  doc.cases[1].case_id = std::numeric_limits<std::int64_t>::min();
  const std::string once = brq_io::results_to_json(doc);
  const StoredResults back = brq_io::results_from_json(once);
  EXPECT_EQ(back, doc);
  // -0.0 and 0.0 compare equal, so the document equality above cannot tell them apart. The sign
  // bit is therefore checked directly.
  EXPECT_TRUE(std::signbit(back.cases[0].displacements[0].values[0]));
  // Writing the read-back document reproduces the same bytes, so a read then write cycle is
  // stable.
  EXPECT_EQ(brq_io::results_to_json(back), once);
}

TEST(StoredResultsText, NonFiniteValuesAreRefusedBeforeWriting) {
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    StoredResults doc = one_of_each();
    doc.cases.push_back(doc.cases[0]);
    // The bad value is placed in the second case, id 7. The message shows that the error names the
    // case holding the value, not the first case.
    doc.cases[1].case_id = 7;
    doc.cases[1].bar_forces[0].extremity[4] = bad;
    EXPECT_EQ(io_failure([&] { (void)brq_io::results_to_json(doc); }),
              "model error: stored results contain a non-finite value (NaN/Inf) in case 7 \u2014 JSON cannot carry it losslessly");
    doc.cases[1].bar_forces[0].extremity[4] = 0.0;
    // Non-finite reactions are refused too; here only the presence of a failure is checked, not
    // its wording.
    doc.cases[1].reactions[0].values[0] = bad;
    EXPECT_NE(io_failure([&] { (void)brq_io::results_to_json(doc); }), "no error");
  }
}

// The example text with `count` lines from `line` (1-based) replaced by one line.
std::string example_with(int line, const std::string& replacement, int count = 1) {
  std::string text = kExample;
  std::size_t start = 0;
  // Skips line - 1 newlines, so start lands on the first character of the requested line.
  for (int k = 1; k < line; ++k) start = text.find('\n', start) + 1;
  std::size_t end = start;
  // The first search starts at start and each later one starts one past the previous newline. end
  // stops on the newline closing the last replaced line, and that newline is kept. For example,
  // example_with(19, "            0.0", 2) replaces the lines "0.0," and "-0.0012" with one "0.0",
  // leaving five displacement values.
  for (int k = 0; k < count; ++k) end = text.find('\n', end + (k > 0 ? 1 : 0));
  return text.replace(start, end - start, replacement);
}

TEST(StoredResultsRead, BadTextsGiveTheirMessageAndPosition) {
  const std::string top = R"(  "schema_version": 1,)";
  // Positions point at the offending token. Examples are the second "node" key (column 22), the
  // extra array element, the null, the 1.0, and the 129th-level bracket (column 159). A missing
  // field is reported at the object's closing brace, and a count that is too short at the values
  // field's line. Provenance and the whole record may also be arrays: [version, provenance,
  // convention, cases].
  struct Case { std::string text; std::string message; } cases[] = {
      {R"({"schema_version": 1, "provenance": {"generator": "", "note": ""}})", "JSON error: missing field `cases` at line 1, column 66"},
      {R"({"provenance": ["", ""]})", "JSON error: missing field `schema_version` at line 1, column 24"},
      {R"({"schema_version": 1, "cases": []})", "JSON error: missing field `provenance` at line 1, column 34"},
      {R"({"schema_version": 1, "provenance": {"note": ""}, "cases": []})", "JSON error: missing field `generator` at line 1, column 48"},
      {example_with(13, R"(          "node": 1, "node": 2,)"), "JSON error: duplicate field `node` at line 13, column 22"},
      {example_with(19, "            0.0", 2), "JSON error: field `values`: expected an array of 6 values, found 5 at line 14, column 21"},
      {example_with(20, "            -0.0012, 1.0"), "JSON error: field `values`: expected an array of 6 values, found more at line 20, column 22"},
      {example_with(20, "            null"), "JSON error: field `values`: expected a number, found null at line 20, column 13"},
      {example_with(10, R"(      "case_id": 1.0,)"), "JSON error: field `case_id`: expected an integer, found the number 1.0 at line 10, column 18"},
      {example_with(13, R"(          "node": 9223372036854775808,)"),
       "JSON error: field `node`: expected an integer within the signed 64-bit range, found the number 9223372036854775808 at line 13, column 19"},
      {std::string(kExample) + "\n}", "JSON error: unexpected text after the document at line 61, column 1"},
      {R"([1, ["g", "n"], "s"])", "JSON error: invalid length 3, expected an array of 4 values for record `StoredResults` at line 1, column 1"},
      {R"([1, ["g", "n"], "s", [], 5])", "JSON error: invalid length, expected an array of 4 values for record `StoredResults`, found more at line 1, column 26"},
      {example_with(2, R"(  "schema_version": 2,)"), "model error: results schema version 2 is newer than supported 1"},
      // The version gate runs only on a text that reads to the end.
      {R"({"schema_version": 7, "provenance": ["g", "n"], "cases": [],})", "JSON error: expected a key, found `}` at line 1, column 61"},
      {example_with(2, R"(  "schema_version": 4294967296,)"),
       "JSON error: field `schema_version`: expected an integer from 0 to 2^32 - 1, found the number 4294967296 at line 2, column 21"},
      // The root object is the first level: the 128th bracket of "deep" is the 129th level.
      {example_with(2, top + std::string(R"( "deep": )") + std::string(127, '[') + std::string(127, ']') + ","),
       "no error"},
      {example_with(2, top + std::string(R"( "deep": )") + std::string(128, '[') + std::string(128, ']') + ","),
       "JSON error: nesting deeper than 128 levels at line 2, column 159"},
      {example_with(2, top + std::string(R"( "skipped": {"a": [1, {"b": null}], "cases": 3},)")), "no error"},
      {R"([0, ["g", "n"], "s", []])", "no error"},
  };
  for (const auto& c : cases) {
    // The substring keeps the failure output short for the long nesting texts.
    EXPECT_EQ(io_failure([&] { (void)brq_io::results_from_json(c.text); }), c.message) << c.text.substr(0, 200);
  }
}

TEST(StoredResultsRead, VersionsAndConventionAreWrittenBackAsRead) {
  const StoredResults v0 = brq_io::results_from_json(example_with(2, R"(  "schema_version": 0,)"));
  // Version 0 is accepted as older than the supported 1. It is kept as read and written back
  // unchanged rather than raised to the current version.
  EXPECT_EQ(v0.schema_version, 0u);
  EXPECT_EQ(brq_io::results_to_json(v0), example_with(2, R"(  "schema_version": 0,)"));

  // This text has no sign_convention and gives its keys in another order, with provenance in array
  // form. The reader still fills the default convention.
  const StoredResults absent = brq_io::results_from_json(R"({"cases": [], "provenance": ["g", "n"], "schema_version": 1})");
  EXPECT_EQ(absent.sign_convention, brq_io::kBarForceSignConvention);
  const StoredResults custom = brq_io::results_from_json(example_with(7, R"(  "sign_convention": "mine",)"));
  EXPECT_EQ(custom.sign_convention, "mine");
  EXPECT_EQ(brq_io::results_to_json(custom), example_with(7, R"(  "sign_convention": "mine",)"));

  // Members of other keys are dropped on writing again.
  const StoredResults extra = brq_io::results_from_json(example_with(10, R"(      "case_id": 1, "x": {"y": [true]},)"));
  // The unknown "x" member is skipped on reading, so writing again gives the plain example text.
  EXPECT_EQ(brq_io::results_to_json(extra), kExample);
}

TEST(StoredResultsLookup, FirstCaseWithTheIdOnly) {
  StoredResults doc = one_of_each();
  doc.cases.push_back(doc.cases[0]);
  doc.cases[1].displacements.push_back({2, {1, 2, 3, 4, 5, 6}});
  doc.cases.push_back(doc.cases[1]);
  doc.cases[2].case_id = 5;
  // node_disp takes the case id, the node and the component index. Case 1, node 1, component 5 is
  // the -0.0012 of the example.
  EXPECT_EQ(doc.node_disp(1, 1, 5), -0.0012);
  EXPECT_EQ(doc.node_disp(1, 2, 0), std::nullopt);  // the second case with id 1 has it, the first not
  // Case 5 is a copy of the second case, so node 2 carries 1 to 6, and component 2 is 3.
  EXPECT_EQ(doc.node_disp(5, 2, 2), 3.0);
  EXPECT_EQ(doc.node_disp(4, 1, 0), std::nullopt);
  // Component 6 is past the six values, so the lookup gives no value rather than failing.
  EXPECT_EQ(doc.node_disp(1, 1, 6), std::nullopt);
}

// ---- filling from a model ------------------------------------------------------------------------

brq_model::Model two_node_model() {
  brq_model::Model model;
  // Nodes are 4 apart along x, matching the length 4.0 in solved_case. Bar 3 runs from node 10 to
  // node 20.
  model.nodes = {{10, {0, 0, 0}}, {20, {4, 0, 0}}};
  brq_model::Bar bar;
  bar.id = 3;
  bar.n1 = 10;
  bar.n2 = 20;
  model.bars = {bar};
  return model;
}

brq_analysis::CaseResult solved_case(std::int64_t id) {
  brq_analysis::CaseResult c;
  c.case_id = id;
  // Twelve entries make six per node for the two nodes, in model node order. For id 4, u_full[6] =
  // 0.5 * 6 + 4 = 7 is node 20's first displacement, and reactions[11] = -11 is node 20's sixth
  // reaction.
  for (int k = 0; k < 12; ++k) {
    c.u_full.push_back(0.5 * k + id);
    c.reactions.push_back(-1.0 * k);
  }
  brq_analysis::BarForces f;
  f.bar = 3;
  f.length = 4.0;
  // The first six entries are the origin end forces and the last six the extremity end forces.
  // Entry 0 = 1 becomes the stored origin N of -1 checked below.
  f.f_local = {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, 3, 2};
  f.span_load[2] = {0.5, 0.0, 0.0};
  c.bar_forces.push_back(f);
  return c;
}

TEST(StoredResultsFill, ModelOrderAndEndForces) {
  const brq_model::Model model = two_node_model();
  // Cases are given as id 4 then id 2. The document keeps that order rather than sorting by id, as
  // doc.cases[1] shows.
  const auto results = brq_analysis::StaticResults::from_snapshots(model, {solved_case(4), solved_case(2)});
  const StoredResults doc = brq_io::stored_results_of(model, results, {"gen", "note"});
  EXPECT_EQ(doc.provenance, (brq_io::Provenance{"gen", "note"}));
  ASSERT_EQ(doc.cases.size(), 2u);
  EXPECT_EQ(doc.cases[1].case_id, 2);
  const brq_io::CaseRecord& c = doc.cases[0];
  ASSERT_EQ(c.displacements.size(), 2u);
  EXPECT_EQ(c.displacements[1].node, 20);
  EXPECT_EQ(c.displacements[1].values[0], 7.0);  // 0.5 * 6 + 4
  EXPECT_EQ(c.reactions[1].values[5], -11.0);
  ASSERT_EQ(c.bar_forces.size(), 1u);
  const brq_analysis::BarForces& f = results.cases[0].bar_forces[0];
  for (std::size_t k = 0; k < 6; ++k) {
    // Stored ends are the force_at values at the relative positions 0 and 1 along the bar.
    EXPECT_EQ(c.bar_forces[0].origin[k], f.force_at(k, 0.0)) << k;
    EXPECT_EQ(c.bar_forces[0].extremity[k], f.force_at(k, 1.0)) << k;
  }
  EXPECT_EQ(c.bar_forces[0].origin[0], -1.0);  // N tension-positive: minus the origin end force
}

TEST(StoredResultsFill, ResultsOfAnotherModelAreRefused) {
  brq_model::Model model = two_node_model();
  const auto results = brq_analysis::StaticResults::from_snapshots(model, {solved_case(4)});

  brq_model::Model more_nodes = model;
  // The model gains both node 30 and bar 9. The error names the node, so the missing node result
  // is reported before the missing bar forces.
  more_nodes.nodes.push_back({30, {8, 0, 0}});
  more_nodes.bars.push_back(more_nodes.bars[0]);
  more_nodes.bars[1].id = 9;
  EXPECT_EQ(io_failure([&] { (void)brq_io::stored_results_of(more_nodes, results, {}); }),
            "model error: results do not match the model: case 4 has no result for node 30");

  brq_model::Model more_bars = model;
  more_bars.bars.push_back(more_bars.bars[0]);
  more_bars.bars[1].id = 9;
  EXPECT_EQ(io_failure([&] { (void)brq_io::stored_results_of(more_bars, results, {}); }),
            "model error: results do not match the model: case 4 has no forces for bar 9");

  // Fewer model nodes and bars than the results hold, and results without cases, still write.
  const brq_model::Model empty;
  // Records follow the model's nodes and bars, not the results. An empty model keeps each case but
  // gives it empty lists.
  const StoredResults none = brq_io::stored_results_of(empty, results, {});
  ASSERT_EQ(none.cases.size(), 1u);
  EXPECT_TRUE(none.cases[0].displacements.empty() && none.cases[0].reactions.empty() && none.cases[0].bar_forces.empty());
  const auto no_cases = brq_analysis::StaticResults::from_snapshots(model, {});
  EXPECT_TRUE(brq_io::stored_results_of(model, no_cases, {}).cases.empty());
}

}  // namespace
