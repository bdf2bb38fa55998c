// Modal and buckling analyses about a saved tangent: the unloaded and the loaded state against
// the frame analyses, staged buckling, nodal masses, the cable-state tangent, the refusals in
// their order and the thread count.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/on_state.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_model/number_text.hpp"
#include "cable_fixtures.hpp"
#include "modal_fixtures.hpp"
#include "phasing_run_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::dynamics;
using namespace modal_fixtures;
namespace tg = brq_analysis::tangent;

// Prefix of every refusal raised as an unsupported assembly case; the tests append the
// analysis-specific wording after it.
const std::string kUnsupported = "assembly error: unsupported: ";

// Plane column of 8 elements along X, EI = L = 1, pinned at node 1, on a roller at node 9; one
// load case per entry, an axial force at node 9 (negative: compression).
Model column(std::vector<double> end_forces, BeamProps props = {}) {
  // Each entry of end_forces becomes its own load case, so column({state, -1.0}) holds the
  // locked-in state as case 0 and the unit compression increment as case 1.
  frame_fixtures::Builder b;
  b.model = simply_supported(8, props);
  for (double p : end_forces) b.load_case({frame_fixtures::nodal(9, 0, p)});
  return b.model;
}

// Solves every static case of the model and saves the tangent about the case at case_position, the
// first case by default.
tg::TangentState tangent_of(const Model& model, std::size_t case_position = 0) {
  return tg::TangentState::of_static_case(model, brq_analysis::solve_static(model), case_position);
}

// The additional load for staged buckling: one axial nodal force at the roller end, negative for
// compression.
std::vector<Load> end_force(double p) { return {frame_fixtures::nodal(9, 0, p)}; }

// With a unit compressive end force the first load factor of case 0 equals the critical force
// itself; with EI = L = 1 it lies near π², the pinned-pinned value.
double column_critical_load() { return buckling_loads(column({-1.0}), 0)[0]; }

// The relative tolerance scales with the reference entry, and the 1e-12 floor stops an exact zero
// in b from demanding exact equality.
void expect_close(const std::vector<double>& a, const std::vector<double>& b, double rel) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], rel * std::fabs(b[i]) + 1e-12) << i;
}

// Frequencies in the order the result lists its modes, so two results compare mode by mode.
std::vector<double> omegas(const ModalResult& r) {
  std::vector<double> w;
  for (const Mode& m : r.modes) w.push_back(m.omega);
  return w;
}

// A zero end force and an empty load case both leave no axial force, so the saved tangent should
// equal the plain elastic stiffness.
TEST(OnState, StateWithoutAxialForceGivesTheUnloadedModes) {
  frame_fixtures::Builder star;
  star.model = star_frame();
  star.load_case();
  // One nodal mass on node 1, the same for both models, so the mass-carrying path of
  // modal_analysis_on_state is checked as well as the frequency-only path.
  const std::vector<NodalMass> masses{{1, {50.0, 60.0, 0.0, 0.0, 0.0, 7.0}}};
  for (const Model& model : {column({0.0}), star.model}) {
    const tg::TangentState t = tangent_of(model);
    expect_close(modal_frequencies_on_state(model, t), modal_frequencies(model), 1e-10);
    expect_close(omegas(modal_analysis_on_state(model, t, masses)), omegas(modal_analysis(model, masses)), 1e-10);
  }
}

// Pinned-pinned: ω₁²(P) = ω₁²(0)·(1 + P/P_cr), P tension-positive, for the sine mode of both
// problems; the discrete modes differ by far less than the tolerance.
TEST(OnState, CompressionLowersAndTensionRaisesTheFirstFrequency) {
  const double p_cr = column_critical_load();
  const double w0 = modal_frequencies(column({0.0}))[0];
  for (const double ratio : {-0.5, -0.2, 0.3}) {
    SCOPED_TRACE(ratio);
    const Model model = column({ratio * p_cr});
    // A fresh tangent is solved for each ratio, so the axial state in the tangent is ratio·P_cr
    // along every bar.
    const double w1 = modal_frequencies_on_state(model, tangent_of(model))[0];
    // Checks the sign of the shift: compression must lower ω₁ and tension must raise it.
    EXPECT_EQ(w1 < w0, ratio < 0.0);
    // Example: at ratio −0.5 the squared ratio must be 0.5 ± 1e-3, so ω₁ drops to about 0.707·ω₀.
    EXPECT_NEAR(w1 * w1 / (w0 * w0), 1.0 + ratio, 1e-3);
    // The full modal analysis with no nodal masses must give the same first frequency as the
    // frequency-only path.
    EXPECT_NEAR(omegas(modal_analysis_on_state(model, tangent_of(model), {}))[0], w1, 1e-8 * w1);
  }
}

