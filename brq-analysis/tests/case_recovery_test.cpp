// Case recovery: which loads reach between the bar ends and in what form, the scatter of the
// solution to full displacements, rigid end offsets, and the checks of a recovered batch.
#include "brq_analysis/static/case_recovery.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/section_variation.hpp"
#include "brq_model/validate.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::BarLocalLoad;
using brq_analysis::BarPatchLoad;
using brq_analysis::BarPointLoad;
using brq_analysis::SpanLoad;
using brq_analysis::StaticPipeline;

constexpr double kL = 4.0;

// The polynomials of the bar at position 0; zero when the case has none for it.
SpanLoad first_bar_span(const brq_analysis::SpanLoads& spans) {
  return !spans.empty() && spans.front().first == 0 ? spans.front().second : SpanLoad{};
}

// One bar along global X: local x, y, z are global X, Y, Z.
brq_assembly::BarKinematics bar_along_x(SectionKind section = SectionConstant{}, double rho = 0.0) {
  brq_assembly::BarKinematics bar;
  bar.length = kL;
  bar.frame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bar.section = std::make_shared<const SectionKind>(std::move(section));
  bar.rho = rho;
  return bar;
}

brq_analysis::BarMaps maps_of(const brq_assembly::BarKinematics& bar) {
  brq_analysis::BarMaps maps;
  maps.bar_position[1] = 0;
  maps.frames.push_back(bar.frame);
  return maps;
}

TEST(SpanLoadPolynomials, CoefficientsPerLoadKind) {
  struct Case {
    const char* name;
    Load load;
    std::size_t axis;
    std::array<double, 3> expected;
  };
  const std::vector<Case> cases = {
      {"uniform", load::BarUniform{1, LoadFrame::Global, {0, 0, -3}}, 2, {-3, 0, 0}},
      {"linear over the whole bar within round-off",
       load::BarLinear{1, LoadFrame::Local, {0, 0, 1}, {0, 0, 3}, 1e-13, 0.9999999999995}, 2, {1, 2, 0}},
      {"parabolic through 1, 2, 0", load::BarParabolic{1, LoadFrame::Local, {0, 1, 0}, {0, 2, 0}, {0, 0, 0}},
       1, {1, 5, -6}},
      {"projected along the bar axis", load::BarUniform{1, LoadFrame::Projected, {5, 0, 0}}, 0, {0, 0, 0}},
      {"projected across the bar axis", load::BarUniform{1, LoadFrame::Projected, {0, 0, -2}}, 2, {-2, 0, 0}},
      {"load on a bar missing from the maps", load::BarUniform{8, LoadFrame::Global, {0, 0, -3}}, 2, {0, 0, 0}},
  };
  const auto bar = bar_along_x();
  const auto maps = maps_of(bar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Load> loads = {c.load};
    const auto spans = brq_analysis::span_load_polynomials(1, std::span(&bar, 1), loads, maps);
    ASSERT_LE(spans.size(), 1u);
    const SpanLoad span = first_bar_span(spans);
    for (std::size_t axis = 0; axis < 3; ++axis)
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(span[axis][k], axis == c.axis ? c.expected[k] : 0.0) << axis << k;
  }
}

TEST(SpanLoadPolynomials, SelfWeightOfAParabolicSectionPassesThroughItsStations) {
  Props p;
  p.sx = 0.1;
  p.iy = p.iz = p.ix = 1e-3;
  Props mid = p;
  mid.sx = 0.05;
  const SectionKind section = SectionVarPara{p, mid, p};
  const auto bar = bar_along_x(section, 2.5);
  const std::vector<Load> loads = {load::SelfWeight{{0, 0, -10}}};
  const auto spans = brq_analysis::span_load_polynomials(1, std::span(&bar, 1), loads, maps_of(bar));
  ASSERT_EQ(spans.size(), 1u);
  const auto& pz = spans[0].second[2];
  for (double xi : {0.0, 0.5, 1.0}) {
    const double weight = 2.5 * brq_model::props_at(section, xi).sx * -10.0;
    EXPECT_NEAR(pz[0] + pz[1] * xi + pz[2] * xi * xi, weight, 1e-12) << xi;
  }
  EXPECT_EQ(spans[0].second[0], (std::array<double, 3>{0, 0, 0}));
}

