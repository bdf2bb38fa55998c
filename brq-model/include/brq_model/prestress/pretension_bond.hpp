// Bond development of a pretensioned strand near its free (cut) ends.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <variant>

namespace brq_model::prestress {

// A bond profile that cannot develop the strand force.
class BondError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bonded fraction f(s) at a distance s from a free end, for a transmission length l_bt.
struct BondLaw {
  struct Lineaire {
    friend bool operator==(const Lineaire&, const Lineaire&) = default;
  };
  struct Parabol {
    friend bool operator==(const Parabol&, const Parabol&) = default;
  };
  struct Bilineaire {
    double lg1 = 0.0;    // end of the first branch
    double alpha = 0.0;  // fraction reached at lg1
    friend bool operator==(const Bilineaire&, const Bilineaire&) = default;
  };
  std::variant<Lineaire, Parabol, Bilineaire> form;  // tags 0, 1, 2

  double fraction(double s, double l_bt) const;    // 0 for s <= 0 or l_bt <= 0
  double derivative(double s, double l_bt) const;  // f'(s) inside (0, l_bt), else 0
  // Throws BondError: l_bt positive and finite; for the bilinear law lg1 in (0, l_bt) and
  // alpha in [0, 1].
  void validate(double l_bt) const;

  friend bool operator==(const BondLaw&, const BondLaw&) = default;
};

enum class BenchState : std::uint8_t { OnBench, Transferred };

struct PretensionBond {
  BondLaw law;
  double l_bt = 0.0;              // transmission length
  double origin_offset = 0.0;     // distance of the bar's origin from the free end
  double extremity_offset = 0.0;  // distance of the bar's extremity from the free end
  BenchState state = BenchState::OnBench;
  bool origin_transfer = false;     // the origin side is a free end where the force ramps up
  bool extremity_transfer = false;

  // Bonded fraction at bar abscissa x of a bar of the given length; never above 1.
  double fraction_at(double x, double length) const;
  // d fraction_at / dx: positive on an origin ramp, negative on an extremity ramp; where the
  // two ramps meet the origin side governs.
  double shear_density_at(double x, double length) const;
  void validate() const { law.validate(l_bt); }

  friend bool operator==(const PretensionBond&, const PretensionBond&) = default;
};

}  // namespace brq_model::prestress
