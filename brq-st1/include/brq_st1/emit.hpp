// The script emitter: a converted deck as the text of a Python script over the module's API.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brq_model/model.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::emit {

// The whole script. Never fails: what the API cannot express becomes a `# NOTE:` line.
std::string deck_to_python(const builder::Deck& deck);

// The result names the script's sections bind, in the order the script runs them. A section that
// reads another's result asks here first, so a script never reads a name it did not bind.
class ScriptNames {
 public:
  void bind(std::string name);
  // The section that binds `name` did not run it; `section` names that section in the reader's note.
  void skip(std::string name, std::string section);
  bool bound(std::string_view name) const;
  // Whether `reader` may read `name`. When the section that binds it was skipped, `reader` gets a
  // note in place of its lines; a name no section ever asked for gives no note.
  bool read(std::string& out, std::string_view name, std::string_view reader) const;

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> names_;  // absent section: bound
};

// `value` (a Python expression giving a number or a list of numbers) passed through the script's
// `_finite`, defined before its first use: a result the deck's values drive past the largest
// double (or to 0/0) stops the script with ValueError naming `source` (a deck line) instead of
// printing inf or nan.
std::string finite_result(std::string& out, ScriptNames& names, std::string_view value, std::string_view source);
// `import math`, once, before the first line that needs it.
void import_math(std::string& out, ScriptNames& names);
// `call` (a callable of the script, such as `m.solve` or `lambda: m.solve_phasage(...)`) run
// through the script's `_deck_ids`, defined before its first use: an error it raises names the
// deck's nodes and bars (the keys of `nodes` and `bars`) rather than the numbers the module gave
// them. Load cases stay as the module names them: its messages give some by id, some by position.
std::string deck_id_call(std::string& out, ScriptNames& names, std::string_view call);

// Whether some material has a positive mass density: without one the model has no mass matrix.
bool has_mass(const brq_model::Model& m);
// The note of a mass-matrix analysis that a massless model cannot run.
void note_massless(std::string& out, std::string_view section, std::string_view analysis, std::string_view call);
// An id as part of a Python name: its digits, `m` and the digits for a negative id.
std::string name_id(std::int64_t id);

// The load-case section: one `m.load_case` handle per case, one call per load.
void emit_load_cases(std::string& out, const brq_model::Model& m);

// The sections after the static solve, each appending nothing when the deck does not ask for it.
// Traffic: the LM1 worst placement on each support's reaction influence line.
void emit_surch(std::string& out, const builder::Deck& deck, ScriptNames& names);
// Envelopes and combinations of the solved load cases; positions count in `solved`, the model the
// script solves.
void emit_env(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, const ScriptNames& names);
// One Timeline and one staged run per PHASAGE block.
void emit_phasage(std::string& out, const builder::Deck& deck, ScriptNames& names);
// The tendon events of PHASAGE block `block`.
void emit_tendre(std::string& out, const builder::Deck& deck, std::int64_t block, const builder::phase::Tendre& event);
void emit_relacher(std::string& out, const builder::Deck& deck, const builder::phase::Relacher& event);
// Buckling about the request's load cases; their positions count in `solved`.
void emit_flambement(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, ScriptNames& names);
void emit_mode(std::string& out, const builder::Deck& deck, ScriptNames& names);
void emit_spectre_reponse(std::string& out, const builder::Deck& deck, ScriptNames& names);
void emit_historique(std::string& out, const builder::Deck& deck, ScriptNames& names);
// Thermal histories of the fire sections, their heated bars and the fire solve of the last INCENDIE.
void emit_fire(std::string& out, const builder::Deck& deck, ScriptNames& names);
// A modulus's stresses per MPa: 1, 1e3 or 1e6 when it lies within a factor 10 of `typical` MPa,
// kPa or Pa; none otherwise.
std::optional<double> stress_scale(double modulus, double typical);
// The deck's stresses per MPa, read off its heated bars' concrete moduli (about 3e4: MN and MPa,
// 3e7: kN and kPa, 3e10: N and Pa), with a note naming that unit; 1 with a note when they tell none.
double fire_stress_scale(std::string& out, const builder::Deck& deck);
// The factor from an ACIER grade's own stresses (read off its modulus, MPa when it tells none, with
// a note) into the deck's.
double steel_stress_scale(std::string& out, const builder::AcierDef& grade, double deck_scale);
// The exposure-curve constructor of EXPOSITION `number` ("None" when adiabatic or absent) and the
// protection resistance of that face.
std::pair<std::string, double> fire_exposure_py(const std::vector<builder::ExpositionDef>& defs, std::int64_t number);
// SORTIE banners and RESU prints; load-case positions count in `solved`.
void emit_outputs(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, const ScriptNames& names);
// The position of load case `id` in the model the script solves; none when the script lacks it.
std::optional<std::size_t> case_position(const brq_model::Model& solved, std::int64_t id);

// One line per CABLE: a Tendon per bar, eccentric by the trace along the bar's local y.
void emit_tendons(std::string& out, const builder::Deck& deck, const brq_model::Model& m);
// The tendon of each bar of a CABLE, in its bar order: the trace's eccentricities at the bar's
// origin, mid-chord and extremity, absent (no tendon in the script) when the model lacks the bar or
// they pass the largest double; `as_traced` when the bar has no usable local y in the trace's plane.
class TendonLayout {
 public:
  explicit TendonLayout(const brq_model::Model& m);
  struct Tendon {
    std::optional<std::array<double, 3>> e;
    bool as_traced = false;
    bool bar_missing = false;
  };
  std::vector<Tendon> of(const builder::CableDef& cable) const;

 private:
  std::unordered_map<brq_model::Id, const brq_model::Node*> node_at_;
  std::unordered_map<brq_model::Id, const brq_model::Bar*> bar_at_;
};
// The trace's y at abscissa x: piecewise linear over the points in stored order, flat beyond them.
double trace_y(std::span<const std::array<double, 3>> points, double x);
// The same function read at many abscissae: points in ascending finite x are searched by
// bisection, any other order is scanned as trace_y does.
class Trace {
 public:
  explicit Trace(std::span<const std::array<double, 3>> points);
  double operator()(double x) const;

 private:
  std::span<const std::array<double, 3>> points_;
  bool ascending_;
};

// A float as a Python literal: shortest round-trip positional digits, "float('nan')" when not finite.
std::string py_num(double value);
// The first n values (3 or 4) as a Python list.
std::string py_list(std::span<const double> values, std::size_t n);
// [(position, factor), ...]
std::string py_combo(std::span<const std::pair<std::size_t, double>> pairs);
// One section station as a dictionary literal.
std::string props_dict(const brq_model::Props& props);
// The words of the set flags, joined by one space.
std::string dofs_string(const brq_model::Flags6& flags);

// Deck text is inert in the script only through these. The body escapes backslash, quotes and
// control characters (C0, DEL, C1, U+2028, U+2029), so it can stand inside any Python string
// literal and on one comment line.
std::string escape_text(std::string_view text);
// A double-quoted Python string literal that evaluates to `text`.
std::string py_str(std::string_view text);
// `text` on one comment line.
inline std::string comment_safe(std::string_view text) { return escape_text(text); }

}  // namespace brq_st1::emit
