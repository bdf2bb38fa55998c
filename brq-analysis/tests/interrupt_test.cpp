// A stop asked by the host ends a long loop between two steps with Interrupted, and a run without
// a pending stop is the same run as without a host.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/mean_wind_loadcase.hpp"
#include "brq_analysis/wind/synthesis.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_testing/host_stop.hpp"
#include "corot_fixtures.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/lapack.hpp"
#include "dynamics/panel_cholesky.hpp"
#include "dynamics/symmetric_eigen.hpp"
#include "dynamics/syevd_steps.hpp"
#include "frame_fixtures.hpp"
#include "modal_fixtures.hpp"

namespace {

using namespace brq_analysis::dynamics;
using brq_testing::StopAtLook;

TEST(Interrupt, TimeIntegrationStopsBetweenStepsAndOtherwiseRunsAsBefore) {
  const brq_model::Model model = modal_fixtures::cantilever(4);
  const NewmarkParams params{0.6, 0.3025, -0.1};
  const std::size_t n = detail::prepare_dense_model(model, {"", "", "{} {}", ""}).dofs.n_free;
  std::vector<std::vector<double>> force;
  for (std::size_t k = 0; k < 50; ++k) {
    std::vector<double> row(n, 0.0);
    row[n - 2] = std::sin(0.2 * static_cast<double>(k));
    force.push_back(row);
  }
  const TimeHistory alone = time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3);
  {
    const StopAtLook host(10);
    EXPECT_THROW((void)time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3), brq_model::Interrupted);
    EXPECT_EQ(StopAtLook::looks(), 10);
  }
  {
    const StopAtLook never(0);
    const TimeHistory hosted = time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3);
    // One look before each step, both sides of the two dense Cholesky factors, and the assembly's.
    EXPECT_GE(StopAtLook::looks(), 49 + 4);
    EXPECT_EQ(hosted.displacements, alone.displacements);
  }
  brq_model::check_interrupt();  // no host: never stops
}

// A dense factor of a few thousand columns is seconds of one library call: it is made in panels,
// with a look between two of them. Any stop ends it; without one it is a Cholesky factor of A.
TEST(Interrupt, DenseFactorsLookBetweenPanels) {
  const std::size_t n = 3 * detail::kCholeskyPanel + 17;
  DenseMatrix a{n, std::vector<double>(n * n, 0.0)};
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i)
      a(i, j) = i == j ? static_cast<double>(n) : std::cos(static_cast<double>(i * 7 + j * 7 + i * j % 13));
  EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)cholesky_lower(a); }, 4));
  const std::optional<DenseMatrix> l = cholesky_lower(a);
  ASSERT_TRUE(l.has_value());
  double worst = 0.0;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j; i < n; ++i) {
      double product = 0.0;
      for (std::size_t k = 0; k <= j; ++k) product += (*l)(i, k) * (*l)(j, k);
      worst = std::max(worst, std::abs(product - a(i, j)));
    }
  EXPECT_LT(worst, 1e-12 * static_cast<double>(n));  // rounding of sums of n terms of size n
  for (std::size_t j = 1; j < n; ++j) EXPECT_EQ((*l)(0, j), 0.0);
}

// A symmetric matrix of order n with entries of both signs and a spread of magnitudes.
DenseMatrix symmetric_of_order(std::size_t n) {
  DenseMatrix a{n, std::vector<double>(n * n, 0.0)};
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j; i < n; ++i) {
      const double v = std::sin(static_cast<double>(3 * i + 7 * j + 1)) * (i == j ? 1e3 : 1.0 + static_cast<double>(j % 5));
      a(i, j) = v;
      a(j, i) = v;
    }
  return a;
}

