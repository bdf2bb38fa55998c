// Reading deck texts into records: defaults, forms, and the located reader messages.
#include "brq_io/deck_records.hpp"
#include "brq_testing/cpu_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using brq_io::IoError;
using brq_io::read_deck_yaml;

// Reads the text and expects the reader to throw an IoError of kind Yaml, then returns its what()
// text so a test can compare the whole located message. A successful read returns "no error",
// which turns a missing failure into an ordinary mismatch. Exceptions of other types are not
// caught and fail the test on their own.
std::string read_failure(const std::string& text, const std::string& source = "<string>") {
  try {
    (void)read_deck_yaml(text, source);
  } catch (const IoError& e) {
    EXPECT_EQ(e.kind(), IoError::Kind::Yaml);
    return e.what();
  }
  return "no error";
}

// A deck that sets only `option` still reads: every list field comes back empty, and `units`,
// `combinations` and `envelopes` test false, so they stay absent rather than being filled with
// defaults.
TEST(DeckReader, MinimalDeckHasEmptyListsAndAbsentBlocks) {
  const auto deck = read_deck_yaml("option: plane\n");
  EXPECT_EQ(deck.option, "plane");
  EXPECT_TRUE(deck.nodes.empty() && deck.bars.empty() && deck.load_cases.empty() && deck.study.empty());
  EXPECT_FALSE(deck.units || deck.combinations || deck.envelopes);
}

// Absent keys take defaults: nu 0.2, g_dyn 9.81, self-weight gravity 0 in the "global" frame, and
// bar_linear x1 0 and x2 1. Optional keys that are absent or null stay empty. Values keep their
// written form where the field is text, so `PLANE` stays upper case, and kind 1 and name 12 become
// "1" and "12". Integer and real fields accept YAML bases: id 0x10 reads as 16 and z 0o17 as 15.
TEST(DeckReader, DefaultsAndOptionalValues) {
  const auto deck = read_deck_yaml(
      "option: PLANE\n"
      "materials:\n  - {id: 1, E: 2, rho: null}\n"
      "sections:\n  - {id: 1, kind: 1, name: 12}\n"
      "nodes:\n  - {id: 0x10, x: 2, y: -0.5, z: 0o17}\n"
      "load_cases:\n  - id: 1\n    loads:\n      - type: self_weight\n      - {type: bar_linear, bar: 1}\n");
  EXPECT_EQ(deck.option, "PLANE");
  const auto& m = deck.materials.at(0);
  EXPECT_EQ(m.nu, 0.2);
  EXPECT_EQ(m.g_dyn, 9.81);
  EXPECT_FALSE(m.name || m.rho || m.alpha_temp);
  EXPECT_EQ(deck.sections.at(0).kind, "1");
  EXPECT_EQ(deck.sections.at(0).name, "12");
  EXPECT_EQ(deck.nodes.at(0).id, 16);
  EXPECT_EQ(deck.nodes.at(0).x, 2.0);
  EXPECT_EQ(deck.nodes.at(0).z, 15.0);
  const auto& self = deck.load_cases.at(0).loads.at(0);
  EXPECT_EQ(self.gx, 0.0);
  EXPECT_EQ(self.gy, 0.0);
  EXPECT_EQ(self.gz, 0.0);
  EXPECT_EQ(self.frame, "global");
  const auto& lin = deck.load_cases.at(0).loads.at(1);
  EXPECT_EQ(lin.x1, 0.0);
  EXPECT_EQ(lin.x2, 1.0);
  EXPECT_FALSE(lin.w1 || lin.w2);
}

// A key with nothing after it reads as an empty list for a list field and as absent for an
// optional block, and `~` is also absent.
TEST(DeckReader, EmptyValueIsAnEmptyListAndAbsentOptional) {
  const auto deck = read_deck_yaml("option: plane\nmaterials:\nunits:\nsupports:\n  - node: 1\n    elastic_diag: ~\n");
  EXPECT_TRUE(deck.materials.empty());
  EXPECT_FALSE(deck.units);
  EXPECT_FALSE(deck.supports.at(0).elastic_diag);
}

// The reader keeps both elastic blocks on the same support, with the lengths written (2 and 21).
// It does not choose between them.
TEST(DeckReader, BothElasticBlocksRead) {
  const auto deck = read_deck_yaml(
      "option: spatiale\nsupports:\n  - node: 1\n    elastic_diag: [1, 2]\n    elastic_full: [" +
      std::string("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21") + "]\n");
  EXPECT_EQ(deck.supports.at(0).elastic_diag->size(), 2u);
  EXPECT_EQ(deck.supports.at(0).elastic_full->size(), 21u);
}

