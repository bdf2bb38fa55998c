// DEFOR rows: imposed deformations in the bar's local frame -- dislocations (CON), uniform initial
// strains (UNI) and linearly varying initial strains over a stretch of the bar (LIN).
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using lexer::Kind;
namespace load = brq_model::load;

namespace {

// Handles DEFOR rows. charg_defor reads a bar list and a CON, UNI or LIN word, then hands the rest
// of the row to that mode's reader. read_defor_words collects each component's values per end of
// the stretch, and all_zero refuses rows that impose nothing. Each mode then adds one or two loads
// per bar to current_case. XL positions become fractions of the bar length unless REL is given.
enum class Mode { Con, Uni, Lin };


// Values per word: at the start and, for LIN, at the end of the stretch; dx dy dz rx ry rz.
struct DeforWords {
  // Set only by XL. For CON a single value is read, so the second entry keeps its default 1.
  std::optional<std::array<double, 2>> xl;
  // Indexed by dof_index: 0 to 2 are DX, DY, DZ and 3 to 5 are RX, RY, RZ; column 0 is the start,
  // column 1 the end.
  std::array<std::array<double, 2>, 6> v{};
  // Set by REL; ABS is accepted but leaves this false, as does giving neither.
  bool rel = false;

  // Takes DX, RX, RY and RZ at one end, leaving out DY and DZ.
  std::array<double, 4> strain(std::size_t end) const { return {v[0][end], v[3][end], v[4][end], v[5][end]}; }
};

// Reads keyword-and-value groups from position i. CON and UNI read one value per word and LIN two.
// GLO is refused and LOC is skipped. DY and DZ are refused outside CON. XL, REL and ABS are
// refused in UNI. A repeated word overwrites its earlier values.
DeforWords read_defor_words(const Builder& b, toks::Toks args, std::size_t i, Mode mode) {
  const char* bad_token = mode == Mode::Con ? "defor" : mode == Mode::Uni ? "defor uni" : "defor lin";
  const char* unknown = mode == Mode::Con ? "defor con" : bad_token;
  const std::size_t count = mode == Mode::Lin ? 2 : 1;
  DeforWords out;
  const auto read = [&](std::array<double, 2>& into) {
    for (std::size_t k = 0; k < count; ++k) {
      const auto value = b.take_expr(args, i);
      into[k] = value.value;
      i = value.end;
    }
  };
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident)) throw BuildError::malformed(bad_token, lexer::diag(args[i]));
    const std::string word = lower_ascii(args[i].text());
    ++i;
    if (word == "glo")
      throw BuildError::malformed("defor", "GLO frame not supported for imposed deformations (local frame only)");
    if (word == "loc") continue;
    const auto dof = dof_index(word);
    if (dof && (*dof == 1 || *dof == 2) && mode != Mode::Con)
      throw BuildError::malformed(
          bad_token, brq_model::fmt(mode == Mode::Uni ? "{} (uniform transverse shear strain) is not representable in "
                                                        "the initial-strain model"
                                                      : "{} (transverse shear strain) is not representable in the "
                                                        "initial-strain model",
                                    word));
    if (dof) {
      read(out.v[*dof]);
    } else if (mode != Mode::Uni && word == "xl") {
      std::array<double, 2> xl{0.0, 1.0};
      read(xl);
      out.xl = xl;
    } else if (mode != Mode::Uni && word == "rel") {
      out.rel = true;
    } else if (mode == Mode::Uni || word != "abs") {
      throw BuildError::malformed(unknown, brq_model::fmt("unknown keyword '{}'", word));
    }
  }
  return out;
}

// Checks only the listed components and the first `ends` columns, so UNI and CON never look at the
// end column.
bool all_zero(const DeforWords& w, std::initializer_list<std::size_t> dofs, std::size_t ends) {
  for (const auto d : dofs)
    for (std::size_t e = 0; e < ends; ++e)
      if (w.v[d][e] != 0.0) return false;
  return true;
}

}  // namespace

