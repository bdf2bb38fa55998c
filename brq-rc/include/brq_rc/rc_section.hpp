// A reinforced-concrete section builder for scripts: the concrete law, fibres, rebars and the
// reinforcement modulus, answering the state, capacity, utilization, verdict and minimum-steel
// questions. Conventions are those of section.hpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "brq_rc/capacity.hpp"
#include "brq_rc/section.hpp"

namespace brq_rc {

struct Verdict {
  std::string marker;  // "OK" or "NOT OK"
  std::string quantity;
  double value = 0.0;
  std::string unit;
  double margin = 0.0;
  std::string citation;
};

class RcSection {
 public:
  // Each validates its parameters (LawParameter) and, on success, replaces the law and steel_e.
  void set_concrete(double fcd, double eps_c2, double eps_cu2, double n, double steel_e);
  void set_concrete_bilinear(double e, double fy, double steel_e);
  void set_concrete_linear_elastic(double e, double steel_e);
  // Replaces the fibres by an ny x nz grid of a b x h rectangle centred on the origin, columns
  // outer: fibre i*nz + k has column i and row k. More than kMaxFibres fibres: GridTooLarge, the
  // fibres untouched.
  void set_concrete_rectangle(double b, double h, std::uint64_t ny, std::uint64_t nz);
  void add_fiber(double y, double z, double area) { fibres_.push_back({y, z, area}); }
  void add_rebar(double y, double z, double area, double fyk) { rebars_.push_back({y, z, area, fyk}); }

  // Each first needs a law: "call set_concrete(...) before computing the section capacity".
  SectionState solve_state(const SectionAction& action) const;
  SectionAction capacity(const SectionAction& direction) const;
  double utilization(const SectionAction& action) const;
  Verdict verdict(const SectionAction& action) const;
  // EN 1992-1-1 9.2.1.1 with the whole concrete area: max(0.26*fctm/fyk, 0.0013) * A_c.
  double min_steel(double fctm, double fyk) const;

  const std::vector<ConcreteFibre>& fibres() const { return fibres_; }
  const std::vector<Rebar>& rebars() const { return rebars_; }

 private:
  ConcreteSection section() const;
  void set_law(const ConcreteLaw& law, double steel_e);

  std::optional<ConcreteLaw> law_;
  std::vector<ConcreteFibre> fibres_;
  std::vector<Rebar> rebars_;
  double steel_e_ = 0.0;
};

}  // namespace brq_rc
