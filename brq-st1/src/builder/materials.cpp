// CONS: bars point at a material number, or at the material of their elastic constants, shared
// with an earlier material of equal constants.
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using lexer::Kind;

// Reads a bar list and then either MAT followed by a material number, or keyword/value pairs
// describing elastic constants; empty arguments do nothing.
void Builder::cmd_cons(toks::Toks args) {
  if (args.empty()) return;
  const auto parsed = take_list(args, 0);
  const auto bars = bar_id_values(parsed.list, "cons");
  // Bars named in the list that the model does not hold are skipped, so only existing bars get the
  // material.
  const auto assign = [&](Id material) {
    for (const auto& v : bars)
      if (auto* bar = model.find_bar(truncated_id(v))) bar->material = material;
  };
  // The MAT form points the bars at the given number after its range check and adds no material.
  if (const auto* t = args.get(parsed.consumed); t && t->is_word("mat")) {
    const auto material = take_expr(args, parsed.consumed + 1);
    if (id_in_range(material, IdKind::Material, "cons")) assign(rounded_id(material));
    return;
  }
  // Keywords the line leaves out keep these starting values, so two lines that differ only in
  // omitted keywords build equal keys.
  MaterialKey key{0.0, 0.2, 9.81, std::nullopt, std::nullopt};
  bool damping = false;
  // Each keyword is followed by one expression and the scan resumes at its end; AMORTISSEMENT also
  // reads a value, which is not kept.
  for (std::size_t i = parsed.consumed; i < args.size();) {
    if (!args[i].is(Kind::Ident)) throw BuildError::malformed("cara/cons", "keyword, got " + lexer::diag(args[i]));
    const std::string word = lower_ascii(args[i].text());
    const auto value = take_expr(args, i + 1);
    if (word == "e") key.e = value.value;
    else if (word == "nu") key.nu = value.value;
    else if (word == "ro") key.rho = value.value;
    else if (word == "temp") key.alpha_temp = value.value;
    else if (word == "g_dyn") key.g_dyn = value.value;
    else if (word == "amortissement") damping = true;
    else throw BuildError::malformed("cara/cons", brq_model::fmt("unknown keyword '{}'", word));
    i = value.end;
  }
  if (damping && lenient)
    record_note(
        "CONS ... AMORTISSEMENT (per-material damping-set reference) recognized but not yet applied -- brasquel has no "
        "per-material damping; damping enters at the EXEC SPECTRE (CQC xi) / EXEC HISTORIQUE (Rayleigh alpha,beta) "
        "step (a later converter commit).");
  // The analyses and the script take the mass density RO / G_DYN.
  if (key.rho && !std::isfinite(*key.rho / key.g_dyn)) {
    const auto what = brq_model::fmt("RO {} / G_DYN {} passes the largest double (or is 0/0)", *key.rho, key.g_dyn);
    if (!lenient) throw BuildError::malformed("cara/cons", what);
    record_note(brq_model::fmt("line {}: CONS {} -- the material has no mass density", deck_line(line.value_or(0)), what));
    key.rho.reset();
  }
  auto& materials = model.model.materials;
  // An earlier material with an equal key is reused, so repeated CONS lines with the same
  // constants share one material number.
  if (const auto at = material_at_.find(materials, key)) {
    assign(materials[*at].id);
    return;
  }
  const Id id = model.next_free_material_id();
  materials.push_back({id, std::nullopt, key.e, key.nu, key.rho, key.g_dyn, key.alpha_temp});
  assign(id);
}

}  // namespace brq_st1::builder