TEST(DeckReader, RealForms) {
  const auto deck = read_deck_yaml(
      "option: plane\nnodes:\n"
      "  - {id: 1, x: 1e-400, y: -1e-400, z: .inf}\n"
      "  - {id: 2, x: -.INF, y: .NaN, z: +12.5e1}\n"
      "  - {id: 3, x: .5, y: 5., z: 123456789012345678901234567890}\n");
  const auto& n = deck.nodes;
  EXPECT_EQ(n[0].x, 0.0);
  EXPECT_FALSE(std::signbit(n[0].x));
  EXPECT_EQ(n[0].y, 0.0);
  EXPECT_TRUE(std::signbit(n[0].y));
  EXPECT_TRUE(std::isinf(n[0].z) && n[0].z > 0);
  EXPECT_TRUE(std::isinf(n[1].x) && n[1].x < 0);
  EXPECT_TRUE(std::isnan(n[1].y));
  EXPECT_EQ(n[1].z, 125.0);
  EXPECT_EQ(n[2].x, 0.5);
  EXPECT_EQ(n[2].y, 5.0);
  EXPECT_EQ(n[2].z, 123456789012345678901234567890.0);
}

// JSON text is accepted unchanged, since flow mappings and sequences are YAML.
TEST(DeckReader, JsonTextIsADeck) {
  const auto deck = read_deck_yaml(R"({"option": "grill", "nodes": [{"id": 1, "x": 0.5, "y": 0, "z": 0}]})");
  EXPECT_EQ(deck.option, "grill");
  EXPECT_EQ(deck.nodes.at(0).x, 0.5);
}

// An alias reads as a copy of its anchored mapping, so the second section gets sx 2 and iz 3.
TEST(DeckReader, AliasesReadAsTheirAnchor) {
  const auto deck = read_deck_yaml(
      "option: plane\nsections:\n  - {id: 1, kind: constant, props: &p {sx: 2, iz: 3}}\n"
      "  - {id: 2, kind: constant, props: *p}\n");
  EXPECT_EQ(deck.sections.at(1).props->sx, 2.0);
  EXPECT_EQ(deck.sections.at(1).props->iz, 3.0);
}

// A prefix in front of the text and CRLF line ends must change neither the values nor the recorded
// positions, and they must not change the columns in messages.
TEST(DeckReader, CrlfAndByteOrderMarkReadLikeThePlainText) {
  const std::string plain = "option: plane\nnodes:\n  - {id: 1, x: 1.5, y: 0, z: 0}\n";
  std::string crlf = "\xEF\xBB\xBF";
  // Each '\n' becomes "\r\n", so the two texts differ only in line ends and the prefix.
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto a = read_deck_yaml(plain);
  const auto b = read_deck_yaml(crlf);
  EXPECT_EQ(b.nodes.at(0).x, a.nodes.at(0).x);
  EXPECT_EQ(b.nodes.at(0).pos, a.nodes.at(0).pos);
  // `bad` is an unknown root key, so both texts fail at the same place. The messages are equal
  // only if neither '\r' nor the prefix is counted as a column.
  EXPECT_EQ(read_failure(crlf + "bad: 1\r\n"), read_failure(plain + "bad: 1\n"));
}

