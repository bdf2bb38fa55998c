// Viewer documents: their exact text, the names and numbers inside them, the checks of the write
// paths, and the mesh and fields made from a model and its results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "brq_analysis/results/static_results.hpp"
#include "brq_io/text_file.hpp"
#include "brq_io/viewer_files.hpp"
#include "brq_model/model.hpp"
#include "brq_testing/host_stop.hpp"
#include "io_failure.hpp"

namespace {

using brq_io::CellScalar;
using brq_io::PointVector;
using brq_io::ViewerCell;
using brq_io::ViewerPoint;
using brq_io::VtuArrays;

// These two values feed both the finiteness checks and the number-formatting tests; the tests
// match them as emitted text, never by comparing values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Golden documents live under the viewer folder of the test data root that BRQ_IO_TEST_DATA
// expands to; for example, the stem frame with .vtu resolves to that root plus /viewer/frame.vtu.
std::string golden_path(const std::string& name) { return std::string(BRQ_IO_TEST_DATA) + "/viewer/" + name; }

// BRQ_WRITE_GOLDEN=1 rewrites the files from the current output, for review in the diff.
void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = golden_path(name);
  // Only the variable's presence is tested, so any value, even an empty one, rewrites the file
  // before the comparison, and the EXPECT_EQ below then passes against the fresh text.
  if (std::getenv("BRQ_WRITE_GOLDEN") != nullptr) brq_io::write_text_file(path, text);
  // The name is streamed into the failure message so that a mismatch shows which golden document
  // differs.
  EXPECT_EQ(text, brq_io::read_text_file(path)) << name;
}

// Three points, and two cells sharing point 1; two displacement fields with one vector per point,
// one of them with a minus sign in its case name; and two cell fields with one value per cell.
// Values such as -0.0, 1e-7 and 1e21 exercise the number formatting.
VtuArrays frame_arrays() {
  VtuArrays a;
  a.points = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0.5}};
  a.cells = {{0, 1}, {1, 2}};
  a.vectors = {{"disp_case1", {{0, 0, 0}, {0.001, -0.0, 0}, {0.25, 2, -1e-7}}},
               {"disp_case-2", {{0, 0, 0}, {1, 1, 1}, {-3, 0, 0}}}};
  a.cell_fields = {{"N_case0", {10, -2.5}}, {"Ty_case0", {0, 1e21}}};
  return a;
}

TEST(ViewerDocuments, GoldenTexts) {
  // The second point carries a negative zero and a huge exponent, and each scalar field holds one
  // value per point.
  const std::vector<ViewerPoint> cloud = {{0, 0, 1e-7}, {1.5, -0.0, 1e21}};
  const std::vector<CellScalar> fields = {{"T", {20, 1.0}}, {"sigma", {-2.5, 0.1}}};
  expect_golden("cloud.vtp", brq_io::vtp_string(cloud, fields));
  // With no points and no fields the writer must still produce a whole document, pinned by
  // no_point.vtp.
  expect_golden("no_point.vtp", brq_io::vtp_string({}, {}));

  // no_case keeps the mesh but drops every field.
  VtuArrays no_case = frame_arrays();
  no_case.vectors.clear();
  no_case.cell_fields.clear();
  // no_cell drops the cells but keeps one cell field with zero values, which matches the zero
  // cells.
  VtuArrays no_cell = frame_arrays();
  no_cell.cells.clear();
  no_cell.cell_fields = {{"N_case0", {}}};
  struct Case {
    const char* stem;
    VtuArrays arrays;
  } cases[] = {{"frame", frame_arrays()}, {"no_case", no_case}, {"no_cell", no_cell}, {"no_point", {}}};
  // Both mesh writers render the same arrays, so each .vtu golden has an .xdmf twin with the same
  // stem; a default VtuArrays gives an entirely empty mesh.
  for (const Case& c : cases) {
    const VtuArrays& a = c.arrays;
    expect_golden(std::string(c.stem) + ".vtu", brq_io::vtu_string_with_cells(a.points, a.cells, a.vectors, a.cell_fields));
    expect_golden(std::string(c.stem) + ".xdmf", brq_io::xdmf_string(a.points, a.cells, a.vectors, a.cell_fields));
  }
}