TEST(OnState, StagedBucklingIsTheCriticalLoadLessTheState) {
  const double p_cr = column_critical_load();
  for (const double state : {-3.0, 0.0, 2.5}) {
    SCOPED_TRACE(state);
    // Case 0 carries the locked-in state and case 1 the unit compression that the staged buckling
    // amplifies.
    const Model model = column({state, -1.0});
    const std::vector<BucklingMode> modes = buckling_on_state(model, tangent_of(model), end_force(-1.0));
    ASSERT_FALSE(modes.empty());
    // Example: a state of −3 already compresses the column by 3, so only about P_cr − 3 more units
    // of compression remain; a tension of 2.5 raises the factor to P_cr + 2.5.
    EXPECT_NEAR(modes[0].factor, p_cr + state, 1e-8 * p_cr);
    // The same pencil as the two-state buckling of the frame.
    const std::vector<BucklingMode> frame = buckling_modes_impl(model, std::size_t{0}, 1);
    // Both paths must find the same number of modes; the frame path takes case 0 as the state and
    // case 1 as the load to amplify.
    ASSERT_EQ(modes.size(), frame.size());
    for (std::size_t j = 0; j < modes.size(); ++j) {
      EXPECT_NEAR(modes[j].factor, frame[j].factor, 1e-9 * frame[j].factor);
      EXPECT_FALSE(modes[j].warping_admitted);
      // Factors are compared for every mode, but shapes only for the first.
      if (j == 0) expect_close(modes[j].shape, frame[j].shape, 1e-7);
    }
  }
}

// The relative cut keeps a multiplier of 2e10 under a load small against the column.
TEST(OnState, StagedBucklingUnderATinyLoadIsNotEmpty) {
  const double p_cr = column_critical_load();
  const Model model = column({0.0});
  // A compression of P_cr/2e10 needs a multiplier of 2e10 to buckle, so the first factor must come
  // back as 2e10 and must not be discarded as too large.
  const std::vector<BucklingMode> modes = buckling_on_state(model, tangent_of(model), end_force(-p_cr / 2e10));
  ASSERT_FALSE(modes.empty());
  EXPECT_NEAR(modes[0].factor, 2e10, 1e-8 * 2e10);
}

// A staged tangent stands for its working model: two active spans, bar 2 on section 2. The
// vertical deck load on rollers makes no axial force, so the modes are those of the same
// structure built by hand.
TEST(OnState, StagedTangentUsesItsWorkingModel) {
  // The fixture gives a model and a phasing snapshot; the tangent built from the snapshot must
  // describe the staged structure, not the full model.
  const auto [model, snapshot] = phasing_run_fixtures::staged_snapshot();
  const tg::TangentState t = tg::TangentState::of_phasing_snapshot(model, snapshot);
  const Model by_hand = phasing_run_fixtures::staged_by_hand(model);
  std::vector<NodalMass> masses;
  // The same lumped masses, 3 on each translation and 1 on each rotation of nodes 1 to 3, go to
  // both sides, so any difference can come only from the stiffness.
  for (Id node : {1, 2, 3}) masses.push_back({node, {3.0, 3.0, 3.0, 1.0, 1.0, 1.0}});
  expect_close(omegas(modal_analysis_on_state(model, t, masses)), omegas(modal_analysis(by_hand, masses)), 1e-9);
}

TEST(OnState, NodalMassesOnBlockedComponentsAreDropped) {
  // The −2 end force puts a compression in the state, so dropping masses is checked on a loaded
  // tangent.
  const Model model = column({-2.0});
  const tg::TangentState t = tangent_of(model);
  const std::vector<double> bare = omegas(modal_analysis_on_state(model, t, {}));
  // Every nonzero component here sits on a restrained DOF of the plane column, so EXPECT_EQ
  // demands the very same doubles as with no nodal mass.
  const std::vector<NodalMass> on_blocked{{1, {5.0, 5.0, 5.0, 5.0, 5.0, 0.0}}, {9, {0.0, 5.0, 5.0, 5.0, 5.0, 0.0}}};
  EXPECT_EQ(omegas(modal_analysis_on_state(model, t, on_blocked)), bare);
  // A mass on the free transverse component at midspan must count, which lowers the first
  // frequency.
  const std::vector<NodalMass> on_free{{5, {0.0, 5.0, 0.0, 0.0, 0.0, 0.0}}};
  EXPECT_LT(omegas(modal_analysis_on_state(model, t, on_free))[0], bare[0]);
}

