/*
 * Tests the time-dependent concrete laws of brq_model::creep against reference values and at the
 * switch points between their branches: strength, modulus, shrinkage and creep for each
 * ConcreteCode. It also covers the refusal of parameter sets whose laws would not be finite, and
 * the creep strain built from a creep increment and a reference modulus. The relaxation loss of
 * prestressing steel is tested together with the equivalent time that inverts it. Each law is set
 * up by make with only its code and fck, and the tests then override single parameters.
 */
#include "brq_model/concrete.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace brq_model::creep;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// All ten codes are listed, so the loops below cover each law.
constexpr ConcreteCode kAllCodes[] = {
    ConcreteCode::Ec2,     ConcreteCode::Bpel91, ConcreteCode::Ceb90, ConcreteCode::BpelBl,
    ConcreteCode::Fib2010, ConcreteCode::AciB3,  ConcreteCode::Bhp1,  ConcreteCode::Bhp2,
    ConcreteCode::Ec2Bhp1, ConcreteCode::Ec2Bhp2};

// Every other parameter keeps its default, and the expected values below rely on those defaults.
TimeDependentConcrete make(ConcreteCode code, double fck) {
  TimeDependentConcrete law;
  law.code = code;
  law.fck = fck;
  return law;
}

// The tolerance is relative to expected, so an expected 0 must match exactly.
void expect_rel(double actual, double expected, double rel, const std::string& what) {
  EXPECT_NEAR(actual, expected, rel * std::abs(expected)) << what;
}

TEST(ConcreteLaw, Ec2ReferenceMember) {
  TimeDependentConcrete law = make(ConcreteCode::Ec2, 30.0);
  law.rh = 50.0;
  law.h0 = 200.0;
  // The Ec2 strength at 28 days is fck + 8, here 38.
  EXPECT_EQ(law.strength(28.0), 38.0);
  EXPECT_NEAR(law.modulus(28.0), 32836.6, 0.05);
  EXPECT_NEAR(law.creep_coefficient(kInf, 28.0), 2.366, 0.005);
  EXPECT_NEAR(law.shrinkage(kInf), 4.599e-4, 0.005e-4);
  // A very old age gives the same limits as an infinite one.
  EXPECT_NEAR(law.creep_coefficient(1e12, 28.0), law.creep_coefficient(kInf, 28.0), 1e-6);
  EXPECT_NEAR(law.shrinkage(1e12), law.shrinkage(kInf), 1e-9);
}

