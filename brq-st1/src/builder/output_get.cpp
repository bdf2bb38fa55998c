// ECRIRE, which appends a line to the deck's output, and GET, which reads a solved result into
// $-variables.
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Order matches the degree-of-freedom index 0 to 5 that read_values fills.
constexpr std::array<const char*, 6> kDisplacementNames{"$dx", "$dy", "$dz", "$rx", "$ry", "$rz"};
constexpr std::array<const char*, 6> kForceNames{"$n", "$ty", "$tz", "$mx", "$my", "$mz"};
// Set only on the lenient path with no results, always to 0.
constexpr std::array<const char*, 3> kLoadNames{"$fx", "$fy", "$fz"};

constexpr const char* kLenientGetNote =
    "GET (reading a solved result into a $-buffer) cannot be resolved: the lenient converter does not solve, so the "
    "$-buffers are set to 0; reproduce the value in the script with res.node_disp, res.reaction or res.bar_force_at "
    "after building that case.";

// Stores one GET variable; a name already used by a list or an array keeps its value.
void store(expr::Env& env, const char* name, double value) {
  // set_scalar throws when the name already holds a list or an array; that error is swallowed so
  // the other names are still set.
  try {
    env.set_scalar(name, value);
  } catch (const expr::ExprError&) {
  }
}

// Any kind other than DEPLA and REAC is treated as EFFORT and needs BARRE.
bool pair_matches(std::string_view kind, std::string_view entity) {
  if (kind == "depla") return entity == "noeud";
  if (kind == "reac") return entity == "appui" || entity == "noeud";
  return entity == "barre";
}

// The six values GET reads, or none.
std::optional<std::array<double, 6>> read_values(const brq_analysis::StaticResults& results, std::string_view kind,
                                                 std::int64_t id, std::optional<std::int64_t> case_id) {
  // The first case whose id matches wins; with no CHARG given, the first case is taken, and no
  // cases at all yields none.
  std::optional<std::size_t> position;
  for (std::size_t k = 0; k < results.cases.size() && !position; ++k)
    if (!case_id || results.cases[k].case_id == *case_id) position = k;
  if (!position) return std::nullopt;
  std::array<double, 6> values{};
  if (kind == "depla" || kind == "reac") {
    // One missing component fails the whole read, so the six variables are never partly updated.
    for (std::size_t dof = 0; dof < 6; ++dof) {
      const auto v = kind == "depla" ? results.node_disp(*position, id, dof) : results.reaction(*position, id, dof);
      if (!v) return std::nullopt;
      values[dof] = *v;
    }
    return values;
  }
  // An unknown kind yields none, which the caller turns into $err = 1.
  if (kind != "effort") return std::nullopt;
  const brq_analysis::FoundBar bar = results.bar_record(*position, id);
  if (!bar) return std::nullopt;
  // The internal forces at the origin are the negated end forces.
  for (std::size_t k = 0; k < 6; ++k) values[k] = -bar->f_local[k];
  return values;
}

}  // namespace

// Quoted strings are copied as written and any other run of tokens is evaluated as one expression,
// printed by num_exp with 6 digits; items are joined by one space and empty arguments write an
// empty line.
void Builder::cmd_ecrire(toks::Toks args) {
  std::string text;
  for (std::size_t i = 0; i < args.size();) {
    if (i > 0) text += ' ';
    if (args[i].is(Kind::QuotedString)) {
      text += args[i].text();
      ++i;
      continue;
    }
    const auto value = take_expr(args, i);
    text += brq_model::num_exp(value.value, 6);
    i = value.end;
  }
  output += text;
  output += '\n';
}

void Builder::cmd_get(toks::Toks args) {
  const auto* kind_token = args.get(0);
  if (!kind_token || !kind_token->is(Kind::Ident)) throw BuildError::malformed("get", "expected DEPLA/REAC/EFFORT");
  const auto* entity_token = args.get(1);
  if (!entity_token || !entity_token->is(Kind::Ident))
    throw BuildError::malformed("get", "expected an entity (NOEUD/APPUI/BARRE)");
  const auto kind = lower_ascii(kind_token->text());
  const auto entity = lower_ascii(entity_token->text());
  const bool known = kind == "depla" || kind == "reac" || kind == "effort";
  // Only known kinds are checked against their entity, and lenient mode skips the check; an
  // unknown kind reaches read_values and fails there.
  if (!lenient && known && !pair_matches(kind, entity))
    throw BuildError::malformed(
        "get", brq_model::fmt("entity '{}' does not match kind '{}' (DEPLA→NOEUD, REAC→APPUI/NOEUD, EFFORT→BARRE)",
                              entity, kind));
  const auto id_value = take_expr(args, 2);
  std::optional<expr::Num> case_value;
  // An optional CHARG followed by a load case number may follow the id.
  if (const auto* t = args.get(id_value.end); t && t->is_word("charg"))
    case_value = take_expr(args, id_value.end + 1);

  const brq_analysis::StaticResults* results = selected_results();
  // Without a selected result GET does not throw: it sets $err to 1, and in lenient mode first
  // zeroes every $-buffer and records the note.
  if (!results) {
    if (lenient) {
      for (const auto* names : {kDisplacementNames.data(), kForceNames.data()})
        for (std::size_t k = 0; k < 6; ++k) store(env, names[k], 0.0);
      for (const auto* name : kLoadNames) store(env, name, 0.0);
      record_note(kLenientGetNote);
    }
    store(env, "$err", 1.0);
    return;
  }
  // BARRE ids are checked as bars and every other entity, APPUI included, as nodes.
  if (!id_in_range(id_value, entity == "barre" ? IdKind::Bar : IdKind::Node, "get") ||
      (case_value && !id_in_range(*case_value, IdKind::LoadCase, "get"))) {
    store(env, "$err", 1.0);
    return;
  }
  read_analysis(selected_source(), AnalysisWatch::Reader::Kept);
  std::optional<std::int64_t> case_id;
  if (case_value) case_id = rounded_id(*case_value);
  const auto values = read_values(*results, kind, rounded_id(id_value), case_id);
  if (!values) {
    store(env, "$err", 1.0);
    return;
  }
  // REAC shares the displacement names, so reactions land in $dx to $rz.
  const auto& names = kind == "effort" ? kForceNames : kDisplacementNames;
  for (std::size_t k = 0; k < 6; ++k) store(env, names[k], (*values)[k]);
  // $err is cleared only after all six values are stored.
  store(env, "$err", 0.0);
}

}  // namespace brq_st1::builder
