#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_st1::builder::Deck;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

constexpr bool kNumbersLenient = true;
const std::string kNumbersFrame = "GENER 3 NOEUD X 0 5\nGENER 2 BARRE DE 1 1 A 2 1\n";
const std::string kUsableText = " is not a usable block number (a whole number from 0 to 9223372036854774784, the largest double below 2^63)";

// The records a deck holds of one block kind.
std::size_t block_records(const Deck& d, std::string_view kind) {
  if (kind == "SPECTRE") return d.spectra.size();
  if (kind == "REPONSE") return d.responses.size();
  if (kind == "AMORTISSEMENT") return d.damping_sets.size();
  if (kind == "ACCELEROGRAMME") return d.accelerograms.size();
  if (kind == "ENV") return d.env_defs.size();
  if (kind == "MATERIAU") return d.material_defs.size();
  if (kind == "PREC") return d.prec_defs.size();
  if (kind == "CABLE") return d.cable_defs.size();
  if (kind == "PHASAGE") return d.phasage_defs.size();
  if (kind == "EXPOSITION") return d.fire_defs.size();
  if (kind == "SECTION") return d.fire_sections.size();
  if (kind == "ACIER") return d.acier_defs.size();
  if (kind == "ARMATURE") return d.armature_defs.size();
  if (kind == "FEU") return d.feu_defs.size();
  if (kind == "INCENDIE") return d.incendie_defs.size();
  ADD_FAILURE() << kind;
  return 0;
}

struct LeftOutCase {
  std::string kind;
  std::string block;  // its lines after the frame; the bad number is on the frame's next line
  std::string note;   // the note, after "line 3: "
  std::string left_out = "the block is left out";
};

const std::string kFirePartLeftOut = "the fire section is left out; its bars keep the section's properties";

