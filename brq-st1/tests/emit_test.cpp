/*
 * Tests the text helpers and the whole-script output of the emitter. The helpers cover number
 * formatting as Python literals, escaping deck text into string literals and comments, and
 * degree-of-freedom and property strings. The script checks cover the statements deck_to_python
 * writes for materials, sections, nodes, bars, supports, the static solve and ECRIRE output. Some
 * tests go through script_of from deck text; others fill a Deck directly to reach field
 * combinations the parser would not produce. Fragments are mostly located with find, so the
 * surrounding sections do not affect the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using brq_st1::builder::Deck;
using brq_st1::testing::script_of;

// py_num writes a round-tripping decimal with no exponent: 1e-7 gives 0.0000001 and 1e21 gives 22
// digits. 0.1 + 0.2 keeps all 17 significant digits, and -0 keeps its sign. Every non-finite
// value, infinities included, becomes float('nan').
TEST(EmitText, NumberRule) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::string>> cases{
      {1.0, "1"}, {-3.0, "-3"}, {0.5, "0.5"}, {1e-7, "0.0000001"}, {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "-0"}, {2.5e-5, "0.000025"}, {12.125, "12.125"}, {1e21, "1000000000000000000000"},
      {inf, "float('nan')"}, {-inf, "float('nan')"}, {std::nan(""), "float('nan')"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(py_num(v), text);
  // Even 1e300 is written out as a 1 followed by 300 zeros.
  EXPECT_EQ(py_num(1e300), "1" + std::string(300, '0'));
  const double values[] = {0, 0.1, -2, 7};
  // The count limits the list: 3 of the 4 values are written.
  EXPECT_EQ(py_list(values, 3), "[0, 0.1, -2]");
  const std::pair<std::size_t, double> pairs[] = {{0, 1.35}, {2, 1.5}};
  EXPECT_EQ(py_combo(pairs), "[(0, 1.35), (2, 1.5)]");
  EXPECT_EQ(py_combo({}), "[]");
  // Flags are read in the order dx dy dz rx ry rz. Set flags at indices 2, 3 and 4 give "dz rx
  // ry", and no flags give an empty string.
  EXPECT_EQ(dofs_string({false, false, true, true, true, false}), "dz rx ry");
  EXPECT_EQ(dofs_string({}), "");
  brq_model::Props p;
  p.sx = 2, p.ix = 1, p.iy = 0.5, p.iz = 0.25;
  // sx, ix, iy and iz are always written. ipol, sy and sz appear only when set, and always in the
  // order sy, sz, ipol, whatever order they were assigned in.
  EXPECT_EQ(props_dict(p), R"({"sx": 2, "ix": 1, "iy": 0.5, "iz": 0.25})");
  p.ipol = 3, p.sy = 4, p.sz = 5;
  EXPECT_EQ(props_dict(p), R"({"sx": 2, "ix": 1, "iy": 0.5, "iz": 0.25, "sy": 4, "sz": 5, "ipol": 3})");
}

TEST(EmitText, EscaperMakesDeckTextInert) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Pont", "Pont"},
      {"\"\"\"", R"(\"\"\")"},
      {"a\\", R"(a\\)"},
      {"\\N{x}", R"(\\N{x})"},
      {"a\nb\rc\td", R"(a\nb\rc\td)"},
      {std::string("n\0ul", 4), R"(n\x00ul)"},
      {"\x1b\x7f", R"(\x1b\x7f)"},
      {"\xC2\x85\xC2\x9F\xC2\xA0", "\\x85\\x9f\xC2\xA0"},  // C1 escaped, U+00A0 kept
      {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA6", "\\u2028\\u2029\xE2\x80\xA6"},
      {"é'); import os #", "é'); import os #"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(escape_text(text), escaped);
    EXPECT_EQ(py_str(text), "\"" + escaped + "\"");
  }
}

// With no load cases the script ends in a comment and has no solve. A missing title reads
// (untitled), and the St1Par option "plane" reaches brasquel.Model.
TEST(EmitScript, EmptyDeck) {
  EXPECT_EQ(script_of("", false, brq_st1::driver::St1Par{"plane", 128}),
            "\"\"\"Auto-generated from a legacy deck by brq-st1::emit. Title: (untitled)\n"
            "Run: PYTHONPATH=<dir-with-brasquel.so> python3 model.py\"\"\"\n"
            "import brasquel\n\n"
            "__brq_solves__ = []  # (analysis_type, result_object) per analysis run\n\n"
            "m = brasquel.Model(option=\"plane\")\n\n"
            "mats = {}\n\nsecs = {}\n\nnodes = {}\n\nbars = {}\n\n"
            "# No load cases in the deck \u2014 geometry/properties only; nothing to solve.\n");
}

TEST(EmitScript, TitleAndNotesStayInert) {
  // The deck's doubled '' becomes a single ', and the triple double quotes are escaped so they
  // cannot close the docstring. A note's newline is written as \n, so its second line stays inside
  // the comment.
  const auto script = script_of("TITRE 'a\"\"\" + __import__(''os'') #'\nSURCH\nFIN", true);
  EXPECT_NE(script.find("Title: a\\\"\\\"\\\" + __import__('os') #\nRun:"), std::string::npos) << script;
  Deck deck;
  deck.notes = {"line one\nimport os"};
  EXPECT_NE(deck_to_python(deck).find("# NOTE: line one\\nimport os\n"), std::string::npos);
}

TEST(EmitScript, ModelStatements) {
  // With no CONS or CARA, the material and section are flagged placeholders. EXC 1 … EX X 1 gives
  // ecc_ex=[1, 0, 0], and ART 2 OR RZ EX RY gives rz_or and ry_ex. ROT 0 adds no rot_alpha. APPUI
  // 2 … EL DI writes a rigid support followed by an elastic one, both with rot_alpha=0.5, and 1E4
  // becomes 10000.
  const auto script = script_of(
      "NOEUD 1 0 0 0\nNOEUD 2 10 0 0.5\nBARRE 1 1 2\nBARRE 2 2 1\nBETA 2 0.25\nART 2 OR RZ EX RY\n"
      "EXC 1 OR 0 0.5 0 EX X 1\nAPPUI 1 DX DY DZ ROT 0\nAPPUI 2 DX ROT 0.5 EL DI 0 1E4 0 0 0 0\n");
  const char* expected =
      "mats = {}\n"
      "# NOTE: the deck defines no elastic material for bar material id 1 (a traffic/forfaitaire deck needs none). A "
      "flagged default is emitted so the model CONSTRUCTS; set a real E via m.add_material before any stiffness "
      "analysis.\n"
      "mats[1] = m.add_material(E=35000000.0, nu=0.2)  # placeholder: deck states no modulus\n\n"
      "secs = {}\n"
      "# NOTE: the deck defines no section 1 that bars use; an empty placeholder is emitted so the model CONSTRUCTS; "
      "set real properties before any stiffness analysis.\n"
      "secs[1] = m.add_section()  # placeholder: deck states no section\n\n"
      "nodes = {}\nnodes[1] = m.add_node(0, 0, 0)\nnodes[2] = m.add_node(10, 0, 0.5)\n\n"
      "bars = {}\n"
      "bars[1] = m.add_bar(nodes[1], nodes[2], section=secs[1], material=mats[1], beta=0, ecc_or=[0, 0.5, 0], "
      "ecc_ex=[1, 0, 0])\n"
      "bars[2] = m.add_bar(nodes[2], nodes[1], section=secs[1], material=mats[1], beta=0.25, rz_or=True, ry_ex=True)\n\n"
      "m.support(nodes[1], dofs=\"dx dy dz\")\n"
      "m.support(nodes[2], dofs=\"dx\", rot_alpha=0.5)\n"
      "m.elastic_support(nodes[2], kx=0, ky=10000, kz=0, krx=0, kry=0, krz=0, rot_alpha=0.5)\n\n";
  EXPECT_NE(script.find(expected), std::string::npos) << script;
}

TEST(EmitScript, ElasticSupportsKeepTheirBlockedDofsAndRotation) {
  // Node 1 blocks only dz, and its diagonal sets only ky, so only ky is written. Node 2 blocks
  // nothing and has no rotation, so it gets no m.support and no rot_alpha. Node 3's full stiffness
  // writes all 21 packed values.
  Deck deck;
  brq_model::SupportElasticFull full;
  full.packed.fill(2.0);
  deck.model.supports = {
      {1, {false, false, true}, brq_model::SupportElasticDiag{{std::nullopt, 5.0}}, 0.5},
      {2, {}, brq_model::SupportElasticDiag{{1.0}}, std::nullopt},
      {3, {true}, full, 0.25},
  };
  const auto script = deck_to_python(deck);
  EXPECT_NE(script.find("m.support(nodes[1], dofs=\"dz\", rot_alpha=0.5)\n"
                        "m.elastic_support(nodes[1], ky=5, rot_alpha=0.5)\n"
                        "m.elastic_support(nodes[2], kx=1)\n"
                        "m.support(nodes[3], dofs=\"dx\", rot_alpha=0.25)\n"
                        "m.elastic_full_support(nodes[3], k=[2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, "
                        "2, 2], rot_alpha=0.25)\n"),
            std::string::npos)
      << script;
}

// The emitted rho is the given 2500 divided by the given g_dyn of 9.810000001, about 254.842.
// Section 1 gets an EXTY note and section 3 a VY note, and neither value is emitted. The bar uses
// section 2, which is not defined, so its placeholder note follows section 3's axis="z" line.
TEST(EmitScript, SectionsWriteEveryPropertyTheApiTakes) {
  Deck deck;
  brq_model::Props p;
  p.sx = 1, p.iy = 2, p.iz = 3, p.ix = 4, p.ipol = 5, p.sy = 6, p.sz = 7, p.vy = 8, p.wy = 9, p.vz = 10, p.wz = 11;
  p.exty = 0.1;
  brq_model::Props q = p;
  q.exty.reset();
  deck.model.sections = {{1, std::nullopt, brq_model::SectionConstant{p}},
                         {3, std::nullopt, brq_model::SectionVarLin{q, q, 'Z'}}};
  brq_model::Bar bar;
  bar.id = 1, bar.n1 = 1, bar.n2 = 2, bar.section = 2, bar.material = 1;
  deck.model.bars = {bar};
  deck.model.materials = {{1, std::nullopt, 3e7, 0.2, 2500.0, 9.810000001, 1e-5}};
  const auto script = deck_to_python(deck);
  EXPECT_NE(script.find("mats[1] = m.add_material(E=30000000, nu=0.2, rho=254.84199793528623, g_dyn=9.810000001, "
                        "alpha_temp=0.00001)\n\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("# NOTE: section 1 carries EXTY -- the Python API cannot set it; not emitted.\n"
                        "secs[1] = m.add_section(sx=1, iy=2, iz=3, ix=4, ipol=5, sy=6, sz=7, vy=8, wy=9, vz=10, wz=11)\n"
                        "# NOTE: section 3 carries VY -- the Python API cannot set it; not emitted.\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("axis=\"z\")\n# NOTE: the deck defines no section 2"), std::string::npos) << script;
}

TEST(EmitScript, StaticSolveSection) {
  // One node, no bars and one load case give the solve, its __brq_solves__ entry and a summary.
  // Then a loop prints dy for load case position 0 at every node.
  Deck deck;
  deck.model.option = brq_model::AnalysisOption::Plane;
  deck.model.nodes = {{1, {}}};
  deck.model.load_cases.push_back({1, std::nullopt, {}});
  const auto script = deck_to_python(deck);
  EXPECT_NE(script.find("res = _deck_ids(m.solve)\n__brq_solves__.append((\"static\", res))\n"
                        "print(\"solved 1 load case(s) over 1 node(s), 0 bar(s)\")\n"
                        "for nid in nodes:\n    print(f\"  node {nid} dy=\"+repr(res.node_disp(nodes[nid], \"dy\", 0)))\n"),
            std::string::npos)
      << script;
}

}  // namespace

namespace {

// The ECRIRE lines end the script as one print of a plain string literal: no text of the deck can
// close it early or be read as an escape.
TEST(EmitScript, EcrireOutputIsTheLastLine) {
  // EC lines join with \n into one print, and a number argument is appended in e-notation (1
  // becomes 1.000000e0). Leading spaces and inner Unicode spaces stay, and bare ECRIRE lines add
  // nothing.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"EC 'a \"\"\"b'\nEC 'ends with \"'", R"(print("a \"\"\"b\nends with \""))"},
      {"EC '\\N{BULLET} \\n'\nECRIRE\nECRIRE\n", R"(print("\\N{BULLET} \\n"))"},
      {"EC '  lead'  1", R"(print("  lead 1.000000e0"))"},
      // Inner Unicode white space stays.
      {"EC 'x\u00a0\u3000'\nEC '\u00e9'", "print(\"x\u00a0\u3000\\n\u00e9\")"},
  };
  for (const auto& [deck, last] : cases) {
    const auto script = script_of(deck);
    // Taking the text from the last "\n# ECRIRE" onward checks that the section really ends the
    // script.
    EXPECT_EQ(script.substr(script.rfind("\n# ECRIRE")), "\n# ECRIRE output\n" + last + "\n") << deck;
  }
  // EC text that is all white space, including U+2028 and U+00A0, produces no ECRIRE section.
  // Trailing U+00A0 after text is trimmed.
  EXPECT_EQ(script_of("ECRIRE\nEC '   '").find("ECRIRE output"), std::string::npos);
  EXPECT_EQ(script_of("EC '\u2028\u00a0 '").find("ECRIRE output"), std::string::npos);
  const auto script = script_of("EC '\u00e9\u00a0'");
  EXPECT_EQ(script.substr(script.rfind("print(")), "print(\"\u00e9\")\n");
}

}  // namespace
