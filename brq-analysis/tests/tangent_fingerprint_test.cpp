// Model and concrete-law fingerprints: the record texts written by hand, the real-number and name
// layouts, and which changes of a model or law change the hash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_model/builder.hpp"

namespace {

using namespace brq_model;
namespace fp = brq_analysis::tangent;
namespace dt = brq_analysis::tangent::debug_text;

// Two nodes, one bar, one material, one section, one clamp.
Model worked_example() {
  ModelBuilder b;
  Material m;
  m.e = 2.1e11;
  m.nu = 0.3;
  m.g_dyn = 0.0;
  b.add_material(m);
  b.add_section(SectionConstant{Props{.sx = 0.01, .ix = 1e-5, .iy = 2e-5, .iz = 3e-5}});
  b.add_node(0.0, 0.0, 0.0);
  b.add_node(10.0, 0.0, 0.0);
  Bar bar;
  bar.n1 = 1;
  bar.n2 = 2;
  bar.section = 1;
  bar.material = 1;
  b.add_bar(bar);
  // All six components blocked; the support text writes this as kind Rigid with rot_alpha None.
  b.add_support(Support{1, Flags6{true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  return b.model;
}

// Each debug_text function writes one part of the model as a list of records, with fields in order
// and optionals as None or Some(...). Both hashes below are pinned, so any change to a record
// layout or to the hash shows up here.
TEST(Fingerprint, WorkedExampleTextsAndHash) {
  const Model m = worked_example();
  // worked_example never sets the analysis option, so this is the default option's text.
  EXPECT_EQ(dt::option(m), "Spatiale");
  EXPECT_EQ(dt::nodes(m),
            "[Node { id: 1, pos: Vec3 { x: 0.0, y: 0.0, z: 0.0 } }, Node { id: 2, pos: Vec3 { x: 10.0, y: 0.0, z: "
            "0.0 } }]");
  EXPECT_EQ(dt::bars(m),
            "[Bar { id: 1, n1: 1, n2: 2, section: 1, material: 1, beta: 0.0, releases: EndReleases { ry_or: false, "
            "rz_or: false, ry_ex: false, rz_ex: false }, ecc_or: None, ecc_ex: None, soil: None, soil_zones: [] }]");
  EXPECT_EQ(dt::sections(m),
            "[Section { id: 1, name: None, kind: Constant(Props { sx: 0.01, sy: None, sz: None, ix: 1e-5, iy: 2e-5, "
            "iz: 3e-5, ipol: None, vy: None, wy: None, vz: None, wz: None, exty: None, extz: None }) }]");
  // A whole-number real keeps a trailing .0 and is written in full decimal, so e = 2.1e11 becomes
  // 210000000000.0. The section values below 1e-4 use exponent form, such as 1e-5.
  EXPECT_EQ(dt::materials(m),
            "[Material { id: 1, name: None, e: 210000000000.0, nu: 0.3, rho: None, g_dyn: 0.0, alpha_temp: None }]");
  EXPECT_EQ(dt::supports(m),
            "[Support { node: 1, blocked: [true, true, true, true, true, true], kind: Rigid, rot_alpha: None }]");
  // A model with no cable elements writes an empty list as [].
  EXPECT_EQ(dt::cables(m), "[]");
  EXPECT_EQ(fp::model_fingerprint(m), 0x4ae6b5f4514ac885ULL);
  // An empty Model still hashes to a fixed pinned value, so the hash does not rely on there being
  // any records.
  EXPECT_EQ(fp::model_fingerprint(Model{}), 0xa8cee0fdb488ad49ULL);
}

TEST(Fingerprint, RecordVariantsAndOptionalsAreWrittenAsRecords) {
  Model m;
  m.option = AnalysisOption::Grill;
  // The name holds a double quote, which is escaped inside Some("..."). VarLin writes its two
  // Props as or and ex, followed by the axis character in single quotes. Props fields left out of
  // the initialiser print 0.0 for ix, iy and iz, and None for the optional ones.
  Section s{7, "a\"b", SectionVarLin{Props{.sx = 1.0, .sy = 0.5}, Props{.sx = 2.0}, 'z'}};
  m.sections.push_back(s);
  OptF6 k{};
  k[2] = 1e16;
  // Only component 2 of the elastic diagonal is set, so it alone prints Some(1e16) and the other
  // five print None. rot_alpha 0.25 prints as Some(0.25).
  m.supports.push_back(Support{3, Flags6{}, SupportElasticDiag{k}, 0.25});
  m.cable_elements.push_back(CableElement{1, 3, 4, 25.0, 1e6, 0.5});
  Bar bar;
  bar.id = 2;
  // The -0.0 in the eccentricity must survive as -0.0 in the text, not be folded into 0.0.
  bar.ecc_or = Vec3{0.0, -0.0, 1.5};
  // A soil zone is written as a tuple of its SoilProps record and its real.
  bar.soil_zones.push_back(SoilZone{SoilProps{1.0, 2.0, 3.0, 4.0}, 5.0});
  m.bars.push_back(bar);
  EXPECT_EQ(dt::option(m), "Grill");
  EXPECT_EQ(dt::sections(m),
            "[Section { id: 7, name: Some(\"a\\\"b\"), kind: VarLin { or: Props { sx: 1.0, sy: Some(0.5), sz: None, "
            "ix: 0.0, iy: 0.0, iz: 0.0, ipol: None, vy: None, wy: None, vz: None, wz: None, exty: None, extz: None }, "
            "ex: Props { sx: 2.0, sy: None, sz: None, ix: 0.0, iy: 0.0, iz: 0.0, ipol: None, vy: None, wy: None, vz: "
            "None, wz: None, exty: None, extz: None }, axis: 'z' } }]");
  EXPECT_EQ(dt::supports(m),
            "[Support { node: 3, blocked: [false, false, false, false, false, false], kind: ElasticDiag([None, None, "
            "Some(1e16), None, None, None]), rot_alpha: Some(0.25) }]");
  EXPECT_EQ(dt::cables(m), "[CableElement { id: 1, n1: 3, n2: 4, l0: 25.0, ea: 1000000.0, w: 0.5 }]");
  // A bar whose node, section and material ids were never set writes them as 0.
  EXPECT_EQ(dt::bars(m),
            "[Bar { id: 2, n1: 0, n2: 0, section: 0, material: 0, beta: 0.0, releases: EndReleases { ry_or: false, "
            "rz_or: false, ry_ex: false, rz_ex: false }, ecc_or: Some(Vec3 { x: 0.0, y: -0.0, z: 1.5 }), ecc_ex: "
            "None, soil: None, soil_zones: [(SoilProps { kfx: 1.0, kfy: 2.0, kfz: 3.0, kmx: 4.0 }, 5.0)] }]");
}

TEST(Fingerprint, RealNumbersAndNames) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } reals[] = {{1.0, "1.0"},         {-0.0, "-0.0"},    {0.0, "0.0"},       {0.001, "0.001"},
               {10.5, "10.5"},       {1e-5, "1e-5"},    {1.5e-7, "1.5e-7"}, {1e16, "1e16"},
               {2.5e300, "2.5e300"}, {1e-4, "0.0001"},  {-3e-5, "-3e-5"},   {1e15, "1000000000000000.0"},
               {9999999999999998.0, "9999999999999998.0"}, {0.1 + 0.2, "0.30000000000000004"},
               {inf, "inf"},         {-inf, "-inf"},    {std::nan(""), "NaN"}};
  for (const auto& r : reals) EXPECT_EQ(dt::real(r.value), r.text) << r.text;

  // Non-ASCII characters pass through unescaped.
  EXPECT_EQ(dt::quoted("plain é"), "\"plain é\"");
  // The string is built with an explicit length of 11 and a NUL appended, so the embedded NUL is
  // kept. Quote, backslash, newline, carriage return, tab and NUL each get a backslash escape. The
  // literal backslash-n becomes \\n, which is distinct from a real newline's \n.
  EXPECT_EQ(dt::quoted(std::string("q\"b\\n\nr\rt\tz", 11) + std::string(1, '\0')), "\"q\\\"b\\\\n\\nr\\rt\\tz\\0\"");
  EXPECT_EQ(dt::quoted("\x01\x1f\x7f"), "\"\\u{1}\\u{1f}\\u{7f}\"");
}

// Load cases and warping sections leave the hash unchanged, so loading a model does not invalidate
// a saved tangent. Any change to geometry, names, order or sign of zero does change it.
TEST(Fingerprint, OnlyTheStructureCounts) {
  const Model base = worked_example();
  const std::uint64_t h = fp::model_fingerprint(base);

  Model loaded = base;
  loaded.load_cases.push_back(LoadCase{1, "G", {load::SelfWeight{}}});
  loaded.warping_sections.push_back(WarpingSection{1, 1e-6, 0.0});
  EXPECT_EQ(fp::model_fingerprint(loaded), h);

  Model moved = base;
  // nextafter moves the coordinate by the smallest step a double allows, so even a one-step change
  // must alter the hash.
  moved.nodes[1].pos.x = std::nextafter(10.0, 11.0);
  Model renamed = base;
  // Gives the section the one-character name "S" where there was none.
  renamed.sections[0].name.emplace(1, 'S');
  Model reordered = base;
  // Swapping the two nodes keeps the same set of records but changes their order, and order
  // counts.
  std::swap(reordered.nodes[0], reordered.nodes[1]);
  Model negative_zero = base;
  // -0.0 compares equal to 0.0 as a double, yet the hash tells them apart, matching the text that
  // writes -0.0.
  negative_zero.nodes[0].pos.y = -0.0;
  for (const Model* m : {&moved, &renamed, &reordered, &negative_zero}) EXPECT_NE(fp::model_fingerprint(*m), h);
}

// Pins the default law's text, then checks that changing any one of six fields changes
// concrete_fingerprint. The six cover the two enums, a real, the optional material id and both
// flags.
TEST(Fingerprint, EveryLawFieldCounts) {
  using creep::TimeDependentConcrete;
  const TimeDependentConcrete base;
  EXPECT_EQ(dt::concrete(base),
            "TimeDependentConcrete { code: Ec2, fck: 0.0, cement: Normal, rh: 80.0, h0: 200.0, rm: 0.0, ts: 7.0, "
            "km: 1.0, rho_s: 0.0, n: 0.0, jb: 0.0, jp: 0.0, theta_max: 20.0, tpa: 0.0, w: 0.0, c: 0.0, ag: 0.0, "
            "material: None, linear_creep: true, tensile_creep: true }");
  const std::uint64_t h = fp::concrete_fingerprint(base);
  // Six copies of the default law, each changed in exactly one field below.
  std::vector<TimeDependentConcrete> changed(6, base);
  changed[0].code = creep::ConcreteCode::Fib2010;
  changed[1].cement = creep::CementClass::Rapid;
  changed[2].ag = 1.0;
  changed[3].material = 1;
  changed[4].linear_creep = false;
  changed[5].tensile_creep = false;
  for (const auto& law : changed) EXPECT_NE(fp::concrete_fingerprint(law), h);
}

}  // namespace
