// `import_st1` and `import_st1_file`: a legacy deck (text in the strict mode, a file in the lenient
// mode) converted to the text of a Python script.
#include "brq_py/st1.hpp"

#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "brq_st1/driver.hpp"
#include "brq_st1/emit.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

Ref import_st1(const std::string& src, const std::optional<std::string>& base_dir) {
  return values::text(engine_call<brq_st1::driver::DriverError>("ST1 parse failed: ", [&] {
    const auto deck = brq_st1::driver::run_st1_str_inner(src, base_dir.value_or("."), brq_st1::driver::strict_par(), false);
    return brq_st1::emit::deck_to_python(deck);
  }));
}
constexpr Method kImportSt1{
    Sig{"import_st1", str("src"), opt_str("base_dir")}, &import_st1,
    "Transpile an in-memory legacy ST1 deck `src` into an equivalent `brasquel` Python script.\n"
    "\n"
    "`LIRE` includes resolve relative to `base_dir` (default `\".\"`). Returns the Python source as a string;\n"
    "raises `ValueError` if the deck fails to parse. The engine is complete, so this converts \u2014 it does not\n"
    "re-solve; run the returned script to solve the model."};

Ref import_st1_file(const std::string& path) {
  return values::text(engine_call<brq_st1::driver::DriverError>(
      "ST1 parse failed for " + path + ": ",
      [&] { return brq_st1::emit::deck_to_python(brq_st1::driver::run_st1_lenient(path)); }));
}
constexpr Method kImportSt1File{
    Sig{"import_st1_file", str("path")}, &import_st1_file,
    "Transpile a legacy ST1 deck file at `path` into an equivalent `brasquel` Python script.\n"
    "\n"
    "Uses the lenient file driver (tolerates Windows-1252/CRLF, resolves a sibling converter config and\n"
    "`LIRE` includes from the file's directory). Returns the Python source; raises `ValueError` on a parse\n"
    "failure."};

}  // namespace

PyMethodDef* import_st1_function() {
  static PyMethodDef def = function<kImportSt1>();
  return &def;
}

PyMethodDef* import_st1_file_function() {
  static PyMethodDef def = function<kImportSt1File>();
  return &def;
}

}  // namespace brasquel