// The weightless V has no bars: with a unit mass on each free translation of the middle node,
// the ω² are the eigenvalues of the saved coupled tangent, whose sum is its trace.
TEST(OnState, CableStateTangentKeepsItsCoupledOperator) {
  const Model model = cable_fixtures::weightless_v(50.0).model;
  brq_analysis::cable_static::CableStaticOptions options;
  // The cable state is solved with the default options, and the same kernel is then passed to
  // of_cable_state so that the tangent matches the solve.
  const auto solved = brq_analysis::cable_static::solve_cable_static_impl(model, options);
  const tg::TangentState t = tg::TangentState::of_cable_state(model, solved.results, options.kernel);
  // Unit masses on the three translations of node 3 make the mass matrix the identity on the free
  // DOFs, hence exactly three modes.
  const ModalResult r = modal_analysis_on_state(model, t, std::vector<NodalMass>{{3, {1.0, 1.0, 1.0, 0.0, 0.0, 0.0}}});
  ASSERT_EQ(r.modes.size(), 3u);
  double trace = 0.0, sum = 0.0;
  // The operator is stored by compressed columns: entries p of column j run from colptr[j] to
  // colptr[j+1], and the entry is diagonal where rowind[p] == j.
  for (std::size_t j = 0; j < t.operator_.n; ++j)
    for (std::size_t p = t.operator_.colptr[j]; p < t.operator_.colptr[j + 1]; ++p)
      if (t.operator_.rowind[p] == j) trace += t.operator_.values[p];
  for (const Mode& m : r.modes) sum += m.omega * m.omega;
  // With an identity mass the ω² are the operator's eigenvalues, so their sum must equal its trace
  // to 1e-9 relative.
  EXPECT_NEAR(sum, trace, 1e-9 * trace);
}