// Each message reads "source:line:column: key path: text". Unknown keys and empty values point at
// the key. Missing keys point at the start of the mapping, for example the '{' at column 5. Wrong
// values point at the value itself.
TEST(DeckReader, MessagesNameSourceLineColumnAndKeyPath) {
  // The root keys in the order every unknown-root-key message lists them.
  const std::string keys =
      "option, units, materials, sections, nodes, bars, supports, cable_elements, load_cases, study, combinations, "
      "envelopes";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"no option", "nodes: []\n", "<string>:1:1: (root): missing required key `option`"},
      {"case of a key", "Option: plane\n", "<string>:1:1: Option: unknown key `Option` (expected one of: " + keys + ")"},
      {"nu null", "option: plane\nmaterials:\n  - {id: 1, E: 2, nu: null}\n",
       "<string>:3:23: materials[0].nu: expected a number, found null"},
      {"e for E", "option: plane\nmaterials:\n  - {id: 1, e: 3}\n",
       "<string>:3:13: materials[0].e: unknown key `e` (expected one of: id, name, E, nu, rho, g_dyn, alpha_temp)"},
      {"node without z", "option: plane\nnodes:\n  - {id: 1, x: 0, y: 0}\n",
       "<string>:3:5: nodes[0]: missing required key `z`"},
      {"bar without section and material", "option: plane\nbars:\n  - {id: 1, n1: 1, n2: 2}\n",
       "<string>:3:5: bars[0]: missing required key `section`"},
      {"materials null", "option: plane\nmaterials: null\n", "<string>:2:12: materials: expected a sequence, found null"},
      {"empty value stands at its key", "option: plane\nmaterials:\n  - id: 1\n    E: 2\n    nu:\n",
       "<string>:5:5: materials[0].nu: expected a number, found an empty value"},
      {"materials tilde", "option: plane\nmaterials: ~\n", "<string>:2:12: materials: expected a sequence, found null"},
      {"anchored null", "option: plane\nmaterials: &m null\nunits: *m\n",
       "<string>:2:12: materials: expected a sequence, found null"},
      {"anchored null on its own line", "option: plane\nmaterials: &m\n  ~\n",
       "<string>:2:12: materials: expected a sequence, found null"},
      {"two-number ecc", "option: plane\nbars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, ecc_or: [0.0, 0.1]}\n",
       "<string>:3:60: bars[0].ecc_or: expected a sequence of 3 numbers, found 2"},
      {"four-number zone", "option: plane\nbars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, soil_zones: [[1, 2, 3, 4]]}\n",
       "<string>:3:65: bars[0].soil_zones[0]: expected a sequence of 5 numbers, found 4"},
      {"quoted coordinate", "option: plane\nnodes:\n  - {id: 1, x: \"1\", y: 0, z: 0}\n",
       "<string>:3:16: nodes[0].x: expected a number, found the quoted text \"1\""},
      {"real id", "option: plane\nnodes:\n  - {id: 1.0, x: 0, y: 0, z: 0}\n",
       "<string>:3:10: nodes[0].id: expected an integer, found '1.0'"},
      {"id out of range", "option: plane\nnodes:\n  - {id: 9223372036854775808, x: 0, y: 0, z: 0}\n",
       "<string>:3:10: nodes[0].id: integer out of range: '9223372036854775808'"},
      {"real overflow", "option: plane\nnodes:\n  - {id: 1, x: 1e309, y: 0, z: 0}\n",
       "<string>:3:16: nodes[0].x: number out of range: '1e309'"},
      {"negative count", "option: plane\nstudy:\n  - {bar: 1, divisions: -1}\n",
       "<string>:3:25: study[0].divisions: a count cannot be negative, found '-1'"},
      {"undeclared load key", "option: plane\nload_cases:\n  - id: 1\n    loads:\n      - {type: nodal_force, force: 1}\n",
       "<string>:5:29: load_cases[0].loads[0].force: unknown key `force` (expected one of: type, node, bar, fx, fy, "
       "fz, mx, my, mz, frame, dx, dy, dz, rx, ry, rz, dt, gy, gz, gx, at, w1, w2, wmid, eps_x, kappa_x, kappa_y, "
       "kappa_z, x1, x2, e1, e2, jump, vy, vz)"},
      {"repeated key", "option: plane\noption: grill\n", "<string>:2:1: option: duplicate key `option`"},
      {"merge key", "option: plane\nnodes:\n  - <<: {id: 1}\n", "<string>:3:5: nodes[0].<<: unknown key `<<` (expected one of: id, x, y, z)"},
      {"two documents", "option: plane\n---\noption: plane\n", "<string>:2:1: (root): more than one YAML document"},
      {"empty text", "", "<string>:1:1: (root): no YAML document"},
      {"only comments", "# nothing\n", "<string>:1:1: (root): no YAML document"},
      {"empty root", "---\n", "<string>:2:1: (root): missing required key `option`"},
      {"list root", "- a\n", "<string>:1:1: (root): expected a mapping, found a sequence"},
      {"record as list", "option: plane\nnodes:\n  - [1, 2]\n", "<string>:3:5: nodes[0]: expected a mapping, found a sequence"},
      {"syntax error", "option: plane\nnodes: [\n", "<string>:3:1: nodes[0]: end of sequence flow not found"},
      {"columns count characters", "option: plane\nsections:\n  - {name: \"é\", id: x}\n",
       "<string>:3:21: sections[0].id: expected an integer, found 'x'"},
      {"alias to an unfinished anchor", "option: plane\nunits: &a [*a]\n",
       "<string>:2:12: units[0]: alias *a refers to a value that is not finished"},
  };
  // Every reader message carries the "YAML parse error: " prefix in front of the located text.
  for (const auto& c : cases) EXPECT_EQ(read_failure(c.text), "YAML parse error: " + c.message) << c.name;
}

