// Material-nonlinear solve refusals: every admission check in its order with its exact text,
// the bound on the residual trace, the set-up failures and the wrapped element errors.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "matnl_fixtures.hpp"

namespace {

using namespace brq_fiber;
using namespace brq_fiber::testing;
using matnl::MaterialNlError;
using matnl::MaterialNlOptions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
const ambient::AmbientLaw kElastic = ambient::Bilinear{kSteelE, 1e30, std::nullopt};

// Cantilever 1-2 (fibre bar 1) continued by a linear bar 2-3 and a free-standing clamped node 4.
struct Case {
  const char* name;
  std::function<void(brq_model::ModelBuilder&, std::vector<matnl::FiberBarSpec>&, MaterialNlOptions&)> change;
  std::string message;
};

std::string error_of(const brq_model::ModelBuilder& b, const std::vector<matnl::FiberBarSpec>& specs,
                     const MaterialNlOptions& o) {
  try {
    matnl::solve_material_nl(b.model, specs, o);
  } catch (const MaterialNlError& e) {
    return e.what();
  }
  return "no error";
}

void run(std::initializer_list<Case> cases) {
  const RectSection rect;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brq_model::ModelBuilder b = cantilever(rect, 2.0, -1.0e3, true);
    b.add_node(4.0, 0.0, 0.0);
    add_bar(b, 2, 3);
    b.add_node(9.0, 9.0, 0.0);
    b.add_support({4, kClamped, brq_model::SupportRigid{}, std::nullopt});
    std::vector<matnl::FiberBarSpec> specs{fiber_spec(1, rect.fibers(), kElastic)};
    MaterialNlOptions o;
    c.change(b, specs, o);
    EXPECT_EQ(error_of(b, specs, o), c.message);
  }
}

using B = brq_model::ModelBuilder;
using S = std::vector<matnl::FiberBarSpec>;
using O = MaterialNlOptions;

const std::string kOptionsText = "bad material-NL options: ";
const std::string kTraceCap = kOptionsText + "substeps × (max_iterations + 1) must not exceed 10000000";

TEST(MaterialNlRefusals, OptionsInCheckOrderAndTheTraceBound) {
  run({
      {"no error", [](B&, S&, O&) {}, "no error"},
      {"max_iterations", [](B&, S&, O& o) { o.max_iterations = 0; o.substeps = 0; },
       kOptionsText + "max_iterations must be >= 1"},
      {"substeps", [](B&, S&, O& o) { o.substeps = 0; o.max_backtracks = 0; }, kOptionsText + "substeps must be >= 1"},
      {"max_backtracks", [](B&, S&, O& o) { o.max_backtracks = 0; o.tol_rel = 0.0; },
       kOptionsText + "max_backtracks must be >= 1"},
      {"tol_rel zero", [](B&, S&, O& o) { o.tol_rel = 0.0; o.tol_abs = -1.0; }, kOptionsText + "tol_rel must be finite and > 0"},
      {"tol_rel NaN", [](B&, S&, O& o) { o.tol_rel = kNaN; }, kOptionsText + "tol_rel must be finite and > 0"},
      {"tol_abs", [](B&, S&, O& o) { o.tol_abs = -1e-300; o.max_iterations = kU64Max; },
       kOptionsText + "tol_abs must be finite and >= 0"},
      {"tol_abs inf", [](B&, S&, O& o) { o.tol_abs = std::numeric_limits<double>::infinity(); },
       kOptionsText + "tol_abs must be finite and >= 0"},
      // The bound holds before any other check, and without overflow in the product.
      {"max_iterations + 1 overflows", [](B& b, S&, O& o) { o.max_iterations = kU64Max; b.add_load_case(); },
       kTraceCap},
      {"product overflows", [](B&, S&, O& o) { o.max_iterations = 1ull << 33; o.substeps = 1ull << 33; }, kTraceCap},
      {"substeps at the largest", [](B&, S&, O& o) { o.max_iterations = 1; o.substeps = kU64Max; }, kTraceCap},
      {"just above", [](B&, S&, O& o) { o.max_iterations = 4'999'999; o.substeps = 3; }, kTraceCap},
      {"just above, max_iterations alone", [](B&, S&, O& o) { o.max_iterations = 10'000'000; }, kTraceCap},
      {"exactly at the bound", [](B&, S&, O& o) { o.max_iterations = 9'999'999; }, "no error"},
      {"corotational", [](B& b, S&, O& o) { o.corotational = true; o.staged_state = true; b.add_load_case(); },
       "corot x material-NL composition is not in the v1 surface: the force-based element here is "
       "small-displacement (E12-class follow-up: EICR frame around the force-based core)"},
      {"staged", [](B& b, S&, O& o) { o.staged_state = true; b.add_load_case(); },
       "material NL on a phasing/staged working state is rejected: the holonomic (deformation-theory) element "
       "would discard the accumulated stage history"},
  });
}

