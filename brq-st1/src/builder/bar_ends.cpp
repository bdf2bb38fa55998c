// BETA, EXC and ART: orientation, end offsets and end releases of bars already declared.
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using lexer::Kind;

namespace {

// Applies `edit` to the first bar of each id in list order; an unknown id stops there.
template <typename Edit>
void for_each_bar(Builder& b, const list::NumList& list, std::string_view context, std::string_view verb, Edit edit) {
  // The bar ids are resolved once, then each is looked up in list order. A throw on a later
  // unknown id does not undo the edits already made to earlier bars.
  const auto ids = b.bar_id_values(list, context);
  for (const auto& v : ids) {
    auto* bar = b.model.find_bar(truncated_id(v));
    if (!bar)
      throw BuildError::malformed(context,
                                  brq_model::fmt("unknown bar {} (declare it with BARRE/GENER before {})", id_text(v), verb));
    edit(*bar);
  }
}

// A null token, as past the end of the arguments, is not a side.
bool is_side(const lexer::Token* t) { return t && (t->is_word("or") || t->is_word("ex")); }

}  // namespace

void Builder::cmd_beta(toks::Toks args) {
  // BETA takes exactly one angle expression after the list, and every listed bar gets that same
  // angle.
  if (args.empty()) throw BuildError::malformed("beta", "expected a bar list and an angle");
  const auto parsed = take_list(args, 0);
  if (parsed.consumed >= args.size()) throw BuildError::malformed("beta", "expected an angle after the bar list");
  const auto angle = take_expr(args, parsed.consumed);
  if (angle.end < args.size()) throw BuildError::malformed("beta", "unexpected tokens after BETA <list> <angle>");
  for_each_bar(*this, parsed.list, "beta", "BETA", [&](brq_model::Bar& bar) { bar.beta = angle.value; });
}

void Builder::cmd_exc(toks::Toks args) {
  // An empty EXC does nothing, whereas an empty BETA or ART throws.
  if (args.empty()) return;
  const auto parsed = take_list(args, 0);
  std::size_t i = parsed.consumed;
  if (i >= args.size()) throw BuildError::malformed("exc", "EXC needs at least one OR/EX side with offset coordinates");
  // In a plane analysis only two offset components are read, and z is forced to zero at the end of
  // each side.
  const bool spatiale = model.model.option == brq_model::AnalysisOption::Spatiale;
  std::optional<brq_model::Vec3> sides[2];
  while (i < args.size()) {
    const auto& side = args[i];
    if (!side.is(Kind::Ident))
      throw BuildError::malformed("exc", "expected OR/EX, got " + lexer::diag_opt(&side));
    const std::string word = lower_ascii(side.text());
    if (word != "or" && word != "ex")
      throw BuildError::malformed("exc", brq_model::fmt("unknown EXC keyword '{}' (expected OR/EX)", word));
    ++i;
    std::array<double, 3> offset{0.0, 0.0, 0.0};
    const auto* next = args.get(i);
    // Positional form: after the first value, reading stops at the end or at the next OR/EX. In a
    // plane analysis "OR 0.1 0.2 EX 0.3" gives OR (0.1, 0.2, 0) and EX (0.3, 0, 0).
    if (next && !next->is(Kind::Ident)) {
      for (std::size_t axis = 0; axis < (spatiale ? 3u : 2u); ++axis) {
        if (axis > 0 && (i >= args.size() || is_side(args.get(i)))) break;
        const auto taken = take_expr(args, i);
        offset[axis] = taken.value;
        i = taken.end;
      }
    } else if (next && (next->is_word("x") || next->is_word("y") || next->is_word("z"))) {
      while (i < args.size()) {
        const auto& t = args[i];
        if (!t.is(Kind::Ident))
          throw BuildError::malformed("exc", "expected X/Y/Z or OR/EX, got " + lexer::diag_opt(&t));
        if (is_side(&t)) break;
        const std::string letter = lower_ascii(t.text());
        if (letter != "x" && letter != "y" && letter != "z")
          throw BuildError::malformed("exc", brq_model::fmt("unknown EXC coordinate '{}' (expected X/Y/Z)", letter));
        const auto taken = take_expr(args, i + 1);
        offset[static_cast<std::size_t>(letter[0] - 'x')] = taken.value;
        i = taken.end;
      }
    } else if (next && !is_side(next)) {
      throw BuildError::malformed(
          "exc", brq_model::fmt("unexpected EXC token '{}' (expected X/Y/Z, a coordinate, or OR/EX)", next->text()));
    }
    if (!spatiale) offset[2] = 0.0;
    // A repeated side replaces the earlier one. A side never given stays nullopt, and writing that
    // to the bars clears any offset the bar held.
    sides[word == "or" ? 0 : 1] = brq_model::Vec3{offset[0], offset[1], offset[2]};
  }
  for_each_bar(*this, parsed.list, "exc", "EXC", [&](brq_model::Bar& bar) {
    bar.ecc_or = sides[0];
    bar.ecc_ex = sides[1];
  });
}

void Builder::cmd_art(toks::Toks args) {
  constexpr std::string_view kNoSide = "ART needs at least one OR/EX side (an empty ART would clear no specific releases)";
  if (args.empty()) throw BuildError::malformed("art", "expected a bar list and an OR/EX release clause");
  const auto parsed = take_list(args, 0);
  if (parsed.consumed >= args.size()) throw BuildError::malformed("art", kNoSide);
  // Each RY/RZ applies to the latest OR/EX before it. The whole releases value replaces the bar's,
  // so "ART 5 OR RY EX RZ RY" leaves bar 5 with only ry_or, rz_ex and ry_ex.
  brq_model::EndReleases releases;
  std::optional<bool> origin;
  bool any_side = false;
  for (std::size_t i = parsed.consumed; i < args.size(); ++i) {
    const auto& t = args[i];
    if (!t.is(Kind::Ident)) throw BuildError::malformed("art", "expected OR/EX/RY/RZ, got " + lexer::diag_opt(&t));
    const std::string word = lower_ascii(t.text());
    if (word == "or" || word == "ex") {
      origin = word == "or";
      any_side = true;
    } else if (word == "ry" || word == "rz") {
      if (!origin)
        throw BuildError::malformed("art", word == "ry" ? "RY must follow an OR/EX side keyword"
                                                        : "RZ must follow an OR/EX side keyword");
      if (word == "ry") (*origin ? releases.ry_or : releases.ry_ex) = true;
      else (*origin ? releases.rz_or : releases.rz_ex) = true;
    } else {
      throw BuildError::malformed("art", brq_model::fmt("unknown ART keyword '{}' (expected OR/EX/RY/RZ)", word));
    }
  }
  if (!any_side) throw BuildError::malformed("art", kNoSide);
  for_each_bar(*this, parsed.list, "art", "ART", [&](brq_model::Bar& bar) { bar.releases = releases; });
}

}  // namespace brq_st1::builder
