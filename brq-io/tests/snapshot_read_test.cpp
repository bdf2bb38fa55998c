// Reading staging snapshots: the record rules with their positions, the array forms and defaults,
// then the snapshot's own tests in their fixed order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "brq_io/snapshot.hpp"
#include "io_failure.hpp"
#include "snapshot_fixtures.hpp"

namespace {

using namespace snapshot_fixtures;
using brq_io::PhasingSnapshotDto;

// The text with the first `from` replaced by `to`.
std::string edit(std::string text, std::string_view from, std::string_view to) {
  // Only the first occurrence is replaced. The edits rely on that where a snippet such as
  // "\"bar\": 2," could appear more than once.
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    // A missing `from` is recorded as a non-fatal failure and the text comes back unedited. The
    // case then goes on against the unspoilt document and fails on its expected message too.
    ADD_FAILURE() << "not in the text: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

std::string read_failure(const std::string& text) {
  // The cases below expect the text "no error" for a read that succeeds, and the reader's message
  // otherwise. The parsed result is thrown away.
  return io_failure([&] { (void)brq_io::snapshot_from_json(text); });
}

// The reader's message without its " at line L, column C" tail, which must be there.
std::string unpositioned(const std::string& message) {
  const std::size_t at = message.find(" at line ");
  if (at == std::string::npos) return message;
  EXPECT_NE(message.find(", column ", at), std::string::npos) << message;
  return message.substr(0, at);
}

// The rich state is written once with the same provenance the minimal text uses. The defaulting
// tests below spoil this text rather than the minimal one.
const std::string kRichText = brq_io::snapshot_to_json(rich_state(), {"brq-py 1.2.1", "S1"});

// Each case is checked on the reader's message with its position cut off, and only as a prefix as
// long as the expected text. So "JSON error: " accepts any JSON error, and "JSON error: field
// `hinges`" accepts any message that starts with it. A case that reads without fault passes
// through unpositioned unchanged as "no error".
TEST(SnapshotRead, RecordRulesAtTheRoot) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // without the position
  };
  // Shared by two cases. With only `etats` gone the reader names it; once `acc` is renamed as
  // well, `acx` is skipped as unknown and the reader names `acc` rather than `etats`.
  const std::string without_etats = edit(kMinimalText, "  \"etats\": [],\n", "");
  const Case cases[] = {
      {"unknown member skipped", edit(kMinimalText, "{\n", "{\n  \"comment\": {\"any\": [1, null, \"x\"]},\n"),
       "no error"},
      {"label twice", edit(kMinimalText, "\"label\": \"S1\",", "\"label\": \"S1\",\n  \"label\": \"S2\","),
       "JSON error: duplicate field `label`"},
      {"etats absent", without_etats, "JSON error: missing field `etats`"},
      {"first absent named", edit(without_etats, "  \"acc\": {", "  \"acx\": {"), "JSON error: missing field `acc`"},
      {"hinges absent", edit(kMinimalText, "  \"hinges\": [],\n", ""), "no error"},
      {"hinges null", edit(kMinimalText, "\"hinges\": []", "\"hinges\": null"), "JSON error: field `hinges`"},
      {"final line feed", kMinimalText + "\n \t\r\n", "no error"},
      {"trailing character", kMinimalText + "\n}", "JSON error: "},
      {"bar_t0 entry as array", edit(kMinimalText, "{\n      \"bar\": 2,\n      \"t0\": 14.5\n    }", "[2, 14.5]"),
       "no error"},
      {"bar_t0 entry too short", edit(kMinimalText, "{\n      \"bar\": 2,\n      \"t0\": 14.5\n    }", "[2]"),
       "JSON error: invalid length 1, expected an array of 2 values for record `BarClockDto`"},
      {"bar_t0 entry too long", edit(kMinimalText, "{\n      \"bar\": 2,\n      \"t0\": 14.5\n    }", "[2, 14.5, 3]"),
       "JSON error: invalid length, expected an array of 2 values for record `BarClockDto`, found more"},
      {"bar id with a fraction", edit(kMinimalText, "\"bar\": 2,", "\"bar\": 2.0,"), "JSON error: field `bar`"},
      {"quoted bar id", edit(kMinimalText, "\"bar\": 2,", "\"bar\": \"2\","), "JSON error: field `bar`"},
      {"schema version negative", edit(kMinimalText, "\"schema_version\": 2", "\"schema_version\": -1"),
       "JSON error: field `schema_version`"},
      {"fingerprint beyond 64 bits",
       edit(kMinimalText, "\"model_fingerprint\": 42", "\"model_fingerprint\": 18446744073709551616"),
       "JSON error: field `model_fingerprint`"},
      {"date beyond the float range", edit(kMinimalText, "\"date\": 28.0", "\"date\": 1e400"),
       "JSON error: field `date`"},
      {"null where none is accepted", edit(kMinimalText, "\"label\": \"S1\"", "\"label\": null"),
       "JSON error: field `label`"},
      {"provenance as array", edit(kMinimalText, "{\n    \"generator\": \"brq-py 1.2.1\",\n    \"note\": \"S1\"\n  }",
                                   "[\"brq-py 1.2.1\", \"S1\"]"),
       "no error"},
      {"provenance without generator", edit(kMinimalText, "    \"generator\": \"brq-py 1.2.1\",\n", ""),
       "JSON error: missing field `generator`"},
  };
  // The full message is read twice: once with its position cut off for the prefix check, and once
  // whole to prove that every failing case carries a position.
  for (const Case& c : cases) {
    EXPECT_EQ(unpositioned(read_failure(c.text)).substr(0, c.message.size()), c.message) << c.what;
    if (c.message != "no error") {
      EXPECT_NE(read_failure(c.text).find(" at line "), std::string::npos) << c.what;
    }
  }
}