// The dense eigen decomposition is dsyevd in its own steps, which look for Ctrl-C between panels:
// the same bits as the single call, values alone or with vectors, on either side of its block
// sizes (no panel, one, several; the back transform in one call or in blocks).
TEST(Interrupt, EigenDecompositionInStepsIsDsyevd) {
  detail::pin_blas_threads();  // as for the engine: the bits of several BLAS threads differ
  for (const std::size_t n : {1u, 2u, 31u, 33u, 65u, 80u, 300u, 600u}) {
    for (const bool vectors : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n = " << n << (vectors ? ", vectors" : ", values"));
      DenseMatrix whole = symmetric_of_order(n), steps = whole;
      std::vector<double> whole_values(n), step_values(n);
      const int order = static_cast<int>(n);
      int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
      double work_size = 0.0;
      const char* jobz = vectors ? "V" : "N";
      dsyevd_(jobz, "L", &order, whole.values.data(), &order, whole_values.data(), &work_size, &lwork, &iwork_size,
              &liwork, &info, 1, 1);
      lwork = static_cast<int>(work_size);
      liwork = iwork_size;
      std::vector<double> work(static_cast<std::size_t>(lwork) + detail::kKernelReadSlack);
      std::vector<int> iwork(static_cast<std::size_t>(liwork));
      dsyevd_(jobz, "L", &order, whole.values.data(), &order, whole_values.data(), work.data(), &lwork, iwork.data(),
              &liwork, &info, 1, 1);
      ASSERT_EQ(info, 0);
      ASSERT_EQ(detail::syevd_lower_in_steps(steps.values.data(), n, step_values.data(), vectors), 0);
      EXPECT_EQ(step_values, whole_values);
      if (vectors) {
        EXPECT_EQ(steps.values, whole.values);
      }
    }
  }
  const DenseMatrix a = symmetric_of_order(600);
  EXPECT_TRUE(brq_testing::stops_at_every_look(
      [&] {
        DenseMatrix c = a;
        std::vector<double> values(600);
        (void)detail::syevd_lower_in_steps(c.values.data(), 600, values.data(), true);
      },
      2 * 18));
}

// The reduction to standard form and the back transform solve blocks of right-hand sides: the
// bits of one triangular solve over them all, with a look between blocks.
TEST(Interrupt, BlockedTriangularSolvesAreOneSolve) {
  detail::pin_blas_threads();
  const std::size_t n = 600;
  DenseMatrix spd = symmetric_of_order(n);
  for (std::size_t i = 0; i < n; ++i) spd(i, i) = 4.0 * static_cast<double>(n);
  const std::optional<DenseMatrix> l = cholesky_lower(spd);
  ASSERT_TRUE(l.has_value());
  const DenseMatrix a = symmetric_of_order(n);
  const int order = static_cast<int>(n);
  const double one = 1.0;
  DenseMatrix expected = a;
  dtrsm_("L", "L", "N", "N", &order, &order, &one, l->values.data(), &order, expected.values.data(), &order, 1, 1, 1, 1);
  dtrsm_("R", "L", "T", "N", &order, &order, &one, l->values.data(), &order, expected.values.data(), &order, 1, 1, 1, 1);
  EXPECT_EQ(detail::reduce_to_standard(a, *l).values, expected.values);
  DenseMatrix back = a;
  dtrsm_("L", "L", "T", "N", &order, &order, &one, l->values.data(), &order, back.values.data(), &order, 1, 1, 1, 1);
  DenseMatrix blocked = a;
  detail::back_transform(*l, blocked);
  EXPECT_EQ(blocked.values, back.values);
  EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)detail::reduce_to_standard(a, *l); }, 2 * 3));
}

// A stop at any look for Ctrl-C ends the call with Interrupted, never with an engine error, and
// without a stop the answer is that of a run without a host. The dense eigen analyses look between
// the panels and blocks of their steps (Cholesky factor, reduction, decomposition, back transform);
// the static solve looks between its steps and inside the factorisation.
TEST(Interrupt, AnalysesStopAtEveryLookAndOtherwiseAnswerAsBefore) {
  const brq_model::Model cantilever = modal_fixtures::cantilever(6);
  frame_fixtures::Builder column;
  column.model = modal_fixtures::simply_supported(6, {1e6, 0.0, 1.0, 1e-6});
  column.load_case({frame_fixtures::nodal(7, 0, -1.0)});
  const brq_model::Model grillage = frame_fixtures::grillage();
  const auto shapes = [](const ModalResult& r) {
    std::vector<double> all;
    for (const Mode& m : r.modes) {
      all.push_back(m.omega);
      all.insert(all.end(), m.shape.begin(), m.shape.end());
    }
    return all;
  };
  const auto displacements = [](const brq_analysis::StaticResults& r) {
    std::vector<double> all;
    for (const brq_analysis::CaseResult& c : r.cases) all.insert(all.end(), c.u_full.begin(), c.u_full.end());
    return all;
  };
  struct LongCall {
    const char* name;
    int fewest_looks;
    std::function<std::vector<double>()> run;
  };
  // Looks at least: around the Cholesky factor (2), the two triangular solves of the reduction (3),
  // the decomposition (2) and the back transform of the vectors (2); the static solve's steps. A
  // matrix of one panel makes no more.
  const LongCall calls[] = {
      {"modal_analysis", 9, [&] { return shapes(modal_analysis(cantilever, {})); }},
      {"modal_frequencies", 7, [&] { return modal_frequencies(cantilever); }},
      {"buckling_loads", 7 + 5, [&] { return buckling_loads(column.model, 0); }},
      {"solve_static", 5, [&] { return displacements(brq_analysis::solve_static(grillage)); }},
  };
  for (const LongCall& call : calls) {
    SCOPED_TRACE(call.name);
    const std::vector<double> alone = call.run();
    {
      const StopAtLook never(0);
      EXPECT_EQ(call.run(), alone);
    }
    EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)call.run(); }, call.fewest_looks));
  }
}