// Concentrated and part-length loads are not polynomials; they go to the bar's local loads.
TEST(SpanLoadPolynomials, PointAndPartLoadsBecomeLocalLoads) {
  const auto bar = bar_along_x();
  const auto maps = maps_of(bar);
  const std::vector<Load> loads = {
      load::BarLinear{1, LoadFrame::Global, {0, 0, -1}, {0, 0, -2}, 0.2, 1.0},
      load::BarConcentrated{1, LoadFrame::Global, 0.3, {0, 4, -5}},
      load::BarConcentrated{8, LoadFrame::Global, 0.3, {0, 4, -5}},
  };
  EXPECT_TRUE(brq_analysis::span_load_polynomials(1, std::span(&bar, 1), loads, maps).empty());
  const auto locals = brq_analysis::bar_local_loads(1, loads, maps);
  ASSERT_EQ(locals.size(), 1u);
  EXPECT_EQ(locals[0].first, 0u);
  const std::vector<BarLocalLoad> expected = {BarPatchLoad{0.2, 1.0, {0, 0, -1}, {0, 0, -2}},
                                              BarPointLoad{0.3, {0, 4, -5}}};
  EXPECT_EQ(locals[0].second, expected);
  const std::vector<Load> none = {nodal(1, 0, 1.0), load::BarUniform{1, LoadFrame::Global, {0, 0, 1}}};
  EXPECT_TRUE(brq_analysis::bar_local_loads(1, none, maps).empty());
}

// What imposed strains and dislocations leave in the records: on a constant bar what its end
// state cannot give between the ends, on a varying bar every strain; nothing for a strain
// that imposes nothing.
TEST(ImposedDeformations, KeptOnlyWhereTheEndsDoNotGiveThem) {
  using brq_analysis::BarDislocation;
  using brq_analysis::BarImposed;
  using brq_analysis::BarImposedStrain;
  Props p;
  p.sx = 0.1;
  p.iy = p.iz = p.ix = 1e-3;
  auto constant = bar_along_x(SectionConstant{p});
  auto varying = bar_along_x(SectionVarLin{p, p, 'z'});
  constant.alpha_temp = varying.alpha_temp = 1e-5;
  const auto maps = maps_of(constant);
  const std::vector<Load> loads = {
      load::ImposedStrain{1, 1e-4, 0.0, 2e-3, 0.0},
      load::Thermal{1, 10.0, 0.0, 1.0},
      load::ImposedStrainLinear{1, 0.0, 1.0, {0, 0, 1, 0}, {0, 0, 2, 0}},
      load::ImposedStrainLinear{1, 0.6, 0.2, {0, 0, 1, 0}, {0, 0, 3, 0}},
      load::ImposedStrainLinear{1, 0.5, 0.5, {0, 0, 1, 0}, {0, 0, 3, 0}},
      load::ImposedStrainParabolic{1, {0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}},
      load::ImposedStrainParabolic{1, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 4, 0, 0}},
      load::Dislocation{1, 1.5, {0, 0, 1, 0}},
      load::ShearDislocation{1, 0.25, 0.0, 2.0},
      load::Dislocation{1, 0.5, {0, 0, 0, 0}},
      load::Dislocation{8, 0.5, {0, 0, 1, 0}},
  };
  const BarImposedStrain part{0.2, 0.6, {{{0, 0, 0}, {0, 0, 0}, {3, -2, 0}, {0, 0, 0}}}};
  const BarImposedStrain parabola{0.0, 1.0, {{{0, 0, 0}, {1, -3, 6}, {0, 0, 0}, {0, 0, 0}}}};
  const std::vector<BarImposed> on_constant = {part, parabola, BarDislocation{1.0, {0, 0, 1, 0, 0, 0}},
                                               BarDislocation{0.25, {0, 0, 0, 0, 0, 2}}};
  const auto kept = brq_analysis::bar_imposed_deformations(1, std::span(&constant, 1), loads, maps);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].second, on_constant);

  const auto all = brq_analysis::bar_imposed_deformations(1, std::span(&varying, 1), loads, maps);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].second.size(), 8u);  // the uniform, thermal and linear strains as well
  EXPECT_EQ(all[0].second[0], BarImposed(BarImposedStrain{0.0, 1.0, {{{1e-4, 0, 0}, {0, 0, 0}, {2e-3, 0, 0}, {0, 0, 0}}}}));

  const std::vector<Load> forces = {load::BarUniform{1, LoadFrame::Global, {0, 0, 1}}};
  EXPECT_TRUE(brq_analysis::bar_imposed_deformations(1, std::span(&varying, 1), forces, maps).empty());
}