// A duplicate is reported at the repeated key on the inserted line. A missing field can only be
// known once the whole record has been read, so its position lies past the record's last member.
TEST(SnapshotRead, MessagesGiveTheLineAndColumnWhereTheReaderStopped) {
  EXPECT_EQ(read_failure(edit(kMinimalText, "\"label\": \"S1\",", "\"label\": \"S1\",\n  \"label\": \"S2\",")),
            "JSON error: duplicate field `label` at line 8, column 3");
  EXPECT_EQ(read_failure(edit(kMinimalText, "  \"etats\": [],\n", "")),
            "JSON error: missing field `etats` at line 64, column 1");
}

TEST(SnapshotRead, ARootArrayOfTheFirstFifteenValuesDefaultsTheRest) {
  // Exactly fifteen values, the fewest the array form takes. The members after them default, and
  // with schema version 2 the ledgers are among them, so the read gets past the record rules and
  // fails on the snapshot test instead.
  const std::string root =
      R"([2, ["g", "n"], "S", 1, 2, 0, 0.5, 12, [-5, 2], [], [[7, 12]], [], [],
          [0, [], [], [], false], [["E", [0, [], [], [], false]], ["E", [0, [], [], [], false]]]])";
  EXPECT_EQ(read_failure(root),
            "model error: snapshot declares schema version 2 but carries no ledger_g ledger (D11) \u2014 the file is "
            "corrupted or hand-mangled");
  const std::string empty_ledger = ", [0, [], [], [], false]";
  // The root's closing bracket is dropped and nine values are added: one empty list, three empty
  // ledgers, a null and four empty lists. Fifteen plus nine gives twenty-four, the most the array
  // form accepts, so this document reads.
  const std::string full =
      root.substr(0, root.size() - 1) + ", []" + empty_ledger + empty_ledger + empty_ledger + ", null, [], [], [], []]";
  const brq_io::SnapshotRead back = brq_io::snapshot_from_json(full);
  // The second array value is the provenance in its own array form, generator then note.
  EXPECT_EQ(back.provenance, (brq_io::Provenance{"g", "n"}));
  EXPECT_EQ(back.snapshot.t0_start, 0.0);
  EXPECT_EQ(back.snapshot.shr_prev, 12.0);  // integer notation reads as the same double
  EXPECT_EQ(back.snapshot.bar_t0, (std::vector<std::pair<ph::Id, double>>{{7, 12.0}}));
  EXPECT_EQ(back.snapshot.etats.size(), 2u);  // repeated labels are kept
  // One value more makes twenty-five. The reader stops on the extra value and says "found more"
  // rather than giving a count. The column lies far along the second line because the whole array
  // sits on two lines.
  EXPECT_EQ(read_failure(full.substr(0, full.size() - 1) + ", []]"),
            "JSON error: invalid length, expected an array of 15 to 24 values for record `PhasingSnapshotDto`, found "
            "more at line 2, column 197");
  // Three values, well under fifteen. The count is given because the array ended before the record
  // was complete.
  EXPECT_EQ(unpositioned(read_failure("[2, [\"g\", \"n\"], \"S\"]")),
            "JSON error: invalid length 3, expected an array of 15 to 24 values for record `PhasingSnapshotDto`");
}