// The P-Delta solve analyses its tangent beside the linear start and leaves a failure of that
// analysis to the first refactorisation, or drops it when the case has no axial force; a stop asked
// there must end the call all the same, on one worker (the analysis after the linear start) as on
// several (beside it).
TEST(Interrupt, SecondOrderStopsAtEveryLookOnAnyThreadCount) {
  struct Loading {
    const char* name;
    double axial;  // 0: the tangent is not needed
  };
  for (const Loading loading : {Loading{"compressed", -1.0}, Loading{"bent only", 0.0}}) {
    corot_fixtures::Builder b = corot_fixtures::unit_builder(brq_model::AnalysisOption::Plane, 1e6);
    const brq_model::Id tip = corot_fixtures::cantilever(b, 20);
    b.load_case({frame_fixtures::nodal(tip, 0, loading.axial), frame_fixtures::nodal(tip, 1, 1e-3)});
    const auto solve = [&] {
      return brq_analysis::nonlinear::solve_second_order(b.model, 0, brq_analysis::nonlinear::SecondOrderOptions{});
    };
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << loading.name << ", " << threads << " threads");
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
      const double alone = *solve().results.node_disp(0, tip, 1);
      {
        const StopAtLook never(0);
        EXPECT_EQ(*solve().results.node_disp(0, tip, 1), alone);
      }
      // The assembly, the linear start and the tangent's analysis look, at the least.
      EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)solve(); }, 3));
    }
  }
}

// Results of `bars` bars and nodes under `cases` cases of distinct values everywhere.
brq_analysis::StaticResults many_cases(std::size_t bars, std::size_t cases) {
  brq_model::Model model;
  for (std::size_t n = 0; n < bars; ++n) model.nodes.push_back({static_cast<std::int64_t>(n + 1), {}});
  std::vector<brq_analysis::CaseResult> results(cases);
  for (std::size_t c = 0; c < cases; ++c) {
    results[c].case_id = static_cast<std::int64_t>(c + 1);
    for (std::size_t i = 0; i < 6 * bars; ++i) results[c].u_full.push_back(std::sin(0.001 * i + c));
    results[c].reactions = results[c].u_full;
    results[c].bar_forces.resize(bars);
    for (std::size_t b = 0; b < bars; ++b) {
      results[c].bar_forces[b].bar = static_cast<std::int64_t>(b + 1);
      for (std::size_t k = 0; k < 12; ++k)
        results[c].bar_forces[b].f_local[k] = std::cos(0.01 * b + 0.3 * c + k);
    }
  }
  return brq_analysis::StaticResults::from_snapshots(model, std::move(results));
}