TEST(FullDisplacements, PrescribedValuesAndSupportFrames) {
  brq_assembly::DofMap dofs;
  dofs.n_nodes = 2;
  dofs.map = {0, 1, std::nullopt, 2, 3, 4, std::nullopt, 5, 6, 7, 8, 9};
  dofs.n_free = 10;
  brq_assembly::NodeRotations rotations(2);
  rotations[1] = brq_assembly::support_rotation(std::numbers::pi / 2);
  const std::vector<double> solution = {1, 2, 3, 4, 5, 0, 7, 8, 9, 10};
  const std::vector<brq_analysis::Prescribed> prescribed = {{2, 0.5}, {6, 0.25}, {2, 0.75}};
  const auto u = brq_analysis::scatter_full_displacements(dofs, rotations, solution, prescribed);
  // Node 0: solution, then the later prescribed value; node 1: support frame turned 90° about Z,
  // so its local (0.25, 0, 7) becomes global (0, 0.25, 7) and its rotations (8, 9, 10) turn
  // alike into (-9, 8, 10).
  const std::vector<double> expected = {1, 2, 0.75, 3, 4, 5, 0, 0.25, 7, -9, 8, 10};
  ASSERT_EQ(u.size(), expected.size());
  for (std::size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(u[k], expected[k], 1e-15) << k;
  for (std::size_t p = 0; p < 2; ++p) {
    const auto node = brq_analysis::node_displacements(dofs, rotations, solution, prescribed, p);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(node[c], u[6 * p + c]) << p << c;
  }
}

// Both ends offset above the node line: an axial tip force at the node bends the bar by P·e
// along its whole length, while the support sees no moment (the load line runs through it).
TEST(BarRecovery, RigidEndOffsetsCarryTheLinkMoment) {
  constexpr double kP = 6.0, kEcc = 0.5;
  Builder b;
  b.node(0.0);
  b.node(kL);
  Bar& bar = b.bar(1, 2);
  bar.ecc_or = Vec3{0, 0, kEcc};
  bar.ecc_ex = Vec3{0, 0, kEcc};
  b.support(1, kFixed);
  b.load_case({nodal(2, 0, kP)});
  const auto r = brq_analysis::solve_static(b.model);
  const auto& forces = r.cases[0].bar_forces[0];
  for (double xi : {0.0, 0.5, 1.0}) {
    EXPECT_NEAR(forces.force_at(0, xi), kP, 1e-9);
    EXPECT_NEAR(std::abs(forces.force_at(4, xi)), kP * kEcc, 1e-9);
  }
  EXPECT_NEAR(r.reaction(0, 1, 0).value(), -kP, 1e-9);
  EXPECT_NEAR(r.reaction(0, 1, 4).value(), 0.0, 1e-9);
}

TEST(BarRecovery, OneCaseOutsideABatchMatchesTheBatch) {
  Builder b = continuous_beam(2, kL);
  OptF6 settle{};
  settle[2] = -0.002;
  b.load_case({uniform(1, -3.0), point(2, 0.7, -8.0), load::SupportDisp{3, settle}});
  const auto pipe = StaticPipeline::build_prevalidated(b.model, brq_model::validate(b.model));
  const auto batch = pipe.solve_cases(b.model, b.model.load_cases);
  const auto solved = pipe.solve_case(b.model.load_cases[0]);
  const auto single = pipe.recover_case_result(b.model, b.model.load_cases[0], solved);
  ASSERT_EQ(solved.u_free.size(), pipe.dofs.n_free);
  EXPECT_EQ(solved.u_full, single.u_full);
  const auto& expected = batch.cases[0];
  EXPECT_EQ(single.case_id, 1);
  ASSERT_EQ(single.u_full.size(), expected.u_full.size());
  for (std::size_t k = 0; k < single.u_full.size(); ++k) {
    EXPECT_NEAR(single.u_full[k], expected.u_full[k], 1e-13) << k;
    EXPECT_NEAR(single.reactions[k], expected.reactions[k], 1e-9) << k;
  }
  ASSERT_EQ(single.bar_forces.size(), 2u);
  for (std::size_t bar = 0; bar < 2; ++bar) {
    EXPECT_EQ(single.bar_forces[bar].local_loads, expected.bar_forces[bar].local_loads);
    for (std::size_t k = 0; k < 12; ++k)
      EXPECT_NEAR(single.bar_forces[bar].f_local[k], expected.bar_forces[bar].f_local[k], 1e-9);
  }
}

// The grillage with every other cross-beam released at its extremity.
Model released_grillage() {
  Model model = grillage();
  for (std::size_t b = 48; b < model.bars.size(); b += 2) model.bars[b].releases.rz_ex = true;
  return model;
}

// A model's cases loaded and solved: what a batch recovery reads.
struct SolvedBatch {
  Model model;
  StaticPipeline pipe;
  brq_analysis::CaseLoads loads;
  brq_analysis::SolutionMatrix u;

  explicit SolvedBatch(Model m)
      : model(std::move(m)), pipe(StaticPipeline::build_prevalidated(model, brq_model::validate(model))) {
    for (const LoadCase& c : model.load_cases)
      loads.push_back(brq_assembly::assemble_loads(c, pipe.index, pipe.bars, pipe.dofs, pipe.rotations));
    u = pipe.solve_gated(model.load_cases, model.load_cases.size(), loads.free);
  }
};

// Cases recovered together walk the bars once for the whole block; each must come out exactly as
// when recovered alone, whatever the block it falls in (released and loaded cross-beams included).
TEST(BarRecovery, BlocksOfCasesMatchCasesRecoveredAlone) {
  const SolvedBatch solved(released_grillage());
  const auto& [model, pipe, loads, u] = solved;
  const std::size_t count = model.load_cases.size();
  const brq_analysis::BarMaps maps = brq_analysis::build_bar_maps(model, pipe.bars);
  const brq_analysis::RecoveryBatch batch{pipe, model, model.load_cases, u, loads, maps};
  ASSERT_TRUE(std::any_of(loads.released_loads.begin(), loads.released_loads.end(),
                          [](const auto& r) { return !r.empty(); }));
  struct Block {
    std::size_t first, count;
  };
  for (const Block block : {Block{0, count}, Block{3, 5}, Block{count - 1, 1}}) {
    const auto together = brq_analysis::recover_case_block(batch, block.first, block.count);
    ASSERT_EQ(together.size(), block.count);
    for (std::size_t i = 0; i < block.count; ++i)
      EXPECT_TRUE(together[i] == brq_analysis::recover_case(batch, block.first + i))
          << "case " << block.first + i << " in a block of " << block.count;
  }
}

// solve_static keeps the end displacements of bars without releases only as their nodes'
// displacements: every read (records, between the ends, combinations, a copy whose
// displacements then change, an edit) gives the bits the stored records of the same cases give,
// on released, offset and varying bars, with imposed strains, a settlement and a turned support.
TEST(BarRecovery, EndDisplacementsReadFromTheNodesAreTheStoredOnes) {
  Model model = released_grillage();
  const Props p = std::get<SectionConstant>(model.sections.front().kind).props;
  Props deeper = p;
  deeper.iy *= 3.0;
  model.sections.push_back({model.sections.back().id + 1, std::nullopt, SectionVarLin{p, deeper, 'z'}});
  model.bars[4].section = model.sections.back().id;
  model.bars[6].ecc_or = Vec3{0.0, 0.0, 0.3};
  model.bars[7].ecc_ex = Vec3{0.1, 0.0, -0.2};
  model.load_cases[2].loads.push_back(load::ImposedStrainParabolic{model.bars[8].id, {0, 0, 1e-4, 0}, {0, 0, -2e-4, 0}, {0, 0, 3e-4, 0}});
  model.load_cases[2].loads.push_back(load::ImposedStrain{model.bars[4].id, 1e-5, 0.0, 2e-4, 0.0});
  OptF6 settle{};
  settle[2] = -0.003;
  model.load_cases[4].loads.push_back(load::SupportDisp{model.supports[5].node, settle});
  model.supports[3].rot_alpha = 0.3;

  auto placed = brq_analysis::solve_static(model);
  const auto stored = StaticPipeline::build_prevalidated(model, brq_model::validate(model)).solve_cases(model, model.load_cases);
  ASSERT_EQ(placed.cases.size(), stored.cases.size());
  const std::size_t bars = model.bars.size();
  for (std::size_t a = 0; a < placed.cases.size(); ++a) {
    const auto& got = placed.cases[a].bar_forces;
    const auto& want = stored.cases[a].bar_forces;
    ASSERT_TRUE(got.placed());
    ASSERT_FALSE(want.placed());
    EXPECT_TRUE(got == want) << "case " << a;
    for (std::size_t b = 0; b < bars; ++b) {
      EXPECT_EQ(got.d_local(b), want.d_local(b)) << "case " << a << " bar " << b;
      for (const double xi : {0.3, 0.5})
        EXPECT_EQ(got[b].local_disp_at(xi), want[b].local_disp_at(xi)) << "case " << a << " bar " << b;
    }
  }

  const brq_analysis::Combination terms = {{0, 1.35}, {2, -0.7}, {4, 1.5}, {2, 0.25}};
  const auto combined = placed.combine_cases(terms), reference = stored.combine_cases(terms);
  ASSERT_TRUE(combined && reference);
  EXPECT_TRUE(combined->bar_forces == reference->bar_forces);

  // A copy keeps its end displacements whatever becomes of the displacements it was read from.
  brq_analysis::CaseResult copy = placed.cases[4];
  EXPECT_FALSE(copy.bar_forces.placed());
  for (double& u : copy.u_full) u *= 2.0;
  EXPECT_TRUE(copy.bar_forces == stored.cases[4].bar_forces);

  // A move keeps reading the same displacements; an edit keeps every end displacement first.
  auto moved = std::move(placed.cases[2]);
  EXPECT_TRUE(moved.bar_forces.placed());
  moved.bar_forces.edit_d_local(6)[0] += 1.0;
  EXPECT_FALSE(moved.bar_forces.placed());
  for (std::size_t b = 0; b < bars; ++b) {
    auto want = stored.cases[2].bar_forces.d_local(b);
    if (b == 6) want[0] += 1.0;
    EXPECT_EQ(moved.bar_forces.d_local(b), want) << "bar " << b;
  }
}

// The recovery that consumes the solution and the loads scatters every case first and frees
// each block's loads as it goes, and writes the bar records into arrays handed to it when there
// are any: the same bits as the one that borrows them, on any thread count (released bars, a
// settled support, a turned support frame).
TEST(BarRecovery, ConsumingTheBatchGivesTheSameBits) {
  Model settled = released_grillage();
  OptF6 settle{};
  settle[2] = -0.003;
  settled.load_cases[4].loads.push_back(load::SupportDisp{settled.supports[5].node, settle});
  settled.supports[3].rot_alpha = 0.3;
  const SolvedBatch solved(std::move(settled));
  const auto& [model, pipe, loads, u] = solved;
  const std::size_t count = model.load_cases.size();
  const auto borrowed = pipe.recover_cases(model, model.load_cases, count, u, loads);
  for (const std::size_t threads : {1, 3, 8}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    // Where each case's end-state array comes from.
    using Records = std::vector<std::vector<brq_analysis::EndForces>>;
    struct Source {
      const char* name;
      std::function<Records()> records;
    };
    const Source sources[] = {
        {"none", [] { return Records{}; }},
        {"one reserved array per case",
         [&] {
           Records r(count);
           for (auto& one : r) one.reserve(pipe.bars.size());
           return r;
         }},
        {"too few arrays, one short and holding a stale record",
         [&] {
           Records r(count / 2);
           r[0].push_back(borrowed[1].bar_forces.f_local(0));
           return r;
         }},
    };
    for (const Source& source : sources) {
      brq_analysis::SolutionMatrix u_copy = u;
      brq_analysis::CaseLoads loads_copy = loads;
      const auto consumed = pipe.recover_cases(model, model.load_cases, count, std::move(u_copy),
                                               std::move(loads_copy), source.records());
      ASSERT_EQ(consumed.size(), count);
      for (std::size_t a = 0; a < count; ++a)
        EXPECT_TRUE(consumed[a] == borrowed[a]) << "case " << a << " on " << threads << " threads, records "
                                                << source.name;
    }
  }
}

// The pipeline keeps each case's fixed-end forces for its loaded bars alone from where it
// assembles them: the same bits as the recovery of the loads spread over every bar (released
// and offset bars, a case loading nothing, a case whose loads cancel on a released bar).
TEST(BarRecovery, PipelineLoadsGiveTheBitsOfTheLoadsOverEveryBar) {
  Model model = released_grillage();
  for (std::size_t b = 0; b < 12; b += 3) {
    model.bars[b].ecc_or = Vec3{0.0, 0.0, 0.3};
    model.bars[b].ecc_ex = Vec3{0.0, 0.05, 0.3};
  }
  model.load_cases.push_back({100, std::nullopt, {}});
  model.load_cases.push_back({101, std::nullopt, {uniform(49, -2.0), point(4, 0.4, -3.0), uniform(49, 2.0)}});
  const SolvedBatch solved(std::move(model));
  const std::size_t count = solved.model.load_cases.size();
  const auto spread = solved.pipe.recover_cases(solved.model, solved.model.load_cases, count, solved.u, solved.loads);
  const auto piped = solved.pipe.solve_cases_prepared(solved.model, solved.model.load_cases);
  ASSERT_EQ(piped.size(), count);
  for (std::size_t a = 0; a < count; ++a) EXPECT_TRUE(piped[a] == spread[a]) << "case " << a;
}

// A solution that is not finite, or end forces that pass the largest double, name the first
// such case and the value: the model's values are finite, so only an overflow makes them.
TEST(BarRecovery, OverflowNamesTheFirstSuchCaseAndValue) {
  Builder b = continuous_beam(1, kL);
  for (int i = 0; i < 3; ++i) b.load_case();
  b.model.load_cases[1].id = 21;
  b.model.load_cases[2].id = 22;
  const auto pipe = StaticPipeline::build_prevalidated(b.model, brq_model::validate(b.model));
  brq_analysis::CaseLoads loads;
  for (int i = 0; i < 3; ++i) {
    loads.full.emplace_back(12, 0.0);
    loads.free.emplace_back(pipe.dofs.n_free, 0.0);
    loads.bar_equiv.emplace_back();
    loads.prescribed.emplace_back();
  }
  const auto message_of = [&](const brq_analysis::SolutionMatrix& u) {
    try {
      pipe.recover_cases(b.model, b.model.load_cases, 3, u, loads);
    } catch (const AnalysisError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string tail =
      "; the model's values are finite, but computing this result passes the largest finite number: check the "
      "magnitudes and units of the loads and stiffnesses";
  // Equation 0 is the pinned origin's ry: a rotation of 1e306 gives end moments of 4EI/L times it.
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double u1, u2;  // equation 0 of cases 21 and 22
    std::string message;
  };
  const Case cases[] = {
      {"displacement", inf, std::numeric_limits<double>::quiet_NaN(), "solve error: overflow (load case 21: displacement ry of node 1)" + tail},
      {"end forces", 1e306, inf, "solve error: overflow (load case 21: end forces of bar 1)" + tail},
      {"later case", 1.0, 1e306, "solve error: overflow (load case 22: end forces of bar 1)" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brq_analysis::SolutionMatrix u(pipe.dofs.n_free, 3);
    u.column(1)[0] = c.u1;
    u.column(2)[0] = c.u2;
    EXPECT_EQ(message_of(u), c.message);
  }
}

}  // namespace
