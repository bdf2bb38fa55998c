// Fixed-pattern triplet lists, geometric slots and refactorisation slots.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_assembly/assembly_error.hpp"

namespace {

using brq_analysis::nonlinear::analyse_kt;
using brq_analysis::nonlinear::csc_triplets;
using brq_analysis::nonlinear::FactorSlots;
using brq_analysis::nonlinear::refactor_kt;
using brq_analysis::nonlinear::write_kg_slots;
using brq_assembly::csc_from_triplets;
using brq_assembly::Triplet;

// 3×3 tridiagonal-ish template with a chosen diagonal.
brq_solver::CscMatrix matrix(double d, bool corner = false) {
  // The seven triplets are listed column by column, the same order the CSC storage keeps, so index
  // k here lines up with index k of csc_triplets on this matrix; rows and columns are symmetric,
  // with d on the diagonal and −1 beside it.
  std::vector<Triplet> t = {{0, 0, d}, {1, 0, -1.0}, {0, 1, -1.0}, {1, 1, d}, {2, 1, -1.0}, {1, 2, -1.0}, {2, 2, d}};
  // The corner pair (2,0) and (0,2) fills the last two gaps, so the corner variant stores all nine
  // entries of the 3×3 pattern while the plain one stores seven.
  if (corner) {
    t.push_back({2, 0, 0.5});
    t.push_back({0, 2, 0.5});
  }
  return csc_from_triplets(3, t);
}

// Each stored value is multiplied by the factor: 4 × −2 gives −8 on the diagonal, −1 × −2 gives 2
// off it, and entry 6 is the last stored one, (2,2).
TEST(PatternTools, CscTripletsScalesInStoredOrder) {
  const auto list = csc_triplets(matrix(4.0), -2.0);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0], (Triplet{0, 0, -8.0}));
  EXPECT_EQ(list[1], (Triplet{1, 0, 2.0}));
  EXPECT_EQ(list[6], (Triplet{2, 2, -8.0}));
}

// write_kg_slots writes the negated geometric values into the template's slot order; template
// positions that the geometric matrix lacks still get a value, −0.0.
TEST(PatternTools, KgSlotsTakeNegatedValuesAndMinusZeroElsewhere) {
  const auto templ = matrix(1.0, true);
  // A zero factor keeps the template's positions and order; the values are overwritten by
  // write_kg_slots below.
  auto slots = csc_triplets(templ, 0.0);
  write_kg_slots(templ, matrix(3.0, true), slots);
  // Both lists come from the same nine-entry pattern, so slot k and triplet k name the same (row,
  // column).
  for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k].value, -csc_triplets(matrix(3.0, true), 1.0)[k].value);
  // A subset pattern: the corner slots get −0.0.
  const auto kg = csc_from_triplets(3, std::vector<Triplet>{{1, 1, 0.0}});
  write_kg_slots(templ, kg, slots);
  // Compared bit by bit because −0.0 == 0.0 is true under ==; only the bit pattern tells the sign.
  // Entry (1,1) holds 0.0, so −0.0 also arrives from its negation.
  for (const Triplet& t : slots) EXPECT_EQ(std::bit_cast<std::uint64_t>(t.value), std::bit_cast<std::uint64_t>(-0.0));
}

// The corner entries of the geometric matrix have no slot in the seven-entry template; the call
// must throw AssemblyError with this exact text, and FAIL() is reached only if it returns
// normally.
TEST(PatternTools, KgEntryOutsideTheTemplateIsRefused) {
  const auto templ = matrix(1.0);
  auto slots = csc_triplets(templ, 0.0);
  try {
    write_kg_slots(templ, matrix(1.0, true), slots);
    FAIL();
  } catch (const brq_assembly::AssemblyError& e) {
    EXPECT_EQ(std::string(e.what()),
              "sparse build failed: geometric pattern escaped the structural template (KG subset invariant violated)");
  }
}

// A falsy result means the factorisation succeeded. Keeping a copy of the first analysis holds it
// alive, so an equal address afterwards means the same object was reused rather than a new one at
// a recycled address. With d = 5 against off-diagonals of −1 the matrix is positive definite (3
// positive pivots); d = −4 makes all three negative.
TEST(PatternTools, RefactorKeepsOneSymbolicAnalysis) {
  FactorSlots slots;
  EXPECT_FALSE(refactor_kt(slots, matrix(4.0)));
  const auto first = *slots.symbolic;
  EXPECT_FALSE(refactor_kt(slots, matrix(5.0)));
  EXPECT_EQ(slots.symbolic->get(), first.get());
  EXPECT_EQ(slots.factor->inertia().positive, 3u);
  // Indefinite values on the same structure: refactored in place, the pivots say so.
  EXPECT_FALSE(refactor_kt(slots, matrix(-4.0)));
  EXPECT_EQ(slots.factor->inertia().negative, 3u);
}

// A zero first pivot returns an error and leaves the symbolic analysis but no factor. The next
// call with valid values then builds a new analysis, seen as a different address while kept still
// holds the old one. NaN values also fail, but not as a zero pivot.
TEST(PatternTools, FailedFirstFactorisationKeepsOnlyTheAnalysis) {
  FactorSlots slots;
  const auto failed = refactor_kt(slots, matrix(0.0, false));  // first pivot exactly 0
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->zero_pivot());
  ASSERT_TRUE(slots.symbolic);
  EXPECT_FALSE(slots.factor);
  const auto kept = *slots.symbolic;
  EXPECT_FALSE(refactor_kt(slots, matrix(4.0)));
  EXPECT_NE(slots.symbolic->get(), kept.get());  // no factor was held: a fresh analysis
  const auto nan = refactor_kt(slots, matrix(std::nan("")));
  ASSERT_TRUE(nan);
  EXPECT_FALSE(nan->zero_pivot());
}

// Analyses made ahead with analyse_kt are reused only when their pattern matches the matrix later
// refactored: the corner variant matches, the plain seven-entry one is replaced. Either way the
// factor values must equal, bit for bit, those of a fresh run.
TEST(PatternTools, AnalysisMadeAheadServesItsOwnPatternOnly) {
  FactorSlots fresh;
  ASSERT_FALSE(refactor_kt(fresh, matrix(5.0, true)));
  for (const bool same_pattern : {true, false}) {
    FactorSlots slots;
    ASSERT_FALSE(analyse_kt(slots, matrix(4.0, same_pattern)));  // its values play no part
    const auto ahead = *slots.symbolic;
    ASSERT_FALSE(refactor_kt(slots, matrix(5.0, true))) << "same pattern " << same_pattern;
    EXPECT_EQ(slots.symbolic->get() == ahead.get(), same_pattern);
    ASSERT_EQ(slots.factor->values.size(), fresh.factor->values.size());
    for (std::size_t k = 0; k < fresh.factor->values.size(); ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(slots.factor->values[k]),
                std::bit_cast<std::uint64_t>(fresh.factor->values[k]));
  }
}

}  // namespace