TEST(MaterialNlRefusals, ModelSurfaceInCheckOrder) {
  const auto release = [](B& b, Id bar) { b.model.bars.at(static_cast<std::size_t>(bar - 1)).releases.ry_ex = true; };
  run({
      {"two load cases", [](B& b, S& s, O&) { b.add_load_case(); b.model.cable_elements.push_back({1, 1, 2, 1, 1, 0}); s.push_back(s[0]); },
       "material-NL analysis is nonlinear: exactly one load case is required (got 2; no superposition)"},
      {"no load case", [](B& b, S&, O&) { b.model.load_cases.clear(); },
       "material-NL analysis is nonlinear: exactly one load case is required (got 0; no superposition)"},
      {"cables", [](B& b, S& s, O&) { b.model.cable_elements.push_back({1, 1, 2, 1, 1, 0}); s[0].bar = 7; },
       "model carries cable elements: cables enter ONLY solve_cable_static (O3 composition charter, docs/21 s.5.4)"},
      {"unknown bar", [](B&, S& s, O&) { s.push_back(s[0]); s[0].bar = 7; }, "fiber spec references unknown bar 7"},
      {"duplicate", [&](B& b, S& s, O&) { s.push_back(s[0]); release(b, 1); }, "bar 1 carries two fiber specs (one per bar)"},
      {"release", [&](B& b, S&, O&) { release(b, 1); b.model.bars[0].ecc_or = brq_model::Vec3{0, 0, 0.1}; },
       "fiber bar 1: ART end releases is not in the force-based v1 surface (keep the bar linear or lift the feature in a follow-up)"},
      {"release on a linear bar is accepted", [&](B& b, S&, O&) {
         release(b, 2);
         b.add_support({3, {false, false, false, false, true, false}, brq_model::SupportRigid{}, std::nullopt});
       },
       "no error"},
      {"offset", [](B& b, S&, O&) { b.model.bars[0].ecc_ex = brq_model::Vec3{0, 0, 0.1}; },
       "fiber bar 1: EXC eccentric offsets is not in the force-based v1 surface (keep the bar linear or lift the feature in a follow-up)"},
      {"soil zones", [](B& b, S&, O&) { b.model.bars[0].soil_zones.push_back({}); },
       "fiber bar 1: Winkler soil is not in the force-based v1 surface (keep the bar linear or lift the feature in a follow-up)"},
      {"variable section", [](B& b, S&, O&) {
         b.add_section(brq_model::SectionVarLin{});
         b.model.bars[0].section = 2;
         b.model.supports.push_back({3, {}, brq_model::SupportElasticDiag{}, std::nullopt});
       },
       "fiber bar 1: variable (VAR) section is not in the force-based v1 surface (keep the bar linear or lift the feature in a follow-up)"},
      {"elastic support", [](B& b, S&, O&) { b.model.supports.push_back({3, {}, brq_model::SupportElasticDiag{}, std::nullopt}); },
       "support at node 3: elastic (diagonal) support — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in solve_static_uplift_plastic)"},
      {"unilateral", [](B& b, S&, O&) { b.model.supports.push_back(brq_model::unilateral_support(3, {}, 1.0)); },
       "support at node 3: DECOL unilateral support — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in solve_static_uplift_plastic)"},
      {"coupled elastic", [](B& b, S&, O&) { b.model.supports.push_back({3, {}, brq_model::SupportElasticFull{}, std::nullopt}); },
       "support at node 3: coupled elastic support — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in solve_static_uplift_plastic)"},
      {"rotated frame away from the fibre bar", [](B& b, S&, O&) {
         b.model.supports[1].rot_alpha = 0.3;
         b.model.load_cases[0].loads.push_back(brq_model::load::SelfWeight{});
       },
       "support at node 4: ROT support frame (rot_alpha) — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in solve_static_uplift_plastic)"},
      {"rotated frame NaN", [](B& b, S&, O&) { b.model.supports[0].rot_alpha = kNaN; },
       "support at node 1: ROT support frame (rot_alpha) — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in solve_static_uplift_plastic)"},
      {"zero rot_alpha is rigid", [](B& b, S&, O&) { b.model.supports[0].rot_alpha = -0.0; }, "no error"},
      {"bar load", [](B& b, S&, O&) {
         b.model.load_cases[0].loads.push_back(brq_model::load::BarUniform{2, brq_model::LoadFrame::Global, {0, 0, 1}});
         b.model.load_cases[0].loads.push_back(brq_model::load::SelfWeight{});
       },
       "load class BarUniform is not supported by material-NL v1 (nodal forces only)"},
  });
}

TEST(MaterialNlRefusals, SetUpFailures) {
  run({
      {"free node without bar", [](B& b, S&, O&) { b.model.supports.pop_back(); },
       "node 4 component 0 is free but no bar attaches to it — block it with a support"},
      {"element input", [](B&, S& s, O&) { s[0].rule = GaussLobatto{8}; },
       "fiber bar 1: bad frame-element input: GaussLobatto points must be in 1..=7"},
      {"hinge without both shear rigidities", [](B& b, S& s, O&) {
         std::get<brq_model::SectionConstant>(b.model.sections[0].kind).props.sz.reset();
         s[0].rule = Concentrated{0.5, 0.1};
       },
       "fiber bar 1: elastic basic flexibility is singular: a deformation mode has no flexibility source (a "
       "concentrated/hinge rule needs BOTH shear rigidities gasy and gasz — the complementary bending mode is "
       "otherwise rigid)"},
      {"element section", [](B&, S& s, O&) { s[0].fibers.clear(); },
       "fiber bar 1: fiber section: fiber engine needs at least one fiber"},
      {"hinge with both shear rigidities", [](B&, S& s, O&) { s[0].rule = Concentrated{0.5, 0.1}; }, "no error"},
      {"model validation", [](B& b, S&, O&) { b.model.bars[1].section = 9; },
       "analysis layer failed: model error: bar 2 references missing section 9"},
      {"section iterations", [](B&, S&, O& o) { o.section.max_iterations = 0; },
       "fiber bar 1: fiber section: bad engine options: max_iterations must be >= 1"},
      {"element iterations", [](B&, S&, O& o) { o.element.tol_rel = -1.0; },
       "fiber bar 1: bad frame-element input: tol_rel must be finite and > 0"},
  });
}

}  // namespace