// Each block kind with an unusable number of its own, or naming another block by one: the block is
// noted on the line that reads the number and left out, and a later block of its kind is kept.
TEST(BlockNumbers, AnUnusableNumberLeavesItsBlockOut) {
  const std::vector<LeftOutCase> cases{
      {"SPECTRE", "SPECTRE -1\nEUROCODE\nHORIZONTAL AX 2 PERIODE 0.1 0.4 2\nFIN", "SPECTRE -1" + kUsableText},
      {"SPECTRE", "SPECTRE 1E19\nFIN", "SPECTRE 10000000000000000000" + kUsableText},
      // 2^63 - 1 is past the largest double below 2^63.
      {"SPECTRE", "SPECTRE 9223372036854775807\nFIN", "SPECTRE 9223372036854775807" + kUsableText},
      // A number computed from 2^53 + 1 is 2^53: it names no exact block.
      {"MATERIAU", "MATERIAU 9007199254740993+0\nFCK 30\nFIN",
       "MATERIAU 9007199254740992 is computed from a number past 2^53 that a double does not hold: no exact block "
       "number"},
      {"REPONSE", "SPECTRE -2 REPONSE\nSPECTRE 1\nFIN", "SPECTRE -2" + kUsableText},
      {"REPONSE", "SPECTRE 4 REPONSE\nSPECTRE -1\nFIN", "SPECTRE 4 REPONSE names SPECTRE -1, which" + kUsableText},
      {"AMORTISSEMENT", "AMORTISSEMENT -1\nMODE KSI 0.02\nFIN", "AMORTISSEMENT -1" + kUsableText},
      {"ACCELEROGRAMME", "ACCELEROGRAMME -1\nPAS_TEMPS 0.01\nFIN", "ACCELEROGRAMME -1" + kUsableText},
      {"ENV", "ENV -0.6 'E'\nCHARG 1\nFIN", "ENV -0.6" + kUsableText},
      {"MATERIAU", "MATERIAU -1\nFCK 30\nFIN", "MATERIAU -1" + kUsableText},
      {"PREC", "PREC -3 'T15'\nTENSION 1000\nFIN", "PREC -3" + kUsableText},
      {"CABLE", "CABLE -1\nBARRE 1\nFIN", "CABLE -1" + kUsableText},
      {"CABLE", "CABLE 2\nPREC -1 SIMUL 2\nFIN", "CABLE 2 names PREC -1, which" + kUsableText},
      {"PHASAGE", "PHASAGE -1 'x'\nDATE 28\nFIN", "PHASAGE -1" + kUsableText},
      {"EXPOSITION", "EXPOSITION -1 CN", "EXPOSITION -1" + kUsableText},
      {"EXPOSITION", "EXPOSITION FEU -1 LOI_GAZ\n0 20\n30 800\nFIN", "EXPOSITION -1" + kUsableText},
      {"SECTION", "SECTION -1\nEPAISSEUR 0.2\nFIN", "SECTION -1" + kUsableText},
      {"SECTION", "SECTION 1\nEPAISSEUR 0.2 MATERIAU -1\nFIN", "SECTION 1 names MATERIAU -1, which" + kUsableText,
       kFirePartLeftOut},
      {"SECTION", "SECTION 1\nEPAISSEUR 0.2 SUP -2\nFIN", "SECTION 1 names EXPOSITION -2, which" + kUsableText,
       kFirePartLeftOut},
      {"SECTION", "SECTION 1\nY 0 Z 0 EXPOSITION -1\nFIN", "SECTION 1 names EXPOSITION -1, which" + kUsableText,
       kFirePartLeftOut},
      {"ACIER", "ACIER -1\nDIAMETRE 0.02\nFIN", "ACIER -1" + kUsableText},
      {"ARMATURE", "ARMATURE 2\nACIER -1 NOMBRE 3\nFIN", "ARMATURE 2 names ACIER -1, which" + kUsableText},
      {"ARMATURE", "ARMATURE -2\nFIN", "ARMATURE -2" + kUsableText},
      {"FEU", "FEU -1 'f'\nDUREE 30\nFIN", "FEU -1" + kUsableText},
      {"INCENDIE", "INCENDIE -1\nFEU 1 CHARG 1\nFIN", "INCENDIE -1" + kUsableText},
      {"INCENDIE", "INCENDIE 3\nFEU -1 CHARG 1\nFIN", "INCENDIE 3 names FEU -1, which" + kUsableText},
  };
  for (const auto& [kind, block, note, left_out] : cases) {
    const std::string bad_line = note.find(" names ") == std::string::npos ? "3" : "4";
    const auto without = convert(kNumbersFrame + block, kNumbersLenient);
    ASSERT_TRUE(without.deck) << block << ": " << without.error;
    EXPECT_EQ(block_records(*without.deck, kind), 0u) << block;
    EXPECT_EQ(without.deck->notes,
              std::vector<std::string>{"line " + bad_line + ": " + note + " -- " + left_out})
        << block;
    // The same block again with usable numbers: this one is kept.
    std::string fixed = block;
    for (const std::string bad : {"-0.6", "-1", "-2", "-3", "1E19", "9223372036854775807", "9007199254740993+0"})
      for (std::size_t at; (at = fixed.find(bad)) != std::string::npos;) fixed.replace(at, bad.size(), "7");
    const auto both = convert(kNumbersFrame + block + "\n" + fixed, kNumbersLenient);
    ASSERT_TRUE(both.deck) << fixed << ": " << both.error;
    EXPECT_EQ(block_records(*both.deck, kind), 1u) << fixed;
  }
}