// Values from an independent evaluation of every law on one non-default parameter set.
TEST(ConcreteLaw, EveryCodeMatchesReferenceValues) {
  struct Case {
    ConcreteCode code;
    double strength10, modulus10, shrink20, shrink400, phi_100_14, phi_3000_60;
  };
  // Rows follow the order of the codes. Columns are strength and modulus at 10 days, shrinkage at
  // 20 and 400 days, creep at 100 days loaded at 14, and creep at 3000 days loaded at 60.
  const Case cases[] = {
      {ConcreteCode::Ec2, 41.03520239761633, 36962.5853133075, 7.222217096668535e-05, 0.00023688641462994313, 0.957902846833316, 1.2172622995611346},
      {ConcreteCode::Bpel91, 41.28440366972477, 41819.68034776396, 3.361018326261622e-05, 0.00020292449527366084, 0.9076930521773566, 1.5041577518516387},
      {ConcreteCode::Ceb90, 46.32250457499835, 38549.12427503812, 4.502238874014458e-05, 0.00020093986656896323, 1.06003996076378, 1.4315079418759964},
      {ConcreteCode::BpelBl, 41.28440366972477, 41819.68034776396, 3.361018326261622e-05, 0.00020292449527366084, 0.8388754247093214, 1.3533310706439539},
      {ConcreteCode::Fib2010, 46.32250457499835, 38549.12427503812, 8.64655584372356e-05, 0.00025567976982560325, 0.7364612923039889, 0.9430398627228961},
      {ConcreteCode::AciB3, 42.64, 34003.96314205742, 3.716586859269112e-05, 0.00016800004570733109, 0.9747581754965713, 1.7303199304229662},
      {ConcreteCode::Bhp1, 64.22018348623853, 48455.44105648726, 9.152803139627811e-05, 0.00016962097223084647, 0.7383698500313741, 1.481833514064101},
      {ConcreteCode::Bhp2, 64.22018348623853, 48455.44105648726, 9.597748231836272e-05, 0.00021363334567479051, 0.4719435134289816, 0.7534847395773394},
      {ConcreteCode::Ec2Bhp1, 65.91584241309799, 42610.07592168671, 9.929755233982077e-05, 0.00016962097223084647, 0.6865049586270534, 1.3584231729339429},
      {ConcreteCode::Ec2Bhp2, 65.91584241309799, 42610.07592168671, 0.00010374700326190538, 0.00021363334567479051, 0.4427540636678223, 0.670579175390048},
  };
  for (const Case& c : cases) {
    // The four high-performance codes get fck 70, the others 45.
    const bool hp = c.code == ConcreteCode::Bhp1 || c.code == ConcreteCode::Bhp2 ||
                    c.code == ConcreteCode::Ec2Bhp1 || c.code == ConcreteCode::Ec2Bhp2;
    TimeDependentConcrete law = make(c.code, hp ? 70.0 : 45.0);
    // Ceb90 and Fib2010 use rapid cement, Ec2 slow cement, and the rest normal cement.
    law.cement = c.code == ConcreteCode::Ceb90 || c.code == ConcreteCode::Fib2010 ? CementClass::Rapid
                 : c.code == ConcreteCode::Ec2                                      ? CementClass::Slow
                                                                                    : CementClass::Normal;
    law.rh = 65.0;
    law.h0 = 250.0;
    law.ts = 3.0;
    law.km = 1.1;
    law.rho_s = 0.01;
    law.jb = 1.5;
    law.w = 180.0;
    law.c = 400.0;
    law.ag = 1800.0;
    const std::string name = "code " + std::to_string(static_cast<int>(c.code));
    expect_rel(law.strength(10.0), c.strength10, 1e-12, name + " strength");
    expect_rel(law.modulus(10.0), c.modulus10, 1e-12, name + " modulus");
    expect_rel(law.shrinkage(20.0), c.shrink20, 1e-11, name + " shrinkage 20");
    expect_rel(law.shrinkage(400.0), c.shrink400, 1e-11, name + " shrinkage 400");
    expect_rel(law.creep_coefficient(100.0, 14.0), c.phi_100_14, 1e-11, name + " creep 100/14");
    expect_rel(law.creep_coefficient(3000.0, 60.0), c.phi_3000_60, 1e-11, name + " creep 3000/60");
  }
}

TEST(ConcreteLaw, CreepIsZeroUntilLoadedAndAgesBelowOneMicrodayAreClamped) {
  for (ConcreteCode code : kAllCodes) {
    TimeDependentConcrete law = make(code, 40.0);
    law.c = 350.0;
    law.ag = 1800.0;
    law.w = 170.0;
    const std::string name = "code " + std::to_string(static_cast<int>(code));
    // Creep is zero when the age does not exceed the loading age (equal at 28, earlier at 10) and
    // positive one day after.
    EXPECT_EQ(law.creep_coefficient(28.0, 28.0), 0.0) << name;
    EXPECT_EQ(law.creep_coefficient(10.0, 28.0), 0.0) << name;
    EXPECT_GT(law.creep_coefficient(29.0, 28.0), 0.0) << name;
    // Zero, negative and NaN ages give the same strength and modulus as an age of 1e-6.
    for (double young : {0.0, -3.0, kNaN}) {
      EXPECT_EQ(law.strength(young), law.strength(1e-6)) << name;
      EXPECT_EQ(law.modulus(young), law.modulus(1e-6)) << name;
    }
  }
}