// The typed envelopes evaluate their points in tasks on the pool, the synthesis its step blocks
// and the mean-wind case its bars one after another: each looks as it goes, whatever the thread
// count, and answers as before when no stop comes.
TEST(Interrupt, EnvelopesWindSynthesisAndMeanWindCaseStopAtEveryLook) {
  using namespace brq_analysis;
  const StaticResults results = many_cases(2000, 200);
  EnvelopeSpec effort{1, EnvelopeKind::Env, {}, {Privileged::Family::Effort, 4}, std::nullopt};
  for (std::int64_t c = 1; c <= 200; ++c) effort.terms.push_back({ResultRef{ResultKind::Case, c}, 0.9, 1.35});
  EnvelopeSpec node = effort;
  node.kind = EnvelopeKind::Comb;
  node.privileged = {Privileged::Family::Depla, 2};

  wind::StochasticWindField field{{}, wind::TurbulenceSpectrum::Kaimal, 10.0, 10.0, 2.0, 40};
  for (int i = 0; i < 20; ++i) field.points.push_back({{0.0, 4.0 * i, 30.0}, 30.0, 4.5, 2.2, 170.0, 15.0});

  brq_model::ModelStructure frame;
  for (std::int64_t i = 0; i <= 5000; ++i) frame.nodes.push_back({i + 1, {0.5 * i, 0.0, 10.0 + i % 7}});
  for (std::int64_t i = 0; i < 5000; ++i) {
    brq_model::Bar bar;
    bar.id = i + 1;
    bar.n1 = i + 1;
    bar.n2 = i + 2;
    frame.bars.push_back(bar);
  }
  wind::WindField wind;
  wind.profile.law = wind::WindProfile::Power{20.0, 10.0, 0.16};
  wind.direction = {0.0, 1.0, 0.0};
  wind.rho = 1.25;
  wind.default_aero = wind::AeroSection{{{0.0, 1.2, 0.3, 0.05, 0, 0, 0}}, 3.0};

  const auto extremes = [](const auto& envelope) {  // node or effort
    std::vector<double> all;
    for (const auto& e : envelope.entries) {
      all.insert(all.end(), e.min.begin(), e.min.end());
      all.insert(all.end(), e.max.begin(), e.max.end());
    }
    return all;
  };
  const auto histories = [](const wind::WindHistories& h) {
    std::vector<double> all;
    for (const auto& u : h.u) all.insert(all.end(), u.begin(), u.end());
    for (const auto& w : h.w) all.insert(all.end(), w.begin(), w.end());
    return all;
  };
  const auto line_loads = [](const brq_model::LoadCase& c) {
    std::vector<double> all;
    for (const brq_model::Load& load : c.loads)
      if (const auto* l = std::get_if<brq_model::load::BarLinear>(&load)) {
        all.insert(all.end(), l->w1.begin(), l->w1.end());
        all.insert(all.end(), l->w2.begin(), l->w2.end());
      }
    return all;
  };
  struct LongCall {
    const char* name;
    int fewest_looks;  // on one thread
    std::function<std::vector<double>()> run;
  };
  // One look per task of points (a few hundred states read each), per frequency of the
  // factorisations and per chunk of a step block, per 1024 nodes and bars.
  const LongCall calls[] = {
      {"eval_effort_envelope", 12, [&] { return extremes(*eval_effort_envelope(results, effort)); }},
      {"eval_node_envelope", 6, [&] { return extremes(*eval_node_envelope(results, node)); }},
      {"synthesize_wind", 40 + 4, [&] { return histories(wind::synthesize_wind(field, 11, 4000, 0.1)); }},
      {"mean_wind_loadcase", 9, [&] { return line_loads(wind::mean_wind_loadcase(frame, wind)); }},
  };
  for (const LongCall& call : calls) {
    const std::vector<double> alone = call.run();
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << call.name << ", " << threads << " threads");
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
      {
        const StopAtLook never(0);
        EXPECT_EQ(call.run(), alone);
      }
      EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)call.run(); }, threads == 1 ? call.fewest_looks : 1));
    }
  }
}

// The synthesis factors a cross-spectral block of every station at each frequency, and the force
// cross-spectrum multiplies matrices of three rows per station: seconds at a few hundred to a few
// thousand stations. Each looks every few columns or rows and answers as before.
TEST(Interrupt, DenseWindOperationsOfManyStationsLookEveryFewColumns) {
  using brq_analysis::wind::DenseMatrix;
  const auto coherent = [](std::size_t n) {
    DenseMatrix a = DenseMatrix::zeros(n, n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) a(i, j) = std::exp(-0.01 * std::abs(static_cast<double>(i) - j));
    return a;
  };
  struct Operation {
    const char* name;
    DenseMatrix a;
    int fewest_looks;
    DenseMatrix (*run)(const DenseMatrix&);
  };
  const Operation operations[] = {
      {"cholesky_lower_psd", coherent(1100), 1100 / 4,
       [](const DenseMatrix& a) { return brq_analysis::wind::cholesky_lower_psd(a); }},
      {"dense_mul", coherent(400), 400 / 32,
       [](const DenseMatrix& a) { return brq_analysis::wind::dense_mul(a, a); }},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    const std::vector<double> alone = op.run(op.a).values;
    int looks = 0;
    {
      const StopAtLook never(0);
      EXPECT_EQ(op.run(op.a).values, alone);
      looks = StopAtLook::looks();
      EXPECT_GE(looks, op.fewest_looks);
    }
    for (const int k : {1, looks / 2, looks}) {
      const StopAtLook host(k);
      EXPECT_THROW((void)op.run(op.a), brq_model::Interrupted) << "look " << k;
    }
  }
}

}  // namespace