// Members that may be absent take their defaults; the array forms may leave them off the end.
TEST(SnapshotRead, DefaultedMembersOfTheTendonRecords) {
  const std::string losses_tail = R"("fpk": 0.0,
        "bonded": true,
        "pretension": {)";
  // The renamed member is skipped as unknown, so `manual_loss_credit` takes its default 0.0.
  std::string text = edit(kRichText, "\"manual_loss_credit\": 12.5", "\"manual_loss_credit_x\": 12.5");
  // The replacement drops `"bonded": true`, so the strand's bonded flag comes from its default,
  // which the check below expects to be true.
  text = edit(text, losses_tail, "\"fpk\": 0.0,\n          \"pretension\": {");
  text = edit(text, "\"lg1\": 0.4,", "");
  text = edit(text, "\"alpha\": 0.6,", "");
  text = edit(text, "\"origin_offset\": 0.05,", "");
  text = edit(text, ",\n          \"extremity_offset\": 0.0", "");
  text = edit(text, "\"relaxation\": \"class2_low_relaxation\",", "");
  // The law becomes linear in the same document from which `lg1` and `alpha` are removed, so the
  // breakpoint members are absent together with the law that would use them.
  text = edit(text, "\"law\": \"bilineaire\"", "\"law\": \"lineaire\"");
  const brq_io::SnapshotRead back = brq_io::snapshot_from_json(text);
  const ph::LiveTendon& strand = back.snapshot.live_tendons.at(1);
  EXPECT_EQ(strand.manual_loss_credit, 0.0);
  EXPECT_TRUE(strand.losses.bonded);
  // The absent relaxation class reads as an empty optional, not as a default class.
  EXPECT_FALSE(strand.losses.relaxation);
  ASSERT_TRUE(strand.losses.pretension);
  EXPECT_EQ(strand.losses.pretension->origin_offset, 0.0);
  EXPECT_EQ(strand.losses.pretension->extremity_offset, 0.0);
  // `l_bt` was never edited, so it keeps the rich state's 0.9. This shows the removals touched
  // only the members named above.
  EXPECT_EQ(strand.losses.pretension->l_bt, 0.9);

  // A linear law drops a stray lg1; written again it is 0.0.
  const std::string stray = edit(kRichText, "\"law\": \"bilineaire\"", "\"law\": \"lineaire\"");
  // The stray text keeps `lg1` 0.4 and `alpha` 0.6 beside the linear law. The read accepts them
  // and holds only the linear form.
  const brq_io::SnapshotRead linear = brq_io::snapshot_from_json(stray);
  EXPECT_TRUE(std::holds_alternative<brq_model::prestress::BondLaw::Lineaire>(
      linear.snapshot.live_tendons[1].losses.pretension->law.form));
  const std::string again = brq_io::snapshot_to_json(linear.snapshot, linear.provenance);
  // Written again, the linear law puts 0.0 for both breakpoint members. Every other byte is the
  // same as the stray text.
  EXPECT_EQ(again, edit(edit(stray, "\"lg1\": 0.4,", "\"lg1\": 0.0,"), "\"alpha\": 0.6,", "\"alpha\": 0.0,"));

  // Array forms: a tendon without its credit, losses without bonded and pretension, a bond
  // without its last offset; `relaxation` and `from` must be there, null or not.
  const std::string arrays = edit(
      edit(kMinimalText, "\"live_tendons\": []",
           R"("live_tendons": [[1, 0, 0, 0, 10, [0, 0, 0, 0, 0, 0, 0, 0, null, 0, 0], 3],
                           [2, 0, 0, 0, 10, [0, 0, 0, 0, 0, 0, 0, 0, "class3_bars", 0, 0, false,
                                            ["on_bench", "parabol", 0, 0, 0.8, true, 0, false]], 3, 1]])"),
      "\"placements\": []", "\"placements\": [[4, \"abs\", \"rigid_lever\", [0, 0, 0, 0, 0, 0], null]]");
  // The first tendon array has seven values and losses of eleven, ending at the two zeros after
  // the null relaxation. The second has eight values with credit 1, and losses of thirteen with
  // bonded false and a pretension array of eight values, `l_bt` 0.8. The placement has five values
  // with a null last one.
  const brq_io::SnapshotRead read = brq_io::snapshot_from_json(arrays);
  ASSERT_EQ(read.snapshot.live_tendons.size(), 2u);
  // Losses of only eleven values leave bonded at its default true and pretension empty.
  EXPECT_TRUE(read.snapshot.live_tendons[0].losses.bonded);
  EXPECT_FALSE(read.snapshot.live_tendons[0].losses.pretension);
  EXPECT_EQ(read.snapshot.live_tendons[1].manual_loss_credit, 1.0);
  EXPECT_EQ(read.snapshot.live_tendons[1].losses.pretension->l_bt, 0.8);
  EXPECT_FALSE(read.snapshot.placements.at(0).carrier);
  // Dropping the trailing null leaves four values. The fifth member must be written even when
  // null, so the record is refused.
  EXPECT_EQ(unpositioned(read_failure(edit(arrays, ", null]]", "]]"))),
            "JSON error: invalid length 4, expected an array of 5 values for record `PlacementDto`");
  // Removing the null relaxation and the two zeros after it leaves eight values, below the eleven
  // that the losses array needs at least.
  EXPECT_EQ(unpositioned(read_failure(edit(arrays, "0, 0, 0, 0, 0, 0, 0, 0, null, 0, 0]", "0, 0, 0, 0, 0, 0, 0, 0]"))),
            "JSON error: invalid length 8, expected an array of 11 to 13 values for record `TendonLossesDto`");
}