TEST(ConcreteLaw, StrengthSwitchPoints) {
  struct Case {
    ConcreteCode code;
    CementClass cement;
    double fck, t, expected;
  };
  // Bpel91 switches its denominator between fck 40 and 41, from 4.76 + 0.83t to 1.4 + 0.95t, and
  // at 90 days the value is capped at fck; Bhp1 uses the second form even at fck 30. At t = 7 the
  // time term of the exponential forms is 2.0, with fcm = fck + 8 for Fib2010 and Ec2. So fck 55
  // gives fcm 63 and s = 0.2 although the cement is slow, while fck 50 gives fcm 58 and s = 0.38.
  const Case cases[] = {
      {ConcreteCode::Bpel91, CementClass::Normal, 40.0, 7.0, 40.0 * 7.0 / (4.76 + 0.83 * 7.0)},
      {ConcreteCode::Bpel91, CementClass::Normal, 41.0, 7.0, 41.0 * 7.0 / (1.4 + 0.95 * 7.0)},
      {ConcreteCode::Bpel91, CementClass::Normal, 40.0, 90.0, 40.0},  // capped at fck
      {ConcreteCode::BpelBl, CementClass::Normal, 41.0, 90.0, 41.0},
      {ConcreteCode::Bhp1, CementClass::Normal, 30.0, 3.0, 30.0 * 3.0 / (1.4 + 0.95 * 3.0)},
      // fib 2010 takes s = 0.2 above fcm 60 whatever the cement.
      {ConcreteCode::Fib2010, CementClass::Slow, 55.0, 7.0, 63.0 * std::exp(0.2 * (1.0 - 2.0))},
      {ConcreteCode::Fib2010, CementClass::Slow, 50.0, 7.0, 58.0 * std::exp(0.38 * (1.0 - 2.0))},
      {ConcreteCode::Ec2, CementClass::Rapid, 30.0, 7.0, 38.0 * std::exp(0.2 * (1.0 - 2.0))},
      {ConcreteCode::AciB3, CementClass::Normal, 30.0, 28.0, 38.3 * 28.0 / (4.0 + 0.85 * 28.0)},
  };
  for (const Case& c : cases) {
    TimeDependentConcrete law = make(c.code, c.fck);
    law.cement = c.cement;
    EXPECT_NEAR(law.strength(c.t), c.expected, 1e-12 * c.expected)
        << "code " << static_cast<int>(c.code) << " fck " << c.fck;
  }
}

TEST(ConcreteLaw, CebShrinkageSwellsFromNinetyNinePercent) {
  TimeDependentConcrete law = make(ConcreteCode::Ceb90, 30.0);
  // Ceb90 shrinkage changes sign between rh 98.9 and 99, and is negative from 99 on.
  law.rh = 99.0;
  EXPECT_LT(law.shrinkage(100.0), 0.0);
  law.rh = 98.9;
  EXPECT_GT(law.shrinkage(100.0), 0.0);
}

// kh is read back from the final shrinkage: eps(inf) = eps_ca + eps_cd0 kh.
TEST(ConcreteLaw, Ec2SizeFactorInterpolatesTheTable) {
  // Subtracts 2.5·(fck - 10)·1e-6 = 50e-6, the part that does not depend on h0, which leaves
  // eps_cd0·kh; dividing by the value at h0 = 100, where kh is 1.0, reads kh itself.
  const auto drying_at = [](double h0) {
    TimeDependentConcrete law = make(ConcreteCode::Ec2, 30.0);
    law.rh = 60.0;
    law.h0 = h0;
    return law.shrinkage(kInf) - 2.5 * 20.0 * 1e-6;
  };
  const double base = drying_at(100.0);
  const struct { double h0, kh; } cases[] = {
      {50.0, 1.0}, {150.0, 0.925}, {200.0, 0.85}, {250.0, 0.80}, {400.0, 0.725}, {500.0, 0.70}, {800.0, 0.70}};
  for (const auto& c : cases) EXPECT_NEAR(drying_at(c.h0) / base, c.kh, 1e-12) << "h0 " << c.h0;
}