// The source argument is printed verbatim in the location, where "<string>" appears by default.
TEST(DeckReader, SourceNameIsThePathGiven) {
  EXPECT_EQ(read_failure("nodes: []\n", "decks/beam.yaml"),
            "YAML parse error: decks/beam.yaml:1:1: (root): missing required key `option`");
}

// 127 nested sequences under `units` read without error, but 128 fail. The error lands on the
// 128th '[', at column 7 + 128 = 135 after "units: ". Its path lists one [0] for each of the 127
// enclosing sequences.
TEST(DeckReader, NestingBeyond128LevelsFails) {
  std::string deep = "option: plane\nunits: ";
  for (int k = 0; k < 127; ++k) deep += "[";
  for (int k = 0; k < 127; ++k) deep += "]";
  EXPECT_NO_THROW(read_deck_yaml(deep + "\n"));
  EXPECT_EQ(read_failure("option: plane\nunits: " + std::string(128, '[') + std::string(128, ']') + "\n"),
            "YAML parse error: <string>:2:135: units" + [] {
              std::string p;
              for (int k = 0; k < 127; ++k) p += "[0]";
              return p;
            }() + ": nesting deeper than 128 levels");
}

// Minified JSON puts a whole deck on one line; each node's column must not be counted from the
// line start again. The yardstick is the same deck with one node per line, read in the same test,
// in CPU seconds: a rescan of the line per node makes the one-line read quadratic, tens of times
// slower.
TEST(DeckReader, OneLineDeckReadsInLinearTime) {
  // Both texts share the same prefix and the same 40000 nodes. `text` keeps them on one line, and
  // `lines` puts a line break before every node after the first.
  std::string text = R"({"option": "plane", "nodes": [)";
  std::string lines = text;
  for (int k = 0; k < 40000; ++k) {
    const std::string node = std::string(R"({"id": )") + std::to_string(k + 1) + R"(, "x": 0.5, "y": 0, "z": 0})";
    text += (k ? ", " : "") + node;
    lines += (k ? ",\n" : "") + node;
  }
  // The key "é" comes after "], ", so its opening quote is at column text.size() + 4. The text
  // before it is ASCII, so its byte count equals its column count. The message must therefore
  // locate a key found after 40000 nodes on one line.
  EXPECT_EQ(read_failure(text + R"(], "é": 1})"),
            "YAML parse error: <string>:1:" + std::to_string(text.size() + 4) +
                ": é: unknown key `é` (expected one of: option, units, materials, sections, nodes, bars, supports, "
                "cable_elements, load_cases, study, combinations, envelopes)");
  // The node-per-line read is timed first, as the baseline for the one-line read.
  const brq_testing::CpuStopwatch lines_read;
  ASSERT_EQ(read_deck_yaml(lines + "]}").nodes.size(), 40000u);
  const double per_line = lines_read.seconds();
  const brq_testing::CpuStopwatch line_read;
  const auto deck = read_deck_yaml(text + "]}");
  const double one_line = line_read.seconds();
  // The one-line read may take up to three times the baseline plus half a second of slack.
  // Per-node rescans of the line would exceed this by far.
  EXPECT_LT(one_line, 3.0 * per_line + 0.5) << "one node per line: " << per_line << " s";
  ASSERT_EQ(deck.nodes.size(), 40000u);
  // The last node is the final piece of `text`, and `text` is all ASCII. Its '{' therefore sits at
  // column text.size() minus its own length plus 1.
  EXPECT_EQ(deck.nodes.back().pos.column, text.size() - std::string(R"({"id": 40000, "x": 0.5, "y": 0, "z": 0})").size() + 1);
}

// Ten anchors of ten aliases each would expand to 10^10 nodes.
TEST(DeckReader, AliasBombIsRefusedAtTheAliasThatCrossesTheBound) {
  // a0 holds 10 scalars. Each a_k lists 10 aliases of a_(k-1), so every alias of a4 stands for
  // 10^5 scalars.
  std::string text = "option: plane\nunits:\n  a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int k = 1; k < 10; ++k) {
    const std::string prev = "*a" + std::to_string(k - 1);
    text += "  a" + std::to_string(k) + ": &a" + std::to_string(k) + " [";
    for (int j = 0; j < 10; ++j) text += (j ? ", " : "") + prev;
    text += "]\n";
  }
  EXPECT_EQ(read_failure(text), "YAML parse error: <string>:8:47: units.a5[7]: aliases expand to more than 1000000 nodes");
}

}  // namespace