// Document numbers never use exponent form: 1e-7 becomes 0.0000001 and 1e21 becomes a 22-digit
// integer. A negative zero keeps its sign, NaN and the infinities are spelled NaN, inf and -inf,
// and each triple sits on its own line indented by ten spaces.
TEST(ViewerDocuments, DocumentNumbersArePositional) {
  const std::vector<ViewerPoint> points = {{0, 0, 1e-7}, {1.0, -0.0, 1e21}, {kNaN, kInf, -kInf}};
  const std::string text = brq_io::vtp_string(points, {});
  EXPECT_NE(text.find("\n          0 0 0.0000001\n"), std::string::npos);
  EXPECT_NE(text.find("\n          1 -0 1000000000000000000000\n"), std::string::npos);
  EXPECT_NE(text.find("\n          NaN inf -inf\n"), std::string::npos);
}

// Every name the writers emit is escaped for a double-quoted attribute; a character that XML 1.0
// cannot carry, and bytes that are not UTF-8, are replaced by U+FFFD (one per maximal ill-formed
// subpart), since the string writers never fail. The write paths refuse such a name instead.
struct NameCase {
  const char* what;
  std::string name;
  // The form the string writers put inside the double-quoted attribute, with one replacement for
  // each refused character or ill-formed subpart.
  std::string written;
  std::string refusal;  // what the check names, "" for a name that is written as it is
  std::string shown;    // the name in the refusal
};
// The text that stands in the written name for each piece the writers cannot carry.
const std::string kReplacement = "\xEF\xBF\xBD";
const NameCase kNames[] = {
    {"markup and white space", "a&<>\"\t\n\r z", "a&amp;&lt;&gt;&quot;&#9;&#10;&#13; z", ""},
    {"DEL, NEL, U+D7FF, U+E000", "\x7F\xC2\x85\xED\x9F\xBF\xEE\x80\x80", "\x7F\xC2\x85\xED\x9F\xBF\xEE\x80\x80", ""},
    {"U+FFFD and the planes above", "\xEF\xBF\xBD\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF",
     "\xEF\xBF\xBD\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF", ""},
    {"control character", "T\x01", "T" + kReplacement, "a control character", "T\\u{1}"},
    {"NUL", std::string("T\0", 2), "T" + kReplacement, "a control character", "T\\u{0}"},
    {"U+FFFE", "T\xEF\xBF\xBE", "T" + kReplacement, "the character U+FFFE", "T\\u{fffe}"},
    {"U+FFFF after a valid name part", "ab\xEF\xBF\xBF", "ab" + kReplacement, "the character U+FFFF", "ab\\u{ffff}"},
    {"encoded surrogate", "T\xED\xA0\x80", "T" + kReplacement + kReplacement + kReplacement,
     "a byte sequence that is not UTF-8", "T" + kReplacement + kReplacement + kReplacement},
    {"overlong slash", "\xC0\xAF", kReplacement + kReplacement, "a byte sequence that is not UTF-8",
     kReplacement + kReplacement},
    {"overlong three-byte slash", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement,
     "a byte sequence that is not UTF-8", kReplacement + kReplacement + kReplacement},
    {"overlong four-byte slash", "\xF0\x80\x80\xAF", kReplacement + kReplacement + kReplacement + kReplacement,
     "a byte sequence that is not UTF-8", kReplacement + kReplacement + kReplacement + kReplacement},
    {"truncated sequence", "x\xE2\x82", "x" + kReplacement, "a byte sequence that is not UTF-8", "x" + kReplacement},
    {"above U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement,
     "a byte sequence that is not UTF-8", kReplacement + kReplacement + kReplacement + kReplacement},
};