// kr = 1 / (1 + rho_s n'), read from the ratio of fib 2010 shrinkages with and without steel.
TEST(ConcreteLaw, ModularRatioDefaultsByStrength) {
  const struct { double fck, n, n_used; } cases[] = {
      {50.0, 0.0, 15.0}, {60.0, 0.0, 9.0}, {70.0, 0.0, 9.0}, {80.0, 0.0, 15.0}, {90.0, 0.0, 15.0}, {70.0, 6.0, 6.0}};
  for (const auto& c : cases) {
    TimeDependentConcrete law = make(ConcreteCode::Fib2010, c.fck);
    law.n = c.n;
    const double bare = law.shrinkage(300.0);
    law.rho_s = 0.02;
    EXPECT_NEAR(law.shrinkage(300.0) / bare, 1.0 / (1.0 + 0.02 * c.n_used), 1e-12) << "fck " << c.fck;
  }
}

// With a huge age offset jb the autogenous part vanishes and the shrinkage is the drying
// strain X (72 exp(-0.046 fck) + 75 - rh) d 1e-6 / (d + K).
TEST(ConcreteLaw, HighPerformanceDryingSwitchesItsFactorAtTheThreshold) {
  // X is 18 at fck 56.9 and 30 - 0.21 fck at 57 for Bhp1, and likewise around 55 for Ec2Bhp1. At
  // 57 the formula gives 18.03, close to 18, so the switch leaves almost no jump.
  const struct { ConcreteCode code; double fck, x; } cases[] = {
      {ConcreteCode::Bhp1, 56.9, 18.0},
      {ConcreteCode::Bhp1, 57.0, 30.0 - 0.21 * 57.0},
      {ConcreteCode::Bhp2, 80.0, 30.0 - 0.21 * 80.0},
      {ConcreteCode::Ec2Bhp1, 54.9, 18.0},
      {ConcreteCode::Ec2Bhp1, 55.0, 30.0 - 0.21 * 55.0},
  };
  for (const auto& c : cases) {
    TimeDependentConcrete law = make(c.code, c.fck);
    law.jb = 1e9;
    const double d = 100.0 - law.ts;
    const bool bpel_form = c.code == ConcreteCode::Bhp1 || c.code == ConcreteCode::Bhp2;
    // K takes the Bhp1 or Bhp2 factor times 10² for the two Bhp codes and 0.021·200² for the
    // Ec2Bhp ones; the 80 in the expected value below stands for the default rh.
    const double k = bpel_form ? (c.code == ConcreteCode::Bhp1 ? 8.4 : 2.8) * 10.0 * 10.0
                               : 0.021 * 200.0 * 200.0;
    const double expected = c.x * (72.0 * std::exp(-0.046 * c.fck) + 75.0 - 80.0) * d * 1e-6 / (d + k);
    EXPECT_NEAR(law.shrinkage(100.0), expected, 1e-12 * std::abs(expected)) << "fck " << c.fck;
  }
}

TEST(ConcreteLaw, B3WithoutCementKeepsAFiniteDryingCreep) {
  TimeDependentConcrete law = make(ConcreteCode::AciB3, 35.0);
  // With c, w and ag left at their defaults, the B3 creep still comes out finite and positive;
  // setting c, w and ag raises it.
  const double phi = law.creep_coefficient(400.0, 28.0);
  EXPECT_TRUE(std::isfinite(phi));
  EXPECT_GT(phi, 0.0);
  law.c = 350.0;
  law.w = 175.0;
  law.ag = 1900.0;
  EXPECT_GT(law.creep_coefficient(400.0, 28.0), phi);
}

