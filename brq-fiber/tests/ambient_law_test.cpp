// Ambient fibre laws: branch values and bounds, constructor checks and their order, Table 3.1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/ambient/ambient_law_error.hpp"
#include "expect_failures.hpp"

namespace brq_fiber::ambient {
namespace {

// NaN and infinity are fed to the constructors to trip their finiteness checks, and fed as strains
// to check that NaN propagates.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// fcd 20 MPa, eps_c2 0.002, eps_cu2 0.0035 and n = 2. The initial parabola slope is fcd·n/eps_c2 =
// 20e9, and compression is negative.
const AmbientLaw kConcrete = ParabolaRectangle{20e6, 0.002, 0.0035, 2.0};
// E 200 GPa and f_y 400 MPa give a yield strain of 0.002, and eps_u 0.01 bounds the strain on both
// sides.
const AmbientLaw kSteel = Bilinear{200e9, 400e6, 0.01};
// eps_cr = 1e-4, eps_tu = 1e-4 + 2*100/(3e6*0.1) = 7.6667e-4
const AmbientLaw kSoftening = AmbientLaw::concrete_tension_softening(20e6, 0.002, 0.0035, 2.0, 30e9, 3e6, 100.0, 0.1);
// e_t = 0.08*500e6/(0.05 - 0.0025); sigma_u = 500e6 + e_t*(0.045 - 0.0025)
const AmbientLaw kHardening = AmbientLaw::ec2_strain_hardening(200e9, 500e6, 1.08, 0.05, 0.045);
// The derived k = 1.05·33e9·0.0022/38e6 ≈ 2.006, so the slope at the peak is small but not exactly
// zero.
const AmbientLaw kSargin = AmbientLaw::ec2_sargin(38e6, 33e9, 0.0022, 0.0035);

// These mirror the constructors' derivations so the expectations can be exact: kEt ≈ 842.1e6,
// kSigmaU ≈ 535.8e6 and kEpsTu ≈ 7.667e-4.
const double kEt = 0.08 * 500e6 / (0.05 - 0.0025);
const double kSigmaU = 500e6 + kEt * (0.045 - 0.0025);
const double kEpsTu = 3e6 / 30e9 + 2.0 * 100.0 / (3e6 * 0.1);

// One expected stress and tangent of one law at one strain; what labels the case in the failure
// trace.
struct Point {
  const char* what;
  const AmbientLaw* law;
  double eps, sigma, tangent;
};

// At -0.001 the parabola has x = 0.5, so the stress is −20e6·(1 − 0.5²) = −15e6 and the tangent is
// 20e9·0.5 = 10e9. Hardening reports the inclined slope kEt already at the yield strain 0.0025 =
// 500e6/200e9.
TEST(AmbientLaw, StressAndTangentAtBranchBounds) {
  const double below_zero = -1e-12;
  const Point points[] = {
      {"PR at zero strain: no initial slope", &kConcrete, 0.0, 0.0, 0.0},
      {"PR on the parabola", &kConcrete, -0.001, -15e6, 20e6 * 2 / 0.002 * 0.5},
      {"PR end of the parabola", &kConcrete, -0.002, -20e6, 0.0},
      {"PR at the ultimate strain", &kConcrete, -0.0035, -20e6, 0.0},
      {"PR crushed", &kConcrete, -0.0036, 0.0, 0.0},
      {"PR in tension", &kConcrete, 0.001, 0.0, 0.0},
      {"bilinear elastic", &kSteel, 0.001, 200e6, 200e9},
      {"bilinear at yield", &kSteel, 0.002, 400e6, 0.0},
      {"bilinear past eps_u keeps its plateau", &kSteel, 0.05, 400e6, 0.0},
      {"bilinear compression", &kSteel, -0.003, -400e6, 0.0},
      {"softening at zero strain: tangent e_ct", &kSoftening, 0.0, 0.0, 30e9},
      {"softening at cracking", &kSoftening, 1e-4, 3e6, 30e9},
      {"softening midway", &kSoftening, (1e-4 + kEpsTu) / 2, 1.5e6, -3e6 / (kEpsTu - 1e-4)},
      {"softening exhausted", &kSoftening, kEpsTu, 0.0, 0.0},
      {"softening compression as PR", &kSoftening, -0.001, -15e6, 10e9},
      {"hardening elastic", &kHardening, -0.001, -200e6, 200e9},
      {"hardening at yield", &kHardening, 0.0025, 500e6, kEt},
      {"hardening inclined", &kHardening, 0.01, 500e6 + kEt * 0.0075, kEt},
      {"hardening inclined, compression", &kHardening, -0.01, -(500e6 + kEt * 0.0075), kEt},
      {"hardening held beyond eps_ud", &kHardening, 0.09, kSigmaU, 0.0},
      {"hardening held beyond -eps_ud", &kHardening, -0.09, -kSigmaU, 0.0},
      {"Sargin at the peak", &kSargin, -0.0022, -38e6, 0.0},
      {"Sargin beyond eps_cu1", &kSargin, -0.00351, 0.0, 0.0},
      {"Sargin in tension", &kSargin, 1e-4, 0.0, 0.0},
  };
  // Adding 1 to the scale gives the points that expect 0 an absolute tolerance of 1e-9 instead of
  // none.
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    const double scale = std::abs(p.sigma) + 1.0;
    EXPECT_NEAR(stress(*p.law, p.eps), p.sigma, 1e-9 * scale);
    // At its peak Sargin's tangent is not the 0 listed in the table, since k ≠ 2, so it gets its
    // own looser bound below.
    if (p.law == &kSargin && p.eps == -0.0022) continue;  // tangent checked below
    EXPECT_NEAR(tangent(*p.law, p.eps), p.tangent, 1e-9 * (std::abs(p.tangent) + 1.0));
  }
  // Just below zero the parabola slope is the initial one.
  EXPECT_NEAR(tangent(kConcrete, below_zero), 20e9, 1e-6 * 20e9);
  // Sargin at eta = 1 is exactly -fcm; its slope there vanishes only for k = 2.
  EXPECT_EQ(stress(kSargin, -0.0022), -38e6);
  // The tolerance is a thousandth of the initial tangent 1.05·Ecm = 34.65e9, about 34.65e6.
  EXPECT_NEAR(tangent(kSargin, -0.0022), 0.0, 1e-3 * 34.65e9);
}

// Far inside the parabola the stress is n·x·fcd (x = −eps/eps_c2) less n(n − 1)/2·x²·fcd: small
// strains, down to the smallest, keep it to rounding instead of losing it to the cancellation in
// 1 − (1 − x)^n (a strain of 1e-50 gave no stress, one of 1e-9 lost a tenth of a millionth).
TEST(AmbientLaw, SmallCompressiveStrainsKeepTheParabola) {
  // n = 1.4 makes the third series term nonzero, unlike the n = 2 laws.
  const AmbientLaw high_strength = ParabolaRectangle{50e6, 0.0026, 0.0029, 1.4};
  struct Law {
    const AmbientLaw* law;
    double fcd, eps_c2, n;
  };
  // The softening law goes through the same parabola in compression, so it must keep the same
  // accuracy.
  for (const Law& l : {Law{&kConcrete, 20e6, 0.002, 2.0}, Law{&kSoftening, 20e6, 0.002, 2.0},
                       Law{&high_strength, 50e6, 0.0026, 1.4}}) {
    // At −1e-300, x² underflows to 0, so the reference reduces to the linear term alone.
    for (double eps : {-1e-9, -1e-12, -1e-50, -1e-150, -1e-300}) {
      SCOPED_TRACE(::testing::Message() << l.n << ", " << eps);
      const double x = -eps / l.eps_c2;
      // Two-term reference: the omitted cubic term vanishes for n = 2. For n = 1.4 at −1e-9 (x ≈
      // 3.8e-7), it is about 6e-15 of the stress, inside the 1e-14 tolerance.
      const double sigma = -l.fcd * (l.n * x - l.n * (l.n - 1.0) / 2.0 * x * x);
      EXPECT_NEAR(stress(*l.law, eps), sigma, 1e-14 * std::abs(sigma));
    }
  }
}

// Exact equality: compression must mirror tension bit for bit, at the elastic, yield, inclined and
// held strains alike.
TEST(AmbientLaw, StrainHardeningIsOdd) {
  for (double eps : {0.0005, 0.0025, 0.003, 0.02, 0.045, 0.1}) {
    EXPECT_EQ(stress(kHardening, -eps), -stress(kHardening, eps)) << eps;
  }
}

TEST(AmbientLaw, NaNStrainGivesNaN) {
  for (const AmbientLaw* law : {&kConcrete, &kSteel, &kSoftening, &kHardening, &kSargin}) {
    EXPECT_TRUE(std::isnan(stress(*law, kNaN)));
    EXPECT_TRUE(std::isnan(tangent(*law, kNaN)));
  }
}

// sup is the largest tangent the law can give, and lo and hi are its admissible strain range; an
// absent bound means the law has no limit on that side.
TEST(AmbientLaw, TangentSupAndAdmissibleRange) {
  struct Row {
    const AmbientLaw* law;
    double sup;
    std::optional<double> lo, hi;
  };
  // Without eps_u the bilinear law has no strain bounds at all.
  const AmbientLaw plain_steel = Bilinear{200e9, 400e6, std::nullopt};
  // The softening law's supremum is its tension modulus 30e9, above the parabola's 20e9. Sargin's
  // is 1.05·Ecm.
  const Row rows[] = {
      {&kConcrete, 20e9, -0.0035, std::nullopt},
      {&kSteel, 200e9, -0.01, 0.01},
      {&plain_steel, 200e9, std::nullopt, std::nullopt},
      {&kSoftening, 30e9, -0.0035, std::nullopt},
      {&kHardening, 200e9, -0.045, 0.045},
      {&kSargin, 1.05 * 33e9, -0.0035, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(tangent_sup(*r.law), r.sup, 1e-6 * r.sup);
    EXPECT_EQ(eps_min(*r.law), r.lo);
    EXPECT_EQ(eps_max(*r.law), r.hi);
    // A law counts as strain-limited when either bound is present.
    EXPECT_EQ(strain_limited(*r.law), r.lo || r.hi);
  }
  // A NaN operand is ignored by the maxima.
  EXPECT_EQ(tangent_sup(StrainHardening{200e9, 500e6, kNaN, 0.045}), 200e9);
}

// Each entry pairs the expected message with a call. The calls hold several bad inputs at once, so
// the message that appears shows which check runs first: fy finiteness before e, k finiteness
// before e, e positivity before the k > 1 check, eps_c2 positivity before eps_cu2 finiteness, and
// fcd before the fck range.
TEST(AmbientLaw, ConstructorErrorsInCheckOrder) {
  testing::expect_failures<AmbientLawError>({
      {"eps_ud must not exceed eps_uk (the inclined branch ends at eps_uk)",
       [] { AmbientLaw::ec2_strain_hardening(200e9, 500e6, 1.08, 0.05, 0.06); }},
      {"hardening ratio k = f_t/f_y must be > 1", [] { AmbientLaw::ec2_strain_hardening(200e9, 500e6, 1.0, 0.05, 0.045); }},
      {"fy must be finite", [] { AmbientLaw::ec2_strain_hardening(-1.0, kNaN, 1.08, 0.05, 0.045); }},
      {"k must be finite", [] { AmbientLaw::ec2_strain_hardening(-1.0, 1.0, kInf, 0.05, 0.045); }},
      {"e must be > 0", [] { AmbientLaw::ec2_strain_hardening(-1.0, 500e6, -3.0, 0.05, 0.045); }},
      {"eps_u must exceed the yield strain f_y/E", [] { AmbientLaw::ec2_strain_hardening(200e9, 500e6, 1.08, 0.05, 0.0025); }},
      {"eps_u must exceed the yield strain f_y/E",
       [] { AmbientLaw::concrete_tension_softening(20e6, 0.004, 0.0035, 2.0, 30e9, 3e6, 100.0, 0.1); }},
      {"gf must be > 0", [] { AmbientLaw::concrete_tension_softening(20e6, 0.002, 0.0035, 2.0, 30e9, 3e6, 0.0, 0.1); }},
      {"eps_c2 must be > 0", [] { AmbientLaw::concrete_tension_softening(20e6, -1.0, kNaN, 2.0, 30e9, 3e6, 1.0, 0.1); }},
      {"fck must be finite", [] { AmbientLaw::ec2_parabola_rectangle(kNaN, 0.0); }},
      {"fcd must be > 0", [] { AmbientLaw::ec2_parabola_rectangle(95e6, 0.0); }},
      {"f_ck = 95000000 Pa is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]",
       [] { AmbientLaw::ec2_parabola_rectangle(95e6, 20e6); }},
      {"f_ck = 90000001 Pa is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]",
       [] { AmbientLaw::ec2_parabola_rectangle(90000001.0, 20e6); }},
      {"f_ck = 0 Pa is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]", [] { AmbientLaw::ec2_parabola_rectangle(0.0, 20e6); }},
      {"fy must be > 0", [] { AmbientLaw::ec3_bilinear(2e11, -5e8, 0.01); }},
      {"eps_u must exceed the yield strain f_y/E", [] { AmbientLaw::ec3_bilinear(2e11, 5e8, 0.0025); }},
      {"eps_u must exceed the yield strain f_y/E", [] { AmbientLaw::ec3_bilinear(2e11, 5e8, kInf); }},
      {"eps_cu1 must be > 0", [] { AmbientLaw::ec2_sargin(38e6, 33e9, 0.0022, 0.0); }},
      {"eps_u must exceed the yield strain f_y/E", [] { AmbientLaw::ec2_sargin(38e6, 33e9, 0.0022, 0.0021); }},
  });
}

// The range failure carries a FckRange detail with the rejected fck, and the string constructor
// passes its text through unchanged as what().
TEST(AmbientLaw, ErrorsCarryTheirDetail) {
  try {
    AmbientLaw::ec2_parabola_rectangle(95e6, 20e6);
    FAIL();
  } catch (const AmbientLawError& e) {
    ASSERT_TRUE(std::holds_alternative<AmbientLawError::FckRange>(e.detail()));
    EXPECT_EQ(std::get<AmbientLawError::FckRange>(e.detail()).fck, 95e6);
  }
  EXPECT_EQ(std::string(AmbientLawError("relayed text").what()), "relayed text");
}

// Each equality case is accepted, and so is a fcd above fck. A bilinear law built without eps_u
// keeps it absent.
TEST(AmbientLaw, AcceptedBoundaries) {
  EXPECT_NO_THROW(AmbientLaw::ec2_strain_hardening(200e9, 500e6, 1.08, 0.05, 0.05));  // eps_ud = eps_uk
  EXPECT_NO_THROW(AmbientLaw::ec2_sargin(38e6, 33e9, 0.0022, 0.0022));                // eps_cu1 = eps_c1
  EXPECT_NO_THROW(AmbientLaw::ec2_parabola_rectangle(90e6, 60e6));                    // fcd may exceed fck
  EXPECT_EQ(std::get<Bilinear>(AmbientLaw::ec3_bilinear(2e11, 5e8, std::nullopt)).eps_u, std::nullopt);
}

// For fck up to 50 MPa the parameters are constant. Above that they grow with fck; for example, at
// 70 MPa eps_cu2 = 2.6‰ + 35·0.0016‰ = 2.656‰ and n = 1.4 + 23.4·0.0016 = 1.43744.
TEST(AmbientLaw, Table31Parameters) {
  struct Row {
    double fck, eps_c2, eps_cu2, n;
  };
  // Hand values: 20^0.53 = 4.89267..., 40^0.53 = 7.06466..., ((90 - 70)/100)^4 = 0.0016.
  const Row rows[] = {
      {30e6, 0.002, 0.0035, 2.0},
      {50e6, 0.002, 0.0035, 2.0},
      {70e6, 0.0024158769243143416, 0.002656, 1.43744},
      {90e6, 0.0026004968327615766, 0.0026, 1.4},
  };
  for (const Row& r : rows) {
    const auto pr = std::get<ParabolaRectangle>(AmbientLaw::ec2_parabola_rectangle(r.fck, 20e6));
    EXPECT_NEAR(pr.eps_c2, r.eps_c2, 1e-15) << r.fck;
    EXPECT_NEAR(pr.eps_cu2, r.eps_cu2, 1e-15) << r.fck;
    EXPECT_NEAR(pr.n, r.n, 1e-12) << r.fck;
    // fcd is passed through unchanged and is not derived from fck.
    EXPECT_EQ(pr.fcd, 20e6);
  }
}

// e_t = 40e6/0.0475 ≈ 8.42e8, and eps_tu = 1e-4 + 2/3e3 ≈ 7.667e-4. Sargin's tag is expected to be
// 4.
TEST(AmbientLaw, DerivedFields) {
  EXPECT_NEAR(std::get<TensionSoftening>(kSoftening).eps_tu, 1e-4 + 2.0 / 3e3, 1e-18);
  EXPECT_NEAR(std::get<StrainHardening>(kHardening).e_t, 40e6 / 0.0475, 1e-3);
  EXPECT_NEAR(std::get<Sargin>(kSargin).k, 1.05 * 33e9 * 0.0022 / 38e6, 1e-15);
  EXPECT_NEAR(std::get<Sargin>(kSargin).k, 2.006, 1e-3);
  EXPECT_EQ(kSargin.tag(), 4u);
}

// A low secant modulus makes the Sargin denominator 1 + (k - 2)*eta vanish at eta = 1/(2 - k),
// here at a compressive strain of 1.58 per mille, inside the law's range: the law is refused.
TEST(AmbientLaw, SarginWithAPoleInsideItsRangeIsRefused) {
  // Here k = 1.05·10e9·0.0022/38e6 ≈ 0.608 and eta at eps_cu1 = 0.0035/0.0022 ≈ 1.591, so the
  // denominator is 1 − 1.392·1.591 ≈ −1.2147. The pole sits at eta = 1/(2 − k) ≈ 0.718, a strain
  // of about 1.58e-3.
  try {
    AmbientLaw::ec2_sargin(38e6, 10e9, 0.0022, 0.0035);
    FAIL() << "accepted";
  } catch (const AmbientLawError& e) {
    const auto* pole = std::get_if<AmbientLawError::SarginPole>(&e.detail());
    ASSERT_NE(pole, nullptr);
    EXPECT_NEAR(pole->denominator, -1.214712918660287, 1e-12);
    // rfind at position 0 tests that what() starts with this text, so the trailing digits of the
    // printed value are not compared.
    EXPECT_EQ(std::string(e.what()).rfind("Sargin denominator 1 + (k - 2)*eps_cu1/eps_c1 = -1.2147129186", 0), 0u)
        << e.what();
  }
  // The denominator left positive up to eps_cu1 keeps the stress finite across the whole range.
  for (double c = 0.0; c <= 0.0035; c += 1e-5) EXPECT_TRUE(std::isfinite(stress(kSargin, -c)));
}

// Right at the pole the refusal must round as the stress does: for these laws
// 1 + ((k - 2)*eps_cu1)/eps_c1 is a few 1e-16 while the stress divides by 1 + (k - 2)*(eps_cu1/eps_c1) = 0
// at eps = -eps_cu1. Whatever is accepted must stay finite up to and including eps_cu1.
TEST(AmbientLaw, SarginAcceptedOnlyWhenFiniteAtItsUltimateStrain) {
  // Inputs sit within rounding of the pole at eps_cu1. Each case must either be accepted with a
  // finite stress and tangent at −eps_cu1, or be refused with a SarginPole detail.
  const struct {
    double fcm, ecm, eps_c1, eps_cu1;
  } cases[] = {
      {38e6, 17751995702.159332, 0.0024586022108162428, 0.0030964096987542524},
      {78e6, 27842528038.574314, 0.002845644237295896, 0.0030485454957534376},
      {38e6, 21616784360.75286, 0.002203603571673246, 0.0032227045326053104},
  };
  for (const auto& c : cases) {
    try {
      const AmbientLaw law = AmbientLaw::ec2_sargin(c.fcm, c.ecm, c.eps_c1, c.eps_cu1);
      EXPECT_TRUE(std::isfinite(stress(law, -c.eps_cu1))) << c.ecm;
      EXPECT_TRUE(std::isfinite(tangent(law, -c.eps_cu1))) << c.ecm;
    } catch (const AmbientLawError& e) {
      EXPECT_TRUE(std::holds_alternative<AmbientLawError::SarginPole>(e.detail())) << e.what();
    }
  }
  // The first set must fall on the refusing side.
  EXPECT_THROW(AmbientLaw::ec2_sargin(38e6, 17751995702.159332, 0.0024586022108162428, 0.0030964096987542524),
               AmbientLawError);
}

}  // namespace
}  // namespace brq_fiber::ambient