TEST(OnState, RefusalsInTheirOrder) {
  const Model model = column({-2.0});
  const tg::TangentState t = tangent_of(model);
  Model moved = model;
  // Moving one node by 1e-3 changes the structural fingerprint while everything else stays alike.
  moved.nodes[4].pos.x += 1e-3;

  // Marked both unconverged and regularized, so the not-converged message shows that convergence
  // is checked before regularization.
  tg::TangentState unconverged = t;
  unconverged.provenance.converged = false;
  unconverged.provenance.regularized = true;
  tg::TangentState regularized = t;
  regularized.provenance.regularized = true;
  tg::TangentState short_tangent = t;
  // Dropping one column of the saved operator gives a tangent with 23 free DOFs against the 24 of
  // the rebuilt column.
  short_tangent.operator_.n -= 1;

  // A cable-free tangent presented as belonging to a model with a cable element.
  const Model cabled = with_cable();
  // An empty load case lets the cable-free cantilever be solved into a tangent; its fingerprint is
  // then overwritten with the cabled model's so that the fingerprint check passes and the cable
  // check is the one reached.
  Model cantilever_with_case = cantilever(2);
  cantilever_with_case.load_cases.push_back({1, std::nullopt, {}});
  tg::TangentState cable_fp = tangent_of(cantilever_with_case);
  cable_fp.provenance.model_fingerprint = tg::model_fingerprint(cabled);

  BeamProps weightless;
  // With zero density the beams carry no mass, so the mass matrix cannot be positive definite.
  weightless.rho = 0.0;
  const Model massless = column({0.0}, weightless);
  const double p_cr = column_critical_load();
  // A locked-in compression of 1.5·P_cr already exceeds the critical load before anything is
  // added.
  const Model beyond = column({-1.5 * p_cr});
  // A chain this long, given an empty case so it can be solved, produces a dense eigenproblem of
  // order 8010, just above the limit of 8000.
  Model long_pier = long_chain(1336);
  long_pier.load_cases.push_back({1, std::nullopt, {}});
  const tg::TangentState long_tangent = tangent_of(long_pier);

  // The expected fingerprint text names both hashes as hex64 renders them: the one saved in the
  // tangent and the one of the moved model.
  const std::string fingerprint = "phasing snapshot / tangent belongs to a model with structural fingerprint " +
                                  brq_model::hex64(t.provenance.model_fingerprint) +
                                  ", but the presented model fingerprints to " +
                                  brq_model::hex64(tg::model_fingerprint(moved)) +
                                  " — resuming or linearizing against a different structure is rejected";
  const std::string refused = "saved tangent refused (docs/21 s.5.4 reject charter): ";
  const std::string not_converged =
      refused + "the linearization state is not a converged equilibrium — an influence line about it would "
                "linearize a non-state";
  const std::string regularization =
      refused + "a numerical regularization was still active in the saved tangent — reset it and re-save (the "
                "polluted-SAUVER trap)";
  const std::string cable_text = "model carries cable elements, which {} cannot represent (an exact catenary is a "
                                 "geometric nonlinearity; cables are consumed only by solve_cable_static, E2). "
                                 "Lifted by: ";
  // Fills the single {} placeholder with the analysis name and appends the remedy, so the modal
  // and buckling cable refusals share one template.
  const auto cable = [&](const std::string& subject, const std::string& remedy) {
    std::string s = cable_text;
    return s.replace(s.find("{}"), 2, subject) + remedy;
  };
  const std::string modal_cable =
      cable("modal analysis about a saved tangent (consistent-mass eigenproblem)",
            "TangentState::of_cable_state — the cable-aware coupled tangent (E11; docs/21 s.5.4 rule 1 amendment)");
  const std::string buckling_cable =
      cable("the staged buckling pencil (K_T, KG)",
            "a cable-aware geometric stiffness on a converged solve_cable_static state (docs/21 s.5.4 rule 11)");
  const std::string free_count = " free DOFs but the rebuilt working model has 24 — the tangent does not belong to "
                                 "this provenance";
  const std::vector<Load> add = end_force(-1.0);

  // Each entry pairs a label, a call that must be refused and the full expected message; the
  // fingerprint cases pass an unconverged tangent, so the fingerprint must win over convergence.
  const std::vector<Refusal> cases{
      // The fingerprint comes first, then converged, then regularised.
      {"fingerprint, modal", [&] { modal_analysis_on_state(moved, unconverged, {}); }, fingerprint},
      {"fingerprint, frequencies", [&] { modal_frequencies_on_state(moved, unconverged); }, fingerprint},
      {"fingerprint, buckling", [&] { buckling_on_state(moved, unconverged, add); }, fingerprint},
      {"not converged", [&] { modal_frequencies_on_state(model, unconverged); }, not_converged},
      {"not converged, buckling", [&] { buckling_on_state(model, unconverged, add); }, not_converged},
      {"regularized", [&] { modal_analysis_on_state(model, regularized, {}); }, regularization},
      {"regularized, buckling", [&] { buckling_on_state(model, regularized, add); }, regularization},
      {"cable model, modal", [&] { modal_analysis_on_state(cabled, cable_fp, {}); }, modal_cable},
      {"cable model, frequencies", [&] { modal_frequencies_on_state(cabled, cable_fp); }, modal_cable},
      {"cable model, buckling", [&] { buckling_on_state(cabled, cable_fp, add); }, buckling_cable},
      {"free DOF count", [&] { modal_frequencies_on_state(model, short_tangent); },
       kUnsupported + "on-state analysis: the saved tangent has 23" + free_count},
      {"free DOF count, buckling", [&] { buckling_on_state(model, short_tangent, add); },
       kUnsupported + "buckling-on-state: the saved tangent has 23" + free_count},
      {"order limit", [&] { modal_analysis_on_state(long_pier, long_tangent, {}); },
       kUnsupported + "modal: dense eigenproblem of order 8010 exceeds the limit of 8000"},
      {"order limit, buckling",
       [&] { buckling_on_state(long_pier, long_tangent, std::vector<Load>{frame_fixtures::nodal(1336, 0, -1.0)}); },
       kUnsupported + "buckling: dense eigenproblem of order 8010 exceeds the limit of 8000"},
      {"nodal mass on a missing node",
       [&] { modal_analysis_on_state(model, t, std::vector<NodalMass>{{42, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}}}); },
       kUnsupported + "modal: nodal mass on missing node 42"},
      {"no mass, modal", [&] { modal_analysis_on_state(massless, tangent_of(massless), {}); },
       kUnsupported + "modal: mass matrix not positive-definite (define ρ or nodal mass)"},
      {"no mass, frequencies", [&] { modal_frequencies_on_state(massless, tangent_of(massless)); },
       kUnsupported + "modal: mass matrix not positive-definite (define ρ on materials)"},
      {"no axial force from the added load",
       [&] { buckling_on_state(model, t, std::vector<Load>{frame_fixtures::nodal(5, 1, 1.0)}); },
       kUnsupported +
           "buckling-on-state: the additional load produces zero axial force in every active bar — there is no "
           "geometric stiffness to amplify (NOTE: the legacy solver substitutes a uniform unit compression here; "
           "brasquel rejects by design — pass an explicit non-zero additional load)"},
      {"no added load", [&] { buckling_on_state(model, t, {}); },
       kUnsupported +
           "buckling-on-state: the additional load produces zero axial force in every active bar — there is no "
           "geometric stiffness to amplify (NOTE: the legacy solver substitutes a uniform unit compression here; "
           "brasquel rejects by design — pass an explicit non-zero additional load)"},
      {"state beyond buckling", [&] { buckling_on_state(beyond, tangent_of(beyond), add); },
       kUnsupported + "buckling-on-state: K − KG(state) is not positive-definite — the structure is already "
                      "unstable under the locked-in stage state alone"},
  };
  expect_refusals(cases);
}