TEST(SnapshotRead, LocalLoadsAreOptionalAndHoldOneKindEach) {
  // Nine values, the fewest the bar record takes. LOADS is the place where the optional trailing
  // members are spliced in by `with`.
  const std::string bar_array = R"("bar_forces": [[4, 2.0, [0,0,0,0,0,0,0,0,0,0,0,0], [0,0,0,0,0,0,0,0,0,0,0,0],
                                  1, 1, 0, 0, [[0,0,0],[0,0,0],[0,0,0]]LOADS]])";
  const auto with = [&](const std::string& loads) {
    return edit(kMinimalText, "\"bar_forces\": []", edit(bar_array, "LOADS", loads));
  };
  // Nothing spliced leaves the nine-value record, and the local loads default to empty.
  EXPECT_TRUE(brq_io::snapshot_from_json(with("")).snapshot.acc.bar_forces.at(0).local_loads.empty());
  const auto point = brq_io::snapshot_from_json(with(R"(, [{"point": [0.5, [0, -3, 0]]}])")).snapshot;
  EXPECT_EQ(point.acc.bar_forces.at(0).local_loads,
            (std::vector<brq_analysis::BarLocalLoad>{brq_analysis::BarPointLoad{0.5, {0.0, -3.0, 0.0}}}));
  // An entry holding two kinds is refused with the same message as one holding none.
  EXPECT_EQ(unpositioned(read_failure(with(R"(, [{"point": [0.5, [0, -3, 0]], "patch": [0, 1, [0,0,0], [0,0,0]]}])"))),
            "JSON error: field `local_loads`: a local load holds exactly one of `point`, `patch`, `cubic`");
  EXPECT_EQ(unpositioned(read_failure(with(R"(, [{}])"))),
            "JSON error: field `local_loads`: a local load holds exactly one of `point`, `patch`, `cubic`");
  // Tenth value an empty load list, then the eleventh and twelfth give `ea` and `gj`. Integer
  // notation 2 reads as 2.0.
  const auto rigidities = brq_io::snapshot_from_json(with(R"(, [], 1.5e10, 2)")).snapshot.acc.bar_forces.at(0);
  EXPECT_EQ(rigidities.ea, 1.5e10);
  EXPECT_EQ(rigidities.gj, 2.0);
  // The point-load bar stopped at ten values, so its rigidities stay empty optionals.
  EXPECT_FALSE(point.acc.bar_forces.at(0).ea.has_value());
  // Five values after the nine make fourteen, one more than the thirteen the bar record allows.
  EXPECT_EQ(unpositioned(read_failure(with(R"(, [], 1, 2, [], 3)"))),
            "JSON error: invalid length, expected an array of 9 to 13 values for record `BarStateDto`, found more");
  // A cubic density needs four rows. Three rows are refused on the `density` field itself, not on
  // the bar record.
  EXPECT_EQ(unpositioned(read_failure(with(R"(, [{"cubic": [0, 1, [[0,0,0,0],[0,0,0,0],[0,0,0,0]]]}])"))),
            "JSON error: field `density`: expected an array of 4 values, found 3");
}

