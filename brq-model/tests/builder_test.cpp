/*
 * Tests ModelBuilder and the word readers. Each kind of entity gets ids from its own counter in
 * next, starting at 1, and an append is refused once the counter has passed the largest Id,
 * leaving the model unchanged. Supports of one node must share one rot_alpha, and a bar's uniform
 * soil bed and soil zones replace or keep each other. DOF, component and soil-axis words match
 * after ASCII lowercasing, and split_whitespace splits at runs of Unicode white space.
 */
#include "brq_model/builder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "brq_model/model_error.hpp"
#include "brq_model/words.hpp"

namespace brq_model {
namespace {

// Runs build and returns the what() text of a ModelError, or "no error" if build returns normally;
// any other exception passes through.
template <typename F>
std::string error_text(F&& build) {
  try {
    build();
  } catch (const ModelError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ModelBuilder, EachKindCountsItsOwnIdsFromOne) {
  ModelBuilder b(AnalysisOption::Grill);
  EXPECT_EQ(b.add_node(0, 0, 0), 1);
  EXPECT_EQ(b.add_node(Vec3{1, 0, 0}), 2);
  Material steel;
  steel.id = 77;  // replaced
  steel.e = 2.1e11;
  EXPECT_EQ(b.add_material(steel), 1);
  EXPECT_EQ(b.add_section(SectionConstant{}), 1);
  EXPECT_EQ(b.add_section(SectionVarPara{}, "haunch"), 2);  // one sequence for every section kind
  Bar bar;
  bar.n1 = 1;
  bar.n2 = 2;
  EXPECT_EQ(b.add_bar(bar), 1);
  EXPECT_EQ(b.add_cable_element(CableElement{}), 1);
  EXPECT_EQ(b.add_load_case("dead").id, 1);
  EXPECT_EQ(b.add_load_case().id, 2);
  EXPECT_EQ(b.add_bar(bar), 2);

  EXPECT_EQ(b.model.option, AnalysisOption::Grill);
  // Index 1 holds the second node, which the Vec3 overload gave id 2.
  EXPECT_EQ(b.model.nodes[1], (Node{2, {1, 0, 0}}));
  EXPECT_EQ(b.model.materials[0].id, 1);
  EXPECT_EQ(b.model.materials[0].e, 2.1e11);
  EXPECT_EQ(b.model.sections[1].name, "haunch");
  EXPECT_EQ(b.model.bars[1].id, 2);
  EXPECT_EQ(b.model.load_cases[0].name, "dead");
  // Each counter holds the next id to give, one past the last issued.
  EXPECT_EQ(b.next.node, 3);
  EXPECT_EQ(b.next.load_case, 3);
}

TEST(ModelBuilder, CountersSetAheadContinueFromThere) {
  ModelBuilder b;
  b.next.load_case = 7;
  EXPECT_EQ(b.add_load_case().id, 7);
  EXPECT_EQ(b.add_load_case().id, 8);
}

// The largest id can be given once; the append after it is refused, the model unchanged, until
// the counter is set again.
TEST(ModelBuilder, IdsStopAtTheTopOfTheRange) {
  constexpr Id kTop = std::numeric_limits<Id>::max();
  ModelBuilder b;
  // Each row binds a counter by reference, so writing k.next below moves the builder's own
  // counter, and append and count act on the same builder.
  const struct {
    const char* kind;
    NextId& next;
    std::function<Id()> append;
    std::function<std::size_t()> count;
  } kinds[] = {
      {"node", b.next.node, [&] { return b.add_node(0, 0, 0); }, [&] { return b.model.nodes.size(); }},
      {"material", b.next.material, [&] { return b.add_material(Material{}); },
       [&] { return b.model.materials.size(); }},
      {"section", b.next.section, [&] { return b.add_section(SectionConstant{}); },
       [&] { return b.model.sections.size(); }},
      {"bar", b.next.bar, [&] { return b.add_bar(Bar{}); }, [&] { return b.model.bars.size(); }},
      {"cable element", b.next.cable_element, [&] { return b.add_cable_element(CableElement{}); },
       [&] { return b.model.cable_elements.size(); }},
      {"load case", b.next.load_case, [&] { return b.add_load_case().id; },
       [&] { return b.model.load_cases.size(); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    // Starting one below the top lets exactly two appends reach kTop.
    k.next = kTop - 1;
    EXPECT_EQ(k.append(), kTop - 1);
    EXPECT_EQ(k.append(), kTop);
    const std::size_t count = k.count();
    // The append is refused twice in a row, so the counter neither advances past the top nor
    // wraps; the message names the kind and the largest id.
    for (int attempt = 0; attempt < 2; ++attempt)
      EXPECT_EQ(error_text(k.append), std::string("no id left after ") + k.kind + " 9223372036854775807");
    EXPECT_EQ(k.count(), count);
    // A counter set back below ids already in use is accepted and used as given.
    k.next = 5;
    EXPECT_EQ(k.append(), 5);
  }
}

TEST(ModelBuilder, SupportFramesOfOneNodeMustAgree) {
  ModelBuilder b;
  const Flags6 dz{false, false, true, false, false, false};
  b.add_support(Support{1, dz, SupportRigid{}, 0.5});
  b.add_support(Support{2, dz, SupportRigid{}, 0.25});  // another node
  b.add_support(Support{1, dz, SupportRigid{}, 0.5});   // the same angle
  b.add_support(Support{1, dz, SupportRigid{}, 0.0});   // zero and absent never conflict
  b.add_support(Support{1, dz, SupportRigid{}, std::nullopt});
  EXPECT_EQ(error_text([&] { b.add_support(Support{1, dz, SupportRigid{}, 0.25}); }),
            "node 1: conflicting support rot_alpha (0.5 vs 0.25); a node has a single support frame");
  EXPECT_EQ(b.model.supports.size(), 5u);  // the refused support is not appended
}

TEST(ModelBuilder, UnilateralSupportSignsOnlyItsBlockedComponents) {
  // The blocked components are dz (index 2) and rx (index 3); only those get the sign -1, and the
  // others stay empty.
  const Support s = unilateral_support(4, dof_flags("dz rx"), -1.0);
  const auto& signs = std::get<SupportUnilateral>(s.kind).signs;
  EXPECT_EQ(s.node, 4);
  EXPECT_EQ(signs, (OptF6{std::nullopt, std::nullopt, -1.0, -1.0, std::nullopt, std::nullopt}));
}

TEST(ModelBuilder, SoilBedsOfABar) {
  ModelBuilder b;
  Bar bar;
  b.add_bar(bar);
  b.set_bar_soil_zones(1, {SoilZone{{1, 2, 3, 4}, 5.0}});
  b.set_bar_soil(1, SoilProps{0, 0, 9, 0});
  EXPECT_TRUE(b.model.bars[0].soil_zones.empty());  // a uniform bed clears the zones
  b.set_bar_soil_zones(1, {SoilZone{{1, 2, 3, 4}, 5.0}});
  EXPECT_EQ(b.model.bars[0].soil, (SoilProps{0, 0, 9, 0}));  // zones keep the uniform bed
  EXPECT_EQ(error_text([&] { b.set_bar_soil(2, {}); }), "unknown bar 2");
  // A negative id is reported as unknown, just like an id past the last bar.
  EXPECT_EQ(error_text([&] { b.set_bar_soil_zones(-3, {}); }), "unknown bar -3");
}

TEST(Words, MatchAnAsciiLowercasedCopyExactly) {
  EXPECT_EQ(dof_index("RZ"), 5u);
  EXPECT_EQ(component_index("Ty"), 1u);
  EXPECT_EQ(soil_axis("MX"), SoilAxis::Mx);
  // Any Unicode white space, here an ideographic space and a tab, separates words, and each word
  // is lowercased before matching.
  EXPECT_EQ(dof_flags("dx\u3000RY\t dz"), (Flags6{true, false, true, false, true, false}));
  struct Case {
    std::function<void()> read;
    std::string text;
  };
  // Messages quote the ASCII-lowercased word, so 'DX' becomes 'dx' and 'Fw' becomes 'fw', while
  // spaces and non-ASCII letters are kept; the explicit lengths keep an embedded NUL byte in both
  // the input and the message.
  const Case cases[] = {
      {[] { dof_index(" dx"); }, "unknown DOF ' dx'"},
      {[] { dof_index(std::string_view("DX\0y", 4)); }, std::string("unknown DOF 'dx\0y'", 18)},
      {[] { dof_index("\u00c9"); }, "unknown DOF '\u00c9'"},  // only ASCII letters are lowered
      {[] { component_index("n "); }, "unknown component 'n '"},
      {[] { dof_flags("dx dq"); }, "unknown DOF 'dq'"},
      {[] { soil_axis("Fw"); }, "unknown soil axis 'fw' (expected fx/fy/fz/mx)"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << "expected " << c.text;
    } catch (const WordError& e) {
      EXPECT_EQ(e.text(), c.text);
    }
  }
}

TEST(Words, SplitAtUnicodeWhiteSpaceRuns) {
  // No-break and em spaces count as white space, and so does the line separator in the next check.
  EXPECT_EQ(split_whitespace("  dx\u00a0\u2003dy\n"), (std::vector<std::string_view>{"dx", "dy"}));
  EXPECT_TRUE(split_whitespace("\u2028 ").empty());
  // A truncated multi-byte tail is kept as a word of its own bytes.
  EXPECT_EQ(split_whitespace("dx \xe2\x80"), (std::vector<std::string_view>{"dx", "\xe2\x80"}));
}

}  // namespace
}  // namespace brq_model