// The mesh of a large model is written for seconds: the document looks for Ctrl-C every few
// thousand numbers, and a stop at any look ends the call.
TEST(ViewerDocuments, LargeDocumentsLookForCtrlC) {
  std::vector<ViewerPoint> points;
  // Forty thousand points make 120,000 numbers, far more than the few thousand between looks, so
  // the call passes many looks before it ends.
  for (int i = 0; i < 40'000; ++i) points.push_back({static_cast<double>(i), 0.5, 0.25});
  // The string is discarded: the test only asks whether a stop at each look ends the call.
  EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)brq_io::vtp_string(points, {}); }, 9));
}

TEST(ViewerDocuments, NamesAreEscapedOrReplaced) {
  const std::vector<ViewerPoint> one = {{0, 0, 0}};
  // Each name must come out in the same written form in every attribute of all three string
  // writers, whichever role the field plays.
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    const std::vector<CellScalar> scalars = {{c.name, {1}}};
    const std::vector<PointVector> vectors = {{c.name, {{0, 0, 0}}}};
    const std::string vtp = brq_io::vtp_string(one, scalars);
    EXPECT_NE(vtp.find("<PointData Scalars=\"" + c.written + "\">"), std::string::npos);
    EXPECT_NE(vtp.find("Name=\"" + c.written + "\" format"), std::string::npos);
    // With one point and no cells, vectors land in PointData and scalars in CellData.
    const std::string vtu = brq_io::vtu_string_with_cells(one, {}, vectors, scalars);
    EXPECT_NE(vtu.find("<PointData Vectors=\"" + c.written + "\">"), std::string::npos);
    EXPECT_NE(vtu.find("<CellData Scalars=\"" + c.written + "\">"), std::string::npos);
    const std::string xdmf = brq_io::xdmf_string(one, {}, vectors, scalars);
    EXPECT_NE(xdmf.find("<Attribute Name=\"" + c.written + "\" AttributeType=\"Vector\""), std::string::npos);
    EXPECT_NE(xdmf.find("<Attribute Name=\"" + c.written + "\" AttributeType=\"Scalar\""), std::string::npos);
  }
}

TEST(ViewerChecks, NamesXmlCannotCarryAreRefused) {
  const std::vector<ViewerPoint> one = {{0, 0, 0}};
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    // When the row's refusal is empty the expected result is "no error", the text io_failure
    // returns when nothing throws; otherwise it is the full refusal message built from kind, shown
    // name and refusal.
    const auto refused = [&](const char* kind) {
      return c.refusal.empty() ? "no error"
                               : "model error: " + std::string(kind) + " '" + c.shown + "' has a name with " +
                                     c.refusal + " that XML cannot carry";
    };
    EXPECT_EQ(io_failure([&] { brq_io::check_vtp(one, std::vector<CellScalar>{{c.name, {1}}}); }),
              refused("scalar field"));
    // The model documents check their names after the values, in field order.
    VtuArrays arrays{.points = one, .vectors = {{"disp_case1", {{0, 0, 0}}}, {c.name, {{0, 0, 0}}}}};
    // The parent directory does not exist. An accepted name therefore reaches the file system and
    // fails with the write error, which shows that a refused name is caught before any file is
    // opened.
    const std::string missing_dir = (std::filesystem::temp_directory_path() / "brq_no_such_dir" / "m").string();
    const std::string write_error = "write error: " + missing_dir + ": No such file or directory";
    const auto written = [&](const char* kind) { return c.refusal.empty() ? write_error : refused(kind); };
    EXPECT_EQ(io_failure([&] { brq_io::write_vtu(missing_dir, arrays); }), written("vector field"));
    arrays.vectors.clear();
    // There are no cells, so an empty value list passes the length check and leaves only the name
    // to be judged.
    arrays.cell_fields = {{c.name, {}}};
    EXPECT_EQ(io_failure([&] { brq_io::write_xdmf(missing_dir, arrays); }), written("cell field"));
  }
}