TEST(SnapshotRead, ImposedDeformationsAreOptionalHoldOneKindEachAndLieOnTheBar) {
  // Twelve values are fixed here: empty local loads, then null rigidities. IMPOSED fills the
  // thirteenth and last member.
  const std::string bar_array = R"("bar_forces": [[4, 2.0, [0,0,0,0,0,0,0,0,0,0,0,0], [0,0,0,0,0,0,0,0,0,0,0,0],
                                  1, 1, 0, 0, [[0,0,0],[0,0,0],[0,0,0]], [], null, null, IMPOSED]])";
  const auto with = [&](const std::string& imposed) {
    return edit(kMinimalText, "\"bar_forces\": []", edit(bar_array, "IMPOSED", imposed));
  };
  const auto read = brq_io::snapshot_from_json(with(
      R"([{"strain": [0.25, 1, [[1e-4, 0, 0], [0, 0, 0], [0, 2e-5, -1e-5], [0, 0, 0]]]}, {"dislocation": [0.5, [0, 0, 0, 1e-4, 0, 0]]}])"));
  // Range 0.25 to 1.0. Only rows 0 and 2 are non-zero; the other two rows stay at the
  // value-initialised zeros, matching the text.
  brq_analysis::BarImposedStrain strain{0.25, 1.0, {}};
  strain.strain[0] = {1e-4, 0.0, 0.0};
  strain.strain[2] = {0.0, 2e-5, -1e-5};
  EXPECT_EQ(read.snapshot.acc.bar_forces.at(0).imposed,
            (std::vector<brq_analysis::BarImposed>{strain, brq_analysis::BarDislocation{0.5, {0, 0, 0, 1e-4, 0, 0}}}));
  EXPECT_TRUE(brq_io::snapshot_from_json(with("[]")).snapshot.acc.bar_forces.at(0).imposed.empty());
  const std::string one_kind =
      "JSON error: field `imposed`: an imposed deformation holds exactly one of `strain`, `dislocation`";
  // Each entry breaks one rule: no kind, two kinds, a position above 1, an empty range with x1
  // equal to x2, and a strain of three rows instead of four.
  const std::pair<const char*, std::string> refused[] = {
      {"[{}]", one_kind},
      {R"([{"strain": [0, 1, [[0,0,0],[0,0,0],[0,0,0],[0,0,0]]], "dislocation": [0.5, [0,0,0,0,0,0]]}])", one_kind},
      {R"([{"dislocation": [1.5, [0,0,0,0,0,0]]}])",
       "JSON error: field `at`: a dislocation's position must be within [0, 1] (got 1.5)"},
      {R"([{"strain": [0.5, 0.5, [[0,0,0],[0,0,0],[0,0,0],[0,0,0]]]}])",
       "JSON error: field `x2`: an imposed strain's range must satisfy 0 <= x1 < x2 <= 1 (got x1 = 0.5, x2 = 0.5)"},
      {R"([{"strain": [0, 1, [[0,0,0],[0,0,0],[0,0,0]]]}])", "JSON error: field `strain`: expected an array of 4 values, found 3"},
  };
  for (const auto& [imposed, message] : refused) EXPECT_EQ(unpositioned(read_failure(with(imposed))), message) << imposed;
}