// Parameter sets whose laws would come out infinite or NaN are refused by name; an infinite
// creep caused by the observation age alone is a legitimate value.
TEST(ConcreteLaw, DegenerateParametersAreRefusedByName) {
  struct Case {
    ConcreteCode code;
    void (*edit)(TimeDependentConcrete&);
    const char* message;
  };
  const Case cases[] = {
      {ConcreteCode::AciB3, [](TimeDependentConcrete& l) { l.c = 350.0; l.w = 175.0; },
       "concrete parameter ag must be > 0 when c > 0 in the AciB3 law (got 0)"},
      {ConcreteCode::AciB3, [](TimeDependentConcrete& l) { l.c = -1.0; },
       "concrete parameter c must be >= 0 in the AciB3 law (got -1)"},
      {ConcreteCode::Ec2, [](TimeDependentConcrete& l) { l.h0 = 0.0; },
       "concrete parameter h0 must be > 0 (got 0)"},
      {ConcreteCode::Ceb90, [](TimeDependentConcrete& l) { l.fck = kNaN; },
       "concrete parameter fck must be finite (got NaN)"},
      {ConcreteCode::Bhp2, [](TimeDependentConcrete& l) { l.fck = 0.0; },
       "concrete parameter fck must be > 0 (got 0)"},
  };
  // Each case must throw at the first creep call with exactly this message, and validate must
  // refuse the same parameter set.
  for (const Case& c : cases) {
    TimeDependentConcrete law = make(c.code, 30.0);
    c.edit(law);
    try {
      (void)law.creep_coefficient(400.0, 28.0);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const ConcreteError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(law.validate(), ConcreteError) << c.message;
  }
  TimeDependentConcrete fib = make(ConcreteCode::Fib2010, 30.0);
  EXPECT_NO_THROW(fib.validate());
  EXPECT_EQ(fib.creep_coefficient(kInf, 28.0), kInf);  // logarithmic basic creep has no limit
}

TEST(ConcreteLaw, CreepStrainIncrementSignsAndReferenceModulus) {
  TimeDependentConcrete law = make(ConcreteCode::Ec2, 30.0);
  const double dphi = law.creep_coefficient(200.0, 28.0) - law.creep_coefficient(100.0, 28.0);
  // The Ec2 reference modulus is 1.05·22000·(fcm/10)^0.3 with fcm = 38. The creep strain is the
  // stress times the creep increment from 100 to 200 days, divided by that modulus.
  const double ec = 1.05 * 22000.0 * std::pow(3.8, 0.3);
  EXPECT_NEAR(law.creep_strain_tension_aware(100.0, 200.0, 28.0, 10.0), 10.0 * dphi / ec, 1e-15);
  // A tensile stress gives a negative strain only while tensile_creep is on; with it off, the
  // strain is zero.
  EXPECT_LT(law.creep_strain_tension_aware(100.0, 200.0, 28.0, -1.0), 0.0);
  law.tensile_creep = false;
  EXPECT_EQ(law.creep_strain_tension_aware(100.0, 200.0, 28.0, -1.0), 0.0);

  // Above 0.45 fc(t0) the non-linear factor exp(1.5 (sigma / fc0 - 0.45)) applies.
  law.linear_creep = false;
  // 0.6 fc(28) is 22.8, which is 0.15 above the 0.45 threshold and gives exp(0.225); a stress of
  // 10 stays under 0.45·38 = 17.1 and is treated linearly.
  const double sigma = 0.6 * 38.0;
  EXPECT_NEAR(law.creep_strain_tension_aware(100.0, 200.0, 28.0, sigma),
              std::exp(1.5 * 0.15) * sigma * dphi / ec, 1e-14);
  EXPECT_NEAR(law.creep_strain_tension_aware(100.0, 200.0, 28.0, 10.0), 10.0 * dphi / ec, 1e-15);

  TimeDependentConcrete b3 = make(ConcreteCode::AciB3, 30.0);
  const double dphi_b3 = b3.creep_coefficient(200.0, 28.0) - b3.creep_coefficient(100.0, 28.0);
  // The B3 reference modulus is 4734·sqrt(38.3), and the Ceb90 one is its modulus at 28 days.
  EXPECT_NEAR(b3.creep_strain_tension_aware(100.0, 200.0, 28.0, 5.0),
              5.0 * dphi_b3 / (4734.0 * std::sqrt(38.3)), 1e-15);
  TimeDependentConcrete ceb = make(ConcreteCode::Ceb90, 30.0);
  const double dphi_ceb = ceb.creep_coefficient(200.0, 28.0) - ceb.creep_coefficient(100.0, 28.0);
  EXPECT_NEAR(ceb.creep_strain_tension_aware(100.0, 200.0, 28.0, 5.0), 5.0 * dphi_ceb / ceb.modulus(28.0), 1e-15);
}

TEST(ConcreteLaw, CreepStrainRatioIsOneExceptForTheEc2Family) {
  for (ConcreteCode code : kAllCodes) {
    TimeDependentConcrete law = make(code, 40.0);
    law.km = 1.2;
    const bool ec2 = code == ConcreteCode::Ec2 || code == ConcreteCode::Ec2Bhp1 || code == ConcreteCode::Ec2Bhp2;
    // The ratio is 1/1.05 for the three Ec2 codes whatever km is (here 1.2), and 1 for the others.
    EXPECT_NEAR(law.creep_strain_ratio(), ec2 ? 1.0 / 1.05 : 1.0, 1e-15) << static_cast<int>(code);
  }
}

TEST(RelaxationTime, InvertsTheLossAndStopsAtTheBound) {
  const double sigma = 1400.0, fpk = 1860.0;
  const double mu = sigma / fpk;
  // At 1000 h the time factor of the loss is 1, which leaves sigma·1.65·exp(9.1 mu)·1e-5 for class
  // 2. Inverting that loss must give back 1000 h, and inverting the class 1 loss at 50 h (time
  // ratio 0.05) must give back 50 h.
  const double loss_1000h = sigma * 1.65 * std::exp(mu * 9.1) * 1e-5;  // class 2 at 1000 h
  EXPECT_NEAR(equivalent_time_relaxation(RelaxationClass::Class2, std::nullopt, sigma, fpk, loss_1000h),
              1000.0, 1e-6);
  const double loss_50h_class1 = sigma * 43.12 * std::exp(mu * 6.7) * std::pow(0.05, 0.75 * (1 - mu)) * 1e-5;
  EXPECT_NEAR(equivalent_time_relaxation(RelaxationClass::Class1, std::nullopt, sigma, fpk, loss_50h_class1),
              50.0, 1e-6);

  // The time bound is 1e9 without a threshold, the threshold itself when positive, and 500000 when
  // it is zero or negative. A loss of 1e6 is never reached, so the bound comes back.
  const struct { std::optional<double> seuil; double bound; } bounds[] = {
      {std::nullopt, 1e9}, {2000.0, 2000.0}, {0.0, 500000.0}, {-5.0, 500000.0}};
  for (const auto& b : bounds) {
    EXPECT_EQ(equivalent_time_relaxation(RelaxationClass::Class3, b.seuil, sigma, fpk, 1e6), b.bound);
    EXPECT_EQ(relaxation_time_cap(b.seuil), b.bound);
  }
  // Zero and negative losses map to time 0.
  EXPECT_EQ(equivalent_time_relaxation(RelaxationClass::Class2, 2000.0, sigma, fpk, 0.0), 0.0);
  EXPECT_EQ(equivalent_time_relaxation(RelaxationClass::Class2, 2000.0, sigma, fpk, -1.0), 0.0);
  // No stress: no loss ever reaches L, so the bound is returned.
  EXPECT_EQ(equivalent_time_relaxation(RelaxationClass::Class2, 2000.0, 0.0, fpk, 1.0), 2000.0);
}

TEST(RelaxationLoss, ClassConstantsAndEdges) {
  const double sigma = 1400.0, fpk = 1860.0, mu = sigma / fpk;
  const struct { RelaxationClass c; double k1, a; } classes[] = {
      {RelaxationClass::Class1, 6.7, 43.12}, {RelaxationClass::Class2, 9.1, 1.65},
      {RelaxationClass::Class3, 8.0, 7.92}};
  for (const auto& k : classes) {
    // At 500000 h the time ratio is 500, and equivalent_time_relaxation with no threshold must
    // return that time to within 1e-3.
    const double expected = sigma * std::pow(500.0, 0.75 * (1 - mu)) * k.a * std::exp(k.k1 * mu) * 1e-5;
    EXPECT_NEAR(ec2_relaxation_loss(k.c, sigma, fpk, 500000.0), expected, 1e-12 * expected);
    // The equivalent time inverts the same loss law.
    EXPECT_NEAR(equivalent_time_relaxation(k.c, std::nullopt, sigma, fpk, expected), 500000.0, 1e-3);
  }
  // Zero time, zero stress or a non-positive fpk each give no loss.
  EXPECT_EQ(ec2_relaxation_loss(RelaxationClass::Class2, sigma, fpk, 0.0), 0.0);
  EXPECT_EQ(ec2_relaxation_loss(RelaxationClass::Class2, 0.0, fpk, 10.0), 0.0);
  EXPECT_EQ(ec2_relaxation_loss(RelaxationClass::Class2, sigma, -1.0, 10.0), 0.0);
  // Above fpk, mu is capped at 1 and the time exponent vanishes.
  EXPECT_NEAR(ec2_relaxation_loss(RelaxationClass::Class2, 2000.0, 1860.0, 10.0),
              2000.0 * 1.65 * std::exp(9.1) * 1e-5, 1e-12);
}

TEST(ConcreteLaw, ReferenceModulusAndNonlinearCreep) {
  TimeDependentConcrete ec2 = make(ConcreteCode::Ec2, 30.0);
  EXPECT_NEAR(ec2.reference_modulus(), 1.05 * 22000.0 * std::pow(3.8, 0.3), 1e-9);
  TimeDependentConcrete b3 = make(ConcreteCode::AciB3, 30.0);
  EXPECT_NEAR(b3.reference_modulus(), 4734.0 * std::sqrt(38.3), 1e-9);
  TimeDependentConcrete bpel = make(ConcreteCode::Bpel91, 30.0);
  EXPECT_EQ(bpel.reference_modulus(), bpel.modulus(28.0));
  // nonlinear_creep_factor(sigma, fc) is 1 up to 0.45 fc (10/40 = 0.25) and exp(1.5(sigma/fc -
  // 0.45)) above it, so 30/40 gives exp(0.45); fc = 0 gives 1.
  EXPECT_EQ(nonlinear_creep_factor(10.0, 40.0), 1.0);
  EXPECT_NEAR(nonlinear_creep_factor(30.0, 40.0), std::exp(0.45), 1e-15);
  EXPECT_EQ(nonlinear_creep_factor(30.0, 0.0), 1.0);
  // With linear_creep on, creep_coefficient_nl equals the linear coefficient; with it off, the
  // linear coefficient is multiplied by the factor at fc = strength(28).
  EXPECT_EQ(ec2.creep_coefficient_nl(1000.0, 28.0, 30.0), ec2.creep_coefficient(1000.0, 28.0));
  ec2.linear_creep = false;
  EXPECT_NEAR(ec2.creep_coefficient_nl(1000.0, 28.0, 30.0),
              ec2.creep_coefficient(1000.0, 28.0) * nonlinear_creep_factor(30.0, ec2.strength(28.0)),
              1e-15);
}

}  // namespace