TEST(BlockNumbers, HalvesRoundAndZeroIsANumber) {
  const auto c = convert("SPECTRE -0.4\nFIN\nCABLE 0\nPREC 0\nFIN\nACIER 0.5\nFIN", kNumbersLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_TRUE(c.deck->notes.empty());
  EXPECT_EQ(c.deck->spectra.at(0).id, 0);
  EXPECT_EQ(c.deck->cable_defs.at(0).prec, 0);
  EXPECT_EQ(c.deck->acier_defs.at(0).number, 1);
}

// A SECTION left out puts no section into the model either; one whose fire part alone is left out
// (a number or a mesh only the fire analysis reads) gives its section to the model, and neither
// links its bars to a fire section nor lets an earlier block's fire record stand.
TEST(BlockNumbers, ASectionLeftOutWholeOrByItsFirePart) {
  const auto has_section = [](const brq_model::Model& m, brq_model::Id id) {
    return std::any_of(m.sections.begin(), m.sections.end(), [id](const auto& s) { return s.id == id; });
  };
  struct SectionCase {
    std::string block;
    double sx;  // of the model's section 5 at the end: 0.5 when the first block's stands
    bool fire_part_left_out;
  };
  for (const auto& [block, sx, fire_part_left_out] : std::vector<SectionCase>{
           {"SECTION -5\nEPAISSEUR 0.2\nFIN", 0.5, false},
           {"SECTION 5\nEPAISSEUR 0\nFIN", 0.5, false},
           {"SECTION 5\nDALLE LARGEUR -1\nFIN", 0.5, false},
           {"SECTION 5\nEPAISSEUR 0.2 MATERIAU -1\nFIN", 0.2, true},
           {"SECTION 5\nEPAISSEUR 0.2 MAILLE 0\nFIN", 0.2, true},
           {"SECTION 5\nPERIMETRE\nY 0 Z 0\nY 1 Z 0\nY 0 Z 1 EXPOSITION -3\nFIN", 0.5, true},
       }) {
    const auto c = convert(kNumbersFrame + "SECTION 5\nEPAISSEUR 0.5\nFIN\n" + block + "\nCARA 1 SECTION 5",
                           kNumbersLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_TRUE(has_section(c.model(), 5)) << block;
    EXPECT_EQ(std::get<brq_model::SectionConstant>(c.model().sections.back().kind).props.sx, sx) << block;
    // Left out whole, the block replaces nothing; by its fire part, it replaces the first block's
    // record with none.
    EXPECT_EQ(c.deck->fire_sections.size(), fire_part_left_out ? 0u : 1u) << block;
    EXPECT_EQ(c.deck->fire_section_bars.size(), fire_part_left_out ? 0u : 1u) << block;
    EXPECT_EQ(c.deck->notes.size(), fire_part_left_out ? 2u : 1u) << ::testing::PrintToString(c.deck->notes);
  }
}

// Nodes and bars numbered below 0 (NOEUD -1, BARRE -1), each on its own deck line.
const std::string kNegativeFrame = "NOEUD -1 0 0 0\nNOEUD 1 1 0 0\nNOEUD 2 2 0 0\nBARRE -1 -1 1\nBARRE 1 1 2\n";

// The note of the lenient RESU views from deck line `read` with no analysis before them, whose
// model line `changed` changes.
std::string unanalysed_read_note(std::size_t read, std::size_t changed) {
  const auto line = std::to_string(changed);
  return "RESU on line " + std::to_string(read) + ", and each later one before line " + line +
         " with no analysis of its kind before it, reads results of the model as it stands there, but line " + line +
         " changes that model; the script analyses the model as it stands at the end of the deck, so the results it "
         "prints for them are those of the changed model";
}

// The first column of each row of the rendered tables: the ids they print.
std::vector<std::int64_t> printed_ids(const std::string& output) {
  std::vector<std::int64_t> ids;
  std::istringstream lines(output);
  for (std::string row; std::getline(lines, row);) {
    std::istringstream cells(row);
    std::string first;
    cells >> first;
    std::size_t used = 0;
    try {
      const auto id = std::stoll(first, &used);
      if (used == first.size()) ids.push_back(id);
    } catch (const std::exception&) {
    }
  }
  return ids;
}

struct NegativeIdCase {
  std::string item;
  std::vector<std::int64_t> printed;  // strict: the rows' ids; empty when refused
  std::string refusal;                // the strict error and the lenient note; empty when selected
  std::vector<std::int64_t> selected;  // the lenient item's ids when kept
};

// A negative id selects what it names, as a positive id does; one that names nothing the item can
// show is refused on its line (strict) or leaves its item out with a note (lenient). The lenient
// block comes before the model, which it can only be checked against at the end of the deck.
TEST(ResuSelectors, ANegativeIdSelectsWhatItNamesAndIsRefusedOrLeftOutOtherwise) {
  const std::string strict = "OPTION PLANE\n" + kNegativeFrame +
                             "CARA -1,1 SX 1 IZ 1\nCONS -1,1 E 1\nAPPUI -1 DX DY RZ\nCHARG 1\nNOEUD 2 FY -1\nFIN\n"
                             "EXEC CHARG\nRESU CHARG 1\n";
  const std::vector<NegativeIdCase> cases{
      {"NOEUD -1", {-1}, "", {-1}},
      {"NOEUD 2,-1,2,-1", {2, -1}, "", {2, -1, 2, -1}},
      {"NOEUD -1.4", {-1}, "", {-1}},
      {"APPUI 1,-1 LOC", {1, -1}, "", {1, -1}},
      {"BARRE -1 DEPLA", {-1, -1, -1, -1}, "", {-1}},
      {"NOEUD -2", {}, "NOEUD -2 names no node of the model", {}},
      {"NOEUD -1,1,-2", {}, "NOEUD -2 names no node of the model", {}},
      // Rounded as the selector rounds, not truncated as a NOEUD definition is.
      {"NOEUD -1.5", {}, "NOEUD -1.5 names no node of the model", {}},
      {"APPUI -3", {}, "APPUI -3 names no node of the model", {}},
      {"BARRE 1,-2 DEPLA", {}, "BARRE -2 names no bar of the model", {}},
      // Node 2 is no bar.
      {"BARRE -2 A 2", {}, "BARRE -2 names no bar of the model", {}},
      {"CABLE -1", {}, "CABLE -1 names no id (a CABLE id is never negative)", {}},
      {"MODE 1,-1", {}, "MODE -1 names no id (a MODE id is never negative)", {}},
      {"FLAMBEMENT -1", {}, "FLAMBEMENT -1 names no id (a FLAMBEMENT id is never negative)", {}},
  };
  // The view reads with no EXEC before it, and the frame after it changes that model.
  const std::vector<std::string> read_before_the_frame{unanalysed_read_note(1, 4)};
  for (const auto& [item, printed, refusal, selected] : cases) {
    const auto c = convert(strict + item + "\nFIN", false, brq_st1::driver::St1Par{"plane", 128});
    if (refusal.empty()) {
      ASSERT_TRUE(c.deck) << item << ": " << c.error;
      EXPECT_EQ(printed_ids(c.deck->output), printed) << item << "\n" << c.deck->output;
    } else {
      EXPECT_EQ(c.error, "parse error: line 15: malformed resu: " + refusal) << item;
    }

    const auto view = convert("RESU CHARG 1\n" + item + "\nFIN\n" + kNegativeFrame, kNumbersLenient);
    ASSERT_TRUE(view.deck) << item << ": " << view.error;
    ASSERT_EQ(view.deck->resu_views.size(), 1u) << item;
    const auto& items = view.deck->resu_views[0].items;
    if (refusal.empty()) {
      ASSERT_EQ(items.size(), 1u) << item;
      EXPECT_EQ(items[0].selector, brq_output::ir::Selector::list(selected)) << item;
      EXPECT_EQ(view.deck->notes, read_before_the_frame) << item;
    } else {
      EXPECT_TRUE(items.empty()) << item;
      // A node or bar id waits for the end of the deck, after its view read the model; any other
      // item is left out on its line.
      auto notes = item.starts_with("CABLE") || item.starts_with("MODE") || item.starts_with("FLAMBEMENT")
                       ? std::vector<std::string>{}
                       : read_before_the_frame;
      notes.push_back("line 2: RESU " + refusal + " -- the item is left out");
      EXPECT_EQ(view.deck->notes, notes) << item;
    }
  }
}

// Items left out at the end of the deck leave the other items of their views in order; a bar the
// reference check drops names nothing, as a node defined after the block names its node.
TEST(ResuSelectors, ItemsLeftOutAtTheEndKeepTheRestOfTheirViews) {
  const auto c = convert("RESU CHARG 1\nNOEUD -1\nNOEUD -9\nAPPUI -1,2\nFIN\n"
                         "RESU\nCHARG 2 BARRE -5\nBARRE -1\nNOEUD -9,2\nMODE -1\nNOEUD -7 A -6\nFIN\n" +
                             kNegativeFrame + "BARRE -5 1 99\nNOEUD -7 5 0 0",
                         kNumbersLenient);
  ASSERT_TRUE(c.deck) << c.error;
  using brq_output::ir::Selector;
  const auto selectors = [&](std::size_t view) {
    std::vector<std::pair<brq_output::ir::ItemKind, Selector>> out;
    for (const auto& item : c.deck->resu_views.at(view).items) out.emplace_back(item.kind, item.selector);
    return out;
  };
  using K = brq_output::ir::ItemKind;
  ASSERT_EQ(c.deck->resu_views.size(), 2u);
  EXPECT_EQ(selectors(0), (std::vector<std::pair<K, Selector>>{{K::Noeud, Selector::list({-1})},
                                                               {K::Appui, Selector::list({-1, 2})}}));
  EXPECT_EQ(selectors(1), (std::vector<std::pair<K, Selector>>{{K::Barre, Selector::list({-1})}}));
  EXPECT_EQ(c.deck->resu_views[1].source, std::pair(brq_output::ir::ResuSource::Charg, std::int64_t{2}));
  EXPECT_EQ(c.deck->notes,
            (std::vector<std::string>{
                "line 10: RESU MODE -1 names no id (a MODE id is never negative) -- the item is left out",
                unanalysed_read_note(1, 13),
                "line 18: bar -5 names node 99, which the deck does not define -- the bar is skipped",
                "line 3: RESU NOEUD -9 names no node of the model -- the item is left out",
                "line 7: RESU BARRE -5 names no bar of the model -- the item is left out",
                "line 9: RESU NOEUD -9 names no node of the model -- the item is left out",
                "line 11: RESU NOEUD -6 names no node of the model -- the item is left out"}));
}

}  // namespace

namespace {

using brq_st1::builder::Definitions;

// The later of two blocks with one number stands, in its own place among the others: the deck
// holds what converting the later block alone gives, after the block defined in between.
template <typename Record>
void expect_later_stands(std::vector<Record> Definitions::*list, const std::string& earlier, const std::string& between,
                         const std::string& later, const std::string& label) {
  const auto both = convert(kNumbersFrame + earlier + "\n" + between + "\n" + later, kNumbersLenient);
  const auto alone = convert(kNumbersFrame + between + "\n" + later, kNumbersLenient);
  ASSERT_TRUE(both.deck && alone.deck) << later << both.error << alone.error;
  const auto& got = (*both.deck).*list;
  const auto& want = (*alone.deck).*list;
  ASSERT_EQ(got.size(), 2u) << label;
  if constexpr (std::equality_comparable<Record>) {
    EXPECT_EQ(got, want) << label;
  } else {
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(got[k].protection, want[k].protection) << label;
  }
  const auto line = 3 + std::count(earlier.begin(), earlier.end(), '\n') + 1 +
                    std::count(between.begin(), between.end(), '\n') + 1;
  const std::string note =
      "line " + std::to_string(line) + ": " + label + " is defined a second time -- this block replaces the earlier one";
  EXPECT_NE(std::find(both.deck->notes.begin(), both.deck->notes.end(), note), both.deck->notes.end())
      << label << ": " << ::testing::PrintToString(both.deck->notes);
}

}  // namespace

TEST(BlockNumbers, TheLaterOfTwoBlocksWithOneNumberStands) {
  expect_later_stands(&Definitions::spectra, "SPECTRE 1\nPOND 2\nACCELERATION\nPERIODE 0 AX 1\nFIN",
                      "SPECTRE 2\nFIN", "SPECTRE 1\nACCELERATION\nPERIODE 0 AX 3\nFIN", "SPECTRE 1");
  expect_later_stands(&Definitions::responses, "SPECTRE 4 REPONSE\nSPECTRE 1\nPOND X 1\nFIN",
                      "SPECTRE 5 REPONSE\nSPECTRE 1\nFIN", "SPECTRE 4 REPONSE\nSPECTRE 2\nCQC\nFIN",
                      "SPECTRE 4 REPONSE");
  expect_later_stands(&Definitions::damping_sets, "AMORTISSEMENT 1\nMODE KSI 0.02\nFIN", "AMORTISSEMENT 2\nFIN",
                      "AMORTISSEMENT 1\nENERGIE KSI 0.04\nFIN", "AMORTISSEMENT 1");
  expect_later_stands(&Definitions::accelerograms, "ACCELEROGRAMME 3\nPAS_TEMPS 0.01\nFIN",
                      "ACCELEROGRAMME 4\nPAS_TEMPS 0.01\nFIN", "ACCELEROGRAMME 3\nPAS_TEMPS 0.02\nFIN",
                      "ACCELEROGRAMME 3");
  expect_later_stands(&Definitions::env_defs, "ENV 1\nCHARG 1\nFIN", "ENV 2\nCHARG 2\nFIN", "ENV 1 COMB\nCHARG 3\nFIN",
                      "ENV 1");
  expect_later_stands(&Definitions::material_defs, "MATERIAU 1\nFCK 30\nFIN", "MATERIAU 2\nFIN",
                      "MATERIAU 1\nFCK 40\nFIN", "MATERIAU 1");
  expect_later_stands(&Definitions::prec_defs, "PREC 1\nTENSION 1000\nFIN", "PREC 2\nFIN", "PREC 1\nTENSION 500\nFIN",
                      "PREC 1");
  expect_later_stands(&Definitions::cable_defs, "CABLE 1\nBARRE 1,2\nFIN", "CABLE 2\nBARRE 2\nFIN",
                      "CABLE 1\nBARRE 2\nFIN", "CABLE 1");
  expect_later_stands(&Definitions::phasage_defs, "PHASAGE 1\nDATE 28\nFIN", "PHASAGE 2\nFIN",
                      "PHASAGE 1 'b'\nDATE 60\nFIN", "PHASAGE 1");
  expect_later_stands(&Definitions::fire_defs, "EXPOSITION 1 CN PROTECTION 0.01", "EXPOSITION 2 HC",
                      "EXPOSITION 1 CN PROTECTION 0.02", "EXPOSITION 1");
  expect_later_stands(&Definitions::fire_sections, "SECTION 1\nEPAISSEUR 0.2\nFIN", "SECTION 2\nFIN",
                      "SECTION 1\nEPAISSEUR 0.3\nFIN", "SECTION 1");
  expect_later_stands(&Definitions::acier_defs, "ACIER 1\nFYK 400\nFIN", "ACIER 2\nFIN", "ACIER 1\nFYK 500\nFIN",
                      "ACIER 1");
  expect_later_stands(&Definitions::armature_defs, "ARMATURE 1\nACIER 1\nFIN", "ARMATURE 2\nFIN",
                      "ARMATURE 1\nACIER 2 NOMBRE 4\nFIN", "ARMATURE 1");
  expect_later_stands(&Definitions::feu_defs, "FEU 1\nDUREE 30\nFIN", "FEU 2\nFIN", "FEU 1\nDUREE 60\nFIN", "FEU 1");
  expect_later_stands(&Definitions::incendie_defs, "INCENDIE 1\nFEU 1 CHARG 1\nFIN", "INCENDIE 2\nFEU 1 CHARG 2\nFIN",
                      "INCENDIE 1\nFEU 2 CHARG 1\nFIN", "INCENDIE 1");
}

// A block left out replaces nothing: the earlier block of its number stands.
TEST(BlockNumbers, ABlockLeftOutReplacesNothing) {
  const auto c = convert("CABLE 1\nBARRE 1\nFIN\nCABLE 1\nPREC -2\nBARRE 2\nFIN", kNumbersLenient);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.deck->cable_defs.size(), 1u);
  EXPECT_EQ(c.deck->cable_defs[0].bars, std::vector<std::int64_t>{1});
  EXPECT_EQ(c.deck->notes.size(), 1u);
}