// The tests after the record rules, each against a written document spoilt in one place.
TEST(SnapshotRead, SnapshotTestsInTheirOrder) {
  using Spoil = std::function<void(PhasingSnapshotDto&)>;
  // Every order fault ends with this tail; the word and version faults do not.
  const std::string canonical = " (canonical form violated)";
  struct Case {
    const char* what;
    Spoil spoil;
    std::string message;  // after "model error: snapshot"
  };
  // The cases are listed in the order the reader tests them. Each case with two faults shows which
  // test runs first, because only the first failing test is reported.
  const Case cases[] = {
      {"version 3 before anything else",
       [](PhasingSnapshotDto& d) {
         d.schema_version = 3;
         // Unordered bars that would fail their own test; the newer version is reported first.
         d.active_bars = {2, 1};
       },
       " schema version 3 is newer than supported 2"},
      {"version 1 without ledgers",
       [](PhasingSnapshotDto& d) {
         // A version-1 document without ledgers is refused as too old, not as missing ledgers.
         d.schema_version = 1;
         d.ledger_g.reset();
         d.ledger_po.reset();
         d.ledger_dp.reset();
       },
       " schema version 1 predates the D11 origin ledgers (schema 2): the S(G)/S(Po)/S(DeltaP) state cannot be "
       "reconstructed from the master accumulator \u2014 re-run the SAUVER under the current build"},
      {"version 0", [](PhasingSnapshotDto& d) { d.schema_version = 0; },
       " schema version 0 predates the D11 origin ledgers (schema 2): the S(G)/S(Po)/S(DeltaP) state cannot be "
       "reconstructed from the master accumulator \u2014 re-run the SAUVER under the current build"},
      {"active_bars [3, 3]", [](PhasingSnapshotDto& d) { d.active_bars = {3, 3}; },
       " active_bars is not strictly ascending" + canonical},
      {"active_bars []", [](PhasingSnapshotDto& d) { d.active_bars = {}; }, ""},
      {"active_bars [7]", [](PhasingSnapshotDto& d) { d.active_bars = {7}; }, ""},
      {"active_bars [-5, 2]", [](PhasingSnapshotDto& d) { d.active_bars = {-5, 2}; }, ""},
      {"active_supports", [](PhasingSnapshotDto& d) { d.active_supports = {2, 1}; },
       " active_supports is not strictly ascending" + canonical},
      {"active_supports before bar_t0",
       [](PhasingSnapshotDto& d) {
         // bar_t0 is spoilt too, yet the supports are named, so the supports are tested before
         // bar_t0.
         d.bar_t0[1].bar = 1;
         d.active_supports = {2, 1};
       },
       " active_supports is not strictly ascending" + canonical},
      {"bar_t0 repeated bar", [](PhasingSnapshotDto& d) { d.bar_t0[1].bar = 1; },
       " bar_t0 is not strictly ascending by bar id" + canonical},
      {"support_overrides", [](PhasingSnapshotDto& d) { d.support_overrides.push_back(d.support_overrides[0]); },
       " support_overrides is not strictly ascending by node id" + canonical},
      {"section_overrides", [](PhasingSnapshotDto& d) { d.section_overrides.push_back({0, 1}); },
       " section_overrides is not strictly ascending by bar id" + canonical},
      {"hinges out of order", [](PhasingSnapshotDto& d) { std::swap(d.hinges[0].end, d.hinges[1].end); },
       " hinges is not strictly ascending by (bar, end)" + canonical},
      {"hinge word after an order fault",
       [](PhasingSnapshotDto& d) {
         // An order fault in the first hinge and an unknown end word in the second. The word is
         // reported, so hinge words are tested before hinge order.
         d.hinges[0].bar = 9;
         d.hinges[1].end = "Origin";
       },
       ": unknown bar end 'Origin' (expected origin / extremity)"},
      {"placement mode REL",
       [](PhasingSnapshotDto& d) {
         // The hinge order fault wins over a wrong placement word, so placements come after
         // hinges. The second case shows that the upper-case word alone is unknown, since mode
         // words are matched case for case.
         d.placements[0].mode = "REL";
         d.hinges[0].bar = 9;
       },
       " hinges is not strictly ascending by (bar, end)" + canonical},
      {"placement mode case-sensitive", [](PhasingSnapshotDto& d) { d.placements[0].mode = "REL"; },
       ": unknown placement mode 'REL' (expected rel / abs)"},
      {"bad mode and bad rule",
       [](PhasingSnapshotDto& d) {
         // Mode and rule are both wrong in one placement; the mode is named.
         d.placements[1].mode = "x";
         d.placements[1].rule = "pcp_compat";
       },
       ": unknown placement mode 'x' (expected rel / abs)"},
      {"bad rule",
       [](PhasingSnapshotDto& d) {
         // A wrong rule beside a placement order fault; the rule is reported before the order.
         d.placements[1].rule = "pcp_compat";
         d.placements[0].node = 6;
       },
       ": unknown repercussion rule 'pcp_compat' (expected rigid_lever / pcp_compat_plain_copy)"},
      {"placements", [](PhasingSnapshotDto& d) { d.placements[0].node = 6; },
       " placements is not strictly ascending by node" + canonical},
      {"relaxation before bench state",
       [](PhasingSnapshotDto& d) {
         // Within a tendon the words are tested in this order: relaxation class, then bench state,
         // then bond law.
         d.live_tendons[1].losses.relaxation = "class2";
         d.live_tendons[1].losses.pretension->state = "bench";
       },
       ": unknown relaxation class 'class2' (expected class1_ordinary / class2_low_relaxation / class3_bars)"},
      {"bench state before law",
       [](PhasingSnapshotDto& d) {
         d.live_tendons[1].losses.pretension->state = "bench";
         d.live_tendons[1].losses.pretension->law = "linear";
       },
       ": unknown pretension bench state 'bench' (expected on_bench / transferred)"},
      {"bond law", [](PhasingSnapshotDto& d) { d.live_tendons[1].losses.pretension->law = "Parabol"; },
       ": unknown pretension bond law 'Parabol' (expected lineaire / parabol / bilineaire)"},
      {"tendon words before cables",
       [](PhasingSnapshotDto& d) {
         // An empty relaxation class is an unknown word like any other. It is reported before the
         // cable order, so tendon words come before active_cables.
         d.live_tendons[0].losses.relaxation = "";
         d.active_cables[0].cable = 9;
       },
       ": unknown relaxation class '' (expected class1_ordinary / class2_low_relaxation / class3_bars)"},
      {"active_cables", [](PhasingSnapshotDto& d) { d.active_cables[0].cable = 9; },
       " active_cables is not strictly ascending by cable id" + canonical},
      {"ledger_po null", [](PhasingSnapshotDto& d) { d.ledger_po.reset(); },
       " declares schema version 2 but carries no ledger_po ledger (D11) \u2014 the file is corrupted or hand-mangled"},
      {"all ledgers absent",
       [](PhasingSnapshotDto& d) {
         // With all three ledgers gone, `ledger_g` is named, so it is tested first.
         d.ledger_dp.reset();
         d.ledger_po.reset();
         d.ledger_g.reset();
       },
       " declares schema version 2 but carries no ledger_g ledger (D11) \u2014 the file is corrupted or hand-mangled"},
      {"unordered lists pass",
       [](PhasingSnapshotDto& d) {
         // Swapped tendons and a repeated section stage are both accepted: these lists are not
         // tested for order or repeats.
         std::swap(d.live_tendons[0], d.live_tendons[1]);
         d.section_stages.push_back(d.section_stages[0]);
         d.section_stages[0].bar = 99;
       },
       ""},
  };
  for (const Case& c : cases) {
    // A fresh document from the rich state for each case, so each case starts from a state that
    // reads.
    PhasingSnapshotDto document = brq_io::snapshot_to_dto(rich_state(), {"g", ""});
    c.spoil(document);
    // The spoilt document is still written, so each fault reaches the reader.
    const std::string text = brq_io::write_snapshot_dto(document);
    // An empty expected message means the spoilt document must still read.
    const std::string expected = c.message.empty() ? "no error" : "model error: snapshot" + c.message;
    EXPECT_EQ(read_failure(text), expected) << c.what;
  }
}

