// The result names the script binds and the rules shared by the sections that may not bind them:
// a massless model runs no mass-matrix analysis, and an id inside a name stays a Python name.
#include <algorithm>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

void ScriptNames::bind(std::string name) { names_.insert_or_assign(std::move(name), std::nullopt); }

void ScriptNames::skip(std::string name, std::string section) {
  names_.insert_or_assign(std::move(name), std::move(section));
}

bool ScriptNames::bound(std::string_view name) const {
  const auto it = names_.find(name);
  return it != names_.end() && !it->second;
}

bool ScriptNames::read(std::string& out, std::string_view name, std::string_view reader) const {
  const auto it = names_.find(name);
  if (it == names_.end()) return false;
  if (!it->second) return true;
  out += fmt("# NOTE: {} reads `{}`, which the script does not compute ({} is skipped above) -- skipped.\n", reader, name,
             *it->second);
  return false;
}

void import_math(std::string& out, ScriptNames& names) {
  if (names.bound("math")) return;
  out += "import math\n";
  names.bind("math");
}

std::string finite_result(std::string& out, ScriptNames& names, std::string_view value, std::string_view source) {
  if (!names.bound("_finite")) {
    import_math(out, names);
    out += "\n\ndef _finite(value, source):\n"
           "    \"\"\"`value` (a number or a list of numbers) when every number of it is finite.\"\"\"\n"
           "    if all(math.isfinite(v) for v in (value if isinstance(value, list) else [value])):\n"
           "        return value\n"
           "    raise ValueError(source + \": the deck's values drive this result past the largest double (or to 0/0)\")\n"
           "\n\n";
    names.bind("_finite");
  }
  return fmt("_finite({}, {})", value, py_str(source));
}

bool has_mass(const brq_model::Model& m) {
  return std::any_of(m.materials.begin(), m.materials.end(), [](const auto& mat) { return mat.rho && *mat.rho > 0.0; });
}

void note_massless(std::string& out, std::string_view section, std::string_view analysis, std::string_view call) {
  out += fmt("# NOTE: {} -- no material of the model has a mass density (RO), so there is no mass to vibrate -- {} not "
             "run; give the materials RO to run {}.\n",
             section, analysis, call);
}

std::string name_id(std::int64_t id) {
  if (id >= 0) return std::to_string(id);
  // The magnitude in unsigned arithmetic: the most negative id has no signed opposite.
  std::string out = std::to_string(0 - static_cast<std::uint64_t>(id));
  out.insert(out.begin(), 'm');
  return out;
}

}  // namespace brq_st1::emit