// check_finite looks at points, then vectors, then cell fields, and reports only the first
// failure. Each case adds a later bad array to show that the earlier one wins.
TEST(ViewerChecks, FirstFailureInOrder) {
  const std::vector<ViewerPoint> good = {{0, 0, 0}, {1, 2, 3}};
  // Point 2 is the first non-finite point. Error messages write its coordinates in short form,
  // with 0.0 keeping a decimal point.
  const std::vector<ViewerPoint> bad_point = {{0, 0, 0}, {1e-5, 1.5e20, 2}, {0.0, kNaN, 1.0}};
  const std::vector<PointVector> bad_vector = {{"disp_case1", {{0, 0, 0}, {0, 0, 0}}},
                                               {"disp_case2", {{0, 0, 0}, {0, -kInf, 0}}}};
  const std::vector<CellScalar> bad_cell = {{"N_case0", {1}}, {"Ty_case0", {kNaN}}};
  struct Case {
    const char* what;
    std::vector<ViewerPoint> points;
    std::vector<PointVector> vectors;
    std::vector<CellScalar> cells;
    std::string message;
  } cases[] = {
      {"clean", good, {}, {}, "no error"},
      {"point first", bad_point, bad_vector, bad_cell,
       "model error: point 2 has a non-finite coordinate [0.0, NaN, 1.0]"},
      {"vector before cell", good, bad_vector, bad_cell, "model error: vector field 'disp_case2' has a non-finite value"},
      {"cell", good, {}, bad_cell, "model error: cell field 'Ty_case0' has a non-finite value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(io_failure([&] { brq_io::check_finite(c.points, c.vectors, c.cells); }), c.message) << c.what;
  }
  // Messages use exponent form here (1e-5, 1.5e20), unlike the positional numbers of the
  // documents.
  const std::vector<ViewerPoint> exponent_point = {{1e-5, 1.5e20, -kInf}};
  EXPECT_EQ(io_failure([&] { brq_io::check_finite(exponent_point, {}, {}); }),
            "model error: point 0 has a non-finite coordinate [1e-5, 1.5e20, -inf]");
}

// For each field, in order, check_vtp judges the name, then the length, then the values, and all
// points are checked before any field. In "length before values" the NaN goes unreported, and in
// "field order" A's short length wins over B's bad name.
TEST(ViewerChecks, PolyDataFieldChecks) {
  const std::vector<ViewerPoint> two = {{0, 0, 0}, {1, 0, 0}};
  struct Case {
    const char* what;
    std::vector<CellScalar> fields;
    std::string message;
  } cases[] = {
      {"clean, escapable name", {{"a&<>\"\tb", {1, 2}}}, "no error"},
      {"length before values", {{"T", {kNaN, 1, 2}}}, "model error: scalar field 'T' has 3 values but there are 2 points"},
      {"values", {{"T", {1, 2}}, {"S", {1, kInf}}}, "model error: scalar field 'S' has a non-finite value"},
      {"name first", {{"T\x01", {kNaN}}},
       "model error: scalar field 'T\\u{1}' has a name with a control character that XML cannot carry"},
      {"field order", {{"A", {1}}, {"B\x1f", {1, 2}}}, "model error: scalar field 'A' has 1 values but there are 2 points"},
  };
  for (const Case& c : cases) EXPECT_EQ(io_failure([&] { brq_io::check_vtp(two, c.fields); }), c.message) << c.what;
  // The bad point is reported even though the field after it has both a refused name and too few
  // values.
  const std::vector<ViewerPoint> bad = {{kNaN, 0, 0}};
  const std::vector<CellScalar> bad_name = {{"T\x01", {}}};
  EXPECT_EQ(io_failure([&] { brq_io::check_vtp(bad, bad_name); }),
            "model error: point 0 has a non-finite coordinate [NaN, 0.0, 0.0]");
}

class ViewerWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name give each test its own directory under the temp path.
    dir_ = std::filesystem::temp_directory_path() /
           ("brq_viewer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // remove_all deletes the whole tree, including any files the test left behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Each file writer must store exactly the text of its string counterpart.
TEST_F(ViewerWrite, WritesTheStringDocument) {
  const VtuArrays a = frame_arrays();
  brq_io::write_vtu(path("m.vtu"), a);
  brq_io::write_xdmf(path("m.xdmf"), a);
  const std::vector<ViewerPoint> cloud = {{0, 0, 0}};
  const std::vector<CellScalar> fields = {{"T", {1}}};
  brq_io::write_vtp(path("c.vtp"), cloud, fields);
  EXPECT_EQ(brq_io::read_text_file(path("m.vtu")), brq_io::vtu_string_with_cells(a.points, a.cells, a.vectors, a.cell_fields));
  EXPECT_EQ(brq_io::read_text_file(path("m.xdmf")), brq_io::xdmf_string(a.points, a.cells, a.vectors, a.cell_fields));
  EXPECT_EQ(brq_io::read_text_file(path("c.vtp")), brq_io::vtp_string(cloud, fields));
}

// A refused document writes nothing and leaves an existing file as it was.
TEST_F(ViewerWrite, FailedCheckLeavesOldFile) {
  VtuArrays bad = frame_arrays();
  // A NaN in the second cell field makes both model documents fail the value check.
  bad.cell_fields[1].values[0] = kNaN;
  const std::vector<ViewerPoint> cloud = {{0, 0, 0}};
  // A field with zero values for one point fails the length check.
  const std::vector<CellScalar> short_field = {{"T", {}}};
  // Each target first holds "old", so that the test can see whether a refused write touched it.
  for (const char* name : {"m.vtu", "m.xdmf", "c.vtp"}) brq_io::write_text_file(path(name), "old");
  EXPECT_NE(io_failure([&] { brq_io::write_vtu(path("m.vtu"), bad); }), "no error");
  EXPECT_NE(io_failure([&] { brq_io::write_xdmf(path("m.xdmf"), bad); }), "no error");
  EXPECT_NE(io_failure([&] { brq_io::write_vtp(path("c.vtp"), cloud, short_field); }), "no error");
  for (const char* name : {"m.vtu", "m.xdmf", "c.vtp"}) EXPECT_EQ(brq_io::read_text_file(path(name)), "old") << name;
  // A refused write to a new path must not even create the file.
  EXPECT_NE(io_failure([&] { brq_io::write_vtu(path("new.vtu"), bad); }), "no error");
  EXPECT_FALSE(std::filesystem::exists(path("new.vtu")));
  // A valid document aimed at a missing subdirectory fails with the write error, which names the
  // full path and the system reason.
  EXPECT_EQ(io_failure([&] { brq_io::write_vtu(path("missing/m.vtu"), frame_arrays()); }),
            "write error: " + path("missing/m.vtu") + ": No such file or directory");
}

// ---- mesh and fields from a model ------------------------------------------------------------

brq_model::Bar bar(std::int64_t id, std::int64_t n1, std::int64_t n2) {
  // Only the id and the two end nodes are set; every other field keeps its default.
  brq_model::Bar b;
  b.id = id;
  b.n1 = n1;
  b.n2 = n2;
  return b;
}

// f_local[k] is base + k, so a base of 10 gives 10 through 21. Only span_load[1] is set, and the
// length is 2.0.
brq_analysis::BarForces forces(std::int64_t id, double base) {
  brq_analysis::BarForces f;
  f.bar = id;
  f.length = 2.0;
  for (std::size_t k = 0; k < 12; ++k) f.f_local[k] = base + static_cast<double>(k);
  f.span_load[1] = {0.5, 0.0, 0.0};
  return f;
}

// Node 7 appears twice (its last position counts), node 9 is unknown to the results, bar 2 ends
// at a node the model does not have, bar 3 has no record in case 0 and bar 1 has two.
struct Fixture {
  brq_model::Model model;
  brq_analysis::StaticResults results;
};
Fixture odd_frame() {
  Fixture f;
  // Node 7 appears at positions 0 and 2, and node 9 is at position 3.
  f.model.nodes = {{7, {0, 0, 0}}, {8, {2, 0, 0}}, {7, {0, 0, 1}}, {9, {2, 2, 0}}};
  f.model.bars = {bar(1, 7, 8), bar(2, 8, 99), bar(3, 8, 9)};
  brq_model::Model solved = f.model;
  // Dropping node 9 leaves the results three node entries; the 18 displacements are six per entry,
  // and the test reads position 2 at u[12..14].
  solved.nodes.pop_back();
  brq_analysis::CaseResult c0;
  c0.case_id = 5;
  for (std::size_t k = 0; k < 18; ++k) c0.u_full.push_back(0.1 * static_cast<double>(k + 1));
  c0.reactions.assign(18, 0.0);
  // Bar 1 has records with bases 10 and 30; the later 30 record must not be the one used.
  c0.bar_forces = {forces(1, 10.0), forces(2, 20.0), forces(1, 30.0)};
  brq_analysis::CaseResult c1 = c0;
  c1.case_id = -3;
  c1.bar_forces = {forces(3, 40.0)};
  f.results = brq_analysis::StaticResults::from_snapshots(solved, {c0, c1});
  return f;
}

// Points follow the model's node entries, duplicate included. Bar 1 (7, 8) becomes cell {2, 1}
// because node 7 maps to its last position, bar 2 is dropped because node 99 is missing, and bar 3
// (8, 9) becomes {1, 3}.
TEST(ViewerArrays, MeshAndFieldsFromModel) {
  const Fixture f = odd_frame();
  const VtuArrays a = brq_io::build_vtu_arrays(f.model, f.results);
  EXPECT_EQ(a.points, (std::vector<ViewerPoint>{{0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 2, 0}}));
  EXPECT_EQ(a.cells, (std::vector<ViewerCell>{{2, 1}, {1, 3}}));
  ASSERT_EQ(a.vectors.size(), 2u);
  // Vector fields are named by case_id (5, then -3), while the cell field names below end in
  // _case0.
  EXPECT_EQ(a.vectors[0].name, "disp_case5");
  EXPECT_EQ(a.vectors[1].name, "disp_case-3");
  const double* u = f.results.cases[0].u_full.data();
  // Both entries of node 7 read its one result (its last position, 2 in the solved node order).
  EXPECT_EQ(a.vectors[0].values,
            (std::vector<ViewerPoint>{{u[12], u[13], u[14]}, {u[6], u[7], u[8]}, {u[12], u[13], u[14]}, {0, 0, 0}}));
  ASSERT_EQ(a.cell_fields.size(), 6u);
  const char* names[] = {"N_case0", "Ty_case0", "Tz_case0", "Mx_case0", "My_case0", "Mz_case0"};
  const brq_analysis::BarForces first = forces(1, 10.0);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(a.cell_fields[k].name, names[k]);
    // Cell 0 takes bar 1's first record (base 10) at its start; cell 1 is bar 3, which has no
    // record in case 0, so it gets 0.
    EXPECT_EQ(a.cell_fields[k].values, (std::vector<double>{first.force_at(k, 0.0), 0.0})) << names[k];
  }
}

TEST(ViewerArrays, NoCaseGivesMeshOnly) {
  const Fixture f = odd_frame();
  // Results built with no case still let the mesh be made, with the same points and the same
  // dropped bar.
  const auto none = brq_analysis::StaticResults::from_snapshots(f.model, {});
  const VtuArrays a = brq_io::build_vtu_arrays(f.model, none);
  EXPECT_EQ(a.points.size(), 4u);
  EXPECT_EQ(a.cells.size(), 2u);
  EXPECT_TRUE(a.vectors.empty());
  EXPECT_TRUE(a.cell_fields.empty());
}

}  // namespace