// A document that breaks a record rule fails on that, whatever the later tests would say.
TEST(SnapshotRead, RecordRulesComeBeforeTheSnapshotTests) {
  // A newer version alone is a model error.
  const std::string newer = edit(kMinimalText, "\"schema_version\": 2", "\"schema_version\": 3");
  EXPECT_EQ(read_failure(newer), "model error: snapshot schema version 3 is newer than supported 2");
  // Adding a record fault to the same newer document changes the message to the JSON error.
  EXPECT_EQ(unpositioned(read_failure(edit(newer, "  \"etats\": [],\n", ""))), "JSON error: missing field `etats`");
  // A trailing character after a newer document also yields a JSON error, whatever follows "JSON
  // error: ".
  EXPECT_EQ(unpositioned(read_failure(newer + "x")).rfind("JSON error: ", 0), 0u);
}

TEST(SnapshotRead, TheDocumentDtoIsAPlainMirrorOfTheText) {
  const PhasingSnapshotDto document = brq_io::snapshot_to_dto(rich_state(), {"g", "n"});
  // The DTO written and read back by the generic JSON reader is equal member for member, so it
  // adds nothing beyond the text.
  EXPECT_EQ(brq_io::read_json_document<PhasingSnapshotDto>(brq_io::write_snapshot_dto(document)), document);
  // Converted back to a snapshot, the DTO gives the rich state again.
  EXPECT_EQ(brq_io::dto_to_snapshot(document), rich_state());
}

}  // namespace
