// Refusals of the modal analyses, with their exact texts.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "modal_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::dynamics;
using namespace modal_fixtures;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Refusal text for models that contain cable elements; the single "{}" is replaced by the name of
// the analysis that refuses, so each cable case below matches its own wording.
const std::string kCable =
    "model carries cable elements, which {} cannot represent (an exact catenary is a geometric nonlinearity; cables "
    "are consumed only by solve_cable_static, E2). Lifted by: linear/modal consumption of the Card-1 K_comb "
    "surrogate with a cable_regime stamp (docs/24 s.3.1; docs/21 s.5.4 rule 1 amendment)";

// Replaces only the first "{}" in kCable. kCable must keep that placeholder: otherwise find
// returns npos and std::string::replace throws std::out_of_range.
std::string cable_text(const std::string& subject) {
  std::string t = kCable;
  return t.replace(t.find("{}"), 2, subject);
}

// With ρ = 0 the fixture leaves the material without a density, so a model with no nodal mass has
// a zero mass matrix, which the modal analyses refuse.
Model massless(int elements = 2) {
  BeamProps p;
  p.rho = 0.0;
  return cantilever(elements, p);
}

// Builds a row-major 6×6 nodal mass block equal to the identity with one entry replaced. For
// example, entry 13 is row 2, column 1, an off-diagonal term.
std::array<double, 36> block_with(std::size_t entry, double value) {
  std::array<double, 36> b{};
  // Diagonal entry (i, i) sits at index 6·i + i = 7·i, so the indices are 0, 7, …, 35.
  for (std::size_t i = 0; i < 6; ++i) b[7 * i] = 1.0;
  // Set after the diagonal, so an entry on the diagonal, such as 14, is overwritten instead of
  // staying 1.
  b[entry] = value;
  return b;
}

TEST(ModalErrors, ExactTexts) {
  const std::string unsupported = "assembly error: unsupported: ";
  // E·A = 1e308·1e10 passes the largest double, so assembly meets an infinite stiffness term.
  Model huge_modulus = cantilever(2);
  huge_modulus.materials[0].e = 1e308;
  huge_modulus.sections[0].kind = SectionConstant{[] {
    Props p;
    p.sx = 1e10;
    p.iy = p.iz = 1.0;
    p.ix = 2.0;
    return p;
  }()};
  // Bar 1 now ends at node 99, which does not exist, so the model check refuses before any
  // assembly.
  Model no_nodes = cantilever(2);
  no_nodes.bars[0].n2 = 99;

  // Case notes: in "missing node", node 2 exists and node 42 is the one named. In "NaN mass on a
  // blocked node", node 1 is clamped, yet its mass is still checked. In "order limit",
  // long_chain(1336) leaves 6·1335 = 8010 free DOFs, just past 8000.
  const std::vector<Refusal> cases{
      {"cable, lumped", [] { modal_analysis(with_cable(), {}); },
       cable_text("modal analysis (consistent-mass eigenproblem)")},
      {"cable, frequencies", [] { modal_frequencies(with_cable()); },
       cable_text("modal analysis (consistent-mass eigenproblem)")},
      {"cable, blocks", [] { modal_analysis_full(with_cable(), {}); },
       cable_text("modal analysis (full-block consistent-mass eigenproblem)")},
      {"invalid model", [&] { modal_analysis(no_nodes, {}); }, "model error: "},
      {"missing node", [] { modal_analysis(cantilever(2), std::vector<NodalMass>{{2, {1}}, {42, {1}}}); },
       unsupported + "modal: nodal mass on missing node 42"},
      {"missing block node",
       [] { modal_analysis_full(cantilever(2), std::vector<NodalMassBlock>{{-7, {}}}); },
       unsupported + "modal: nodal mass on missing node -7"},
      {"zero mass", [] { modal_analysis(massless(), {}); },
       unsupported + "modal: mass matrix not positive-definite (define ρ or nodal mass)"},
      {"zero mass, blocks", [] { modal_analysis_full(massless(), {}); },
       unsupported + "modal: mass matrix not positive-definite (define ρ or nodal mass)"},
      {"zero mass, frequencies", [] { modal_frequencies(massless()); },
       unsupported + "modal: mass matrix not positive-definite (define ρ on materials)"},
      {"negative mass",
       [] { modal_analysis(cantilever(2), std::vector<NodalMass>{{3, {-5, 0, 0, 0, 0, 0}}}); },
       unsupported + "modal: mass matrix not positive-definite (define ρ or nodal mass)"},
      {"NaN nodal mass",
       [] { modal_analysis(cantilever(2), std::vector<NodalMass>{{3, {0, 0, 0, 0, kNaN, 0}}}); },
       unsupported + "modal: nodal mass on node 3 is not finite (component 4: NaN)"},
      {"NaN mass on a blocked node",
       [] { modal_analysis(cantilever(2), std::vector<NodalMass>{{1, {kNaN, 0, 0, 0, 0, 0}}}); },
       unsupported + "modal: nodal mass on node 1 is not finite (component 0: NaN)"},
      {"infinite block entry",
       [] { modal_analysis_full(cantilever(2), std::vector<NodalMassBlock>{{2, block_with(13, -kInf)}}); },
       unsupported + "modal: nodal mass on node 2 is not finite (component 13: -inf)"},
      {"non-finite stiffness", [&] { modal_analysis(huge_modulus, {}); },
       unsupported + "modal: stiffness matrix has a non-finite entry"},
      {"non-finite stiffness, frequencies", [&] { modal_frequencies(huge_modulus); },
       unsupported + "modal: stiffness matrix has a non-finite entry"},
      {"order limit", [] { modal_analysis(long_chain(1336), {}); },
       unsupported + "modal: dense eigenproblem of order 8010 exceeds the limit of 8000"},
      {"order limit, frequencies", [] { modal_frequencies(long_chain(1336)); },
       unsupported + "modal: dense eigenproblem of order 8010 exceeds the limit of 8000"},
  };
  expect_refusals(cases);
}

// A NaN density slips past no check: the mass matrix then refuses positive definiteness.
TEST(ModalErrors, NaNDensityIsNotASuccess) {
  Model m = cantilever(2);
  m.materials[0].rho = kNaN;
  // Only the error type is checked, because the two entry points word their mass refusals
  // differently, as the zero-mass cases above show.
  EXPECT_THROW(modal_analysis(m, {}), brq_analysis::AnalysisError);
  EXPECT_THROW(modal_frequencies(m), brq_analysis::AnalysisError);
}

}  // namespace