// The kind word follows the bar list; UNI and LIN go to their own readers, and CON is handled
// here.
void Builder::charg_defor(toks::Toks args) {
  const auto parsed = take_list(args, 0);
  const auto* kind = args.get(parsed.consumed);
  if (!kind || !kind->is(Kind::Ident)) throw BuildError::malformed("defor", "expected CON/UNI/LIN");
  const std::string word = lower_ascii(kind->text());
  const auto rest = args.from(parsed.consumed + 1);
  const auto bars = bar_id_values(parsed.list, "defor");
  if (word == "uni") return defor_uni(rest, bars);
  if (word == "lin") return defor_lin(rest, bars);
  if (word != "con") throw BuildError::malformed("defor", "expected CON/UNI/LIN, got " + word);
  const auto w = read_defor_words(*this, rest, 0, Mode::Con);
  // All six components are tested, since CON is the only mode that accepts DY and DZ jumps.
  if (all_zero(w, {0, 1, 2, 3, 4, 5}, 1))
    throw BuildError::malformed("defor", "CON specifies no jump (need at least one of DX/DY/DZ/RX/RY/RZ)");
  // Without XL the jump is placed at the start of the bar.
  const double xl = w.xl ? (*w.xl)[0] : 0.0;
  for (const auto& v : bars) {
    const Id bar = truncated_id(v);
    double at = xl;
    // With REL, XL must already be a fraction in [0, 1]. Otherwise it must lie on a bar of
    // positive length and is divided by that length, e.g. XL 2.5 on a bar of length 10 gives 0.25.
    if (w.rel) {
      if (!(xl >= 0.0 && xl <= 1.0))
        throw BuildError::malformed("defor con", brq_model::fmt("XL {} (REL) must be in [0,1]", xl));
    } else {
      const double length = bar_length(bar);
      if (!(length > 0.0 && xl >= 0.0 && xl <= length))
        throw BuildError::malformed("defor con",
                                    brq_model::fmt("XL {} (ABS) must be in [0,{}] for bar {}", xl, length, id_text(v)));
      at = xl / length;
    }
    // Axial and rotation jumps become a Dislocation and DY/DZ a ShearDislocation. A row with both
    // adds two loads at the same point.
    if (!all_zero(w, {0, 3, 4, 5}, 1)) add_load(*current_case, load::Dislocation{bar, at, w.strain(0)});
    if (!all_zero(w, {1, 2}, 1)) add_load(*current_case, load::ShearDislocation{bar, at, w.v[1][0], w.v[2][0]});
  }
}

// DY and DZ were refused while reading, so only DX, RX, RY and RZ can hold values.
void Builder::defor_uni(toks::Toks args, const std::vector<expr::Num>& bars) {
  const auto w = read_defor_words(*this, args, 0, Mode::Uni);
  if (all_zero(w, {0, 3, 4, 5}, 1)) throw BuildError::malformed("defor uni", "UNI specifies no strain (need DX/RX/RY/RZ)");
  const auto e = w.strain(0);
  for (const auto& v : bars) add_load(*current_case, load::ImposedStrain{truncated_id(v), e[0], e[1], e[2], e[3]});
}

// Both ends are checked, so a strain given only at the end of the stretch is accepted.
void Builder::defor_lin(toks::Toks args, const std::vector<expr::Num>& bars) {
  const auto w = read_defor_words(*this, args, 0, Mode::Lin);
  if (all_zero(w, {0, 3, 4, 5}, 2))
    throw BuildError::malformed("defor lin", "LIN specifies no strain (need at least one of DX/RX/RY/RZ)");
  for (const auto& v : bars) {
    const Id bar = truncated_id(v);
    double x1 = 0.0;
    double x2 = 1.0;
    // REL fractions are used as given, with no range check. ABS positions are divided by the bar
    // length, e.g. XL 2 8 on a bar of length 10 gives 0.2 to 0.8. No XL, or a bar of zero length,
    // covers the whole bar.
    if (w.xl && w.rel) {
      x1 = (*w.xl)[0];
      x2 = (*w.xl)[1];
    } else if (w.xl) {
      const double length = bar_length(bar);
      if (length > 0.0) {
        x1 = (*w.xl)[0] / length;
        x2 = (*w.xl)[1] / length;
      }
    }
    add_load(*current_case, load::ImposedStrainLinear{bar, x1, x2, w.strain(0), w.strain(1)});
  }
}

}  // namespace brq_st1::builder