// A state whose axial force is not a number must not reach the eigen solvers: they would turn it
// into a zero frequency or an empty list of modes.
TEST(OnState, NonFiniteStateIsRefused) {
  // A compressed state, so the non-finite value replaces a real axial force.
  const Model model = column({-2.0});
  tg::TangentState nan_state = tangent_of(model);
  // A NaN in the first local force component of bar index 3 must be caught once it reaches the
  // assembled stiffness, the same message as a bad operator entry.
  nan_state.state.bar_forces[3].f_local[0] = std::nan("");
  tg::TangentState nan_operator = tangent_of(model);
  // An infinite first stored value of the saved operator itself.
  nan_operator.operator_.values[0] = std::numeric_limits<double>::infinity();
  const std::string modal = kUnsupported + "modal: stiffness matrix has a non-finite entry";
  const std::string buckling = kUnsupported + "buckling-on-state: stiffness matrix has a non-finite entry";
  const std::vector<Refusal> cases{
      {"state, modal", [&] { modal_analysis_on_state(model, nan_state, {}); }, modal},
      {"state, frequencies", [&] { modal_frequencies_on_state(model, nan_state); }, modal},
      {"state, buckling", [&] { buckling_on_state(model, nan_state, end_force(-1.0)); }, buckling},
      {"operator, frequencies", [&] { modal_frequencies_on_state(model, nan_operator); }, modal},
      {"operator, buckling", [&] { buckling_on_state(model, nan_operator, end_force(-1.0)); }, buckling},
  };
  expect_refusals(cases);
}

TEST(OnState, ResultsDoNotDependOnTheThreadCount) {
  frame_fixtures::Builder b;
  b.model = star_frame();
  b.load_case({frame_fixtures::nodal(1, 0, 2e5), frame_fixtures::nodal(1, 1, -3e5)});
  const Model& model = b.model;
  const auto run = [&](int threads) {
    // The limit holds only while this object lives, which is the body of the lambda, so the static
    // solve inside tangent_of also runs under it.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    const tg::TangentState t = tangent_of(model);
    return std::tuple{modal_analysis_on_state(model, t, {}), modal_frequencies_on_state(model, t),
                      buckling_on_state(model, t, std::vector<Load>{frame_fixtures::nodal(1, 0, -1e5)})};
  };
  const auto one = run(1);
  // Runs on one thread and on eight must agree exactly, not just within a tolerance.
  const auto eight = run(8);
  const ModalResult &a = std::get<0>(one), &b8 = std::get<0>(eight);
  ASSERT_EQ(a.modes.size(), b8.modes.size());
  for (std::size_t k = 0; k < a.modes.size(); ++k) {
    // EXPECT_EQ on vectors of doubles needs every component to be the same value, so any change in
    // reduction order would show.
    EXPECT_EQ(a.modes[k].shape, b8.modes[k].shape);
    EXPECT_EQ(a.modes[k].omega, b8.modes[k].omega);
    EXPECT_EQ(a.modes[k].participation, b8.modes[k].participation);
  }
  EXPECT_EQ(a.total_mass, b8.total_mass);
  EXPECT_EQ(std::get<1>(one), std::get<1>(eight));
  const auto &m1 = std::get<2>(one), &m8 = std::get<2>(eight);
  ASSERT_EQ(m1.size(), m8.size());
  // A non-empty buckling result keeps the factor and shape comparison from passing with nothing to
  // compare.
  ASSERT_FALSE(m1.empty());
  for (std::size_t k = 0; k < m1.size(); ++k) {
    EXPECT_EQ(m1[k].factor, m8[k].factor);
    EXPECT_EQ(m1[k].shape, m8[k].shape);
  }
}

}  // namespace
