// `Results.table`: RESU tables and LISTER listings of one solved case as `ResuTable` objects.
#include <optional>
#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_py/report.hpp"
#include "brq_py/results.hpp"
#include "brq_py/words.hpp"

namespace brasquel {

namespace {

namespace output = brq_analysis::output;

// Adds `table` to `Results`. The family word is lowered and dispatched to the DEPLA, PRESS or
// CONTR builders. When a selection list is given, the LISTER builder limited to those ids is used;
// otherwise the full RESU table for the case is built. The end word is parsed first, whatever the
// family, so a bad end fails even for DEPLA. Each table is wrapped as a `ResuTable`, and an
// unknown family ends in a `TextError` that points to `contrg_table`.
Ref table(const PyResults& self, const std::string& family, std::uint64_t case_index,
          const std::string& end_word, const std::optional<std::vector<std::int64_t>>& nodes,
          const std::optional<std::vector<std::int64_t>>& bars) {
  // The end word is checked for every family, "depla" and "press" included.
  const brq_analysis::BarEnd end = parse_end(end_word);
  const brq_analysis::StaticResults& results = self.results;
  // Lowering makes "DEPLA" and "Depla" both match; the error message quotes the lowered word.
  const std::string lower = brq_model::ascii_lower(family);
  // DEPLA and PRESS look only at `nodes`, so a `bars` list passed with them is ignored.
  if (lower == "depla") {
    // An empty `nodes` list is still present, so it goes to `lister_nodes` with an empty selection
    // rather than to the full table.
    return make_resu_table(nodes ? output::lister_nodes(results, case_index,
                                                        output::ResuKeyword::Depla, *nodes)
                                 : output::resu_depla(results, case_index));
  }
  if (lower == "press") {
    return make_resu_table(nodes ? output::lister_nodes(results, case_index,
                                                        output::ResuKeyword::Press, *nodes)
                                 : output::resu_press(results, case_index));
  }
  // CONTR looks only at `bars` and is the only family that uses the parsed end; here `nodes` is
  // ignored.
  if (lower == "contr") {
    return make_resu_table(bars ? output::lister_bars(results, case_index,
                                                      output::ResuKeyword::Contr, end, *bars)
                                : output::resu_contr(results, case_index, end));
  }
  throw TextError(brq_model::fmt(
      "table: unknown RESU family '{}' (use 'depla', 'contr', 'press', or contrg_table for fibre "
      "stresses)",
      lower));
}
constexpr Method kTable{
    Sig{"table", str("family"), u64("case", 0), str("end", "origin"), opt_arg("nodes", convert::i64_list),
        opt_arg("bars", convert::i64_list)},
    &table,
    "**F7 RESU / LISTER** \u2014 extract a presentation table over the solved results.\n"
    "\n"
    "`family` is `\"depla\"` (nodal displacements), `\"contr\"` (bar end internal forces `[N..Mz]`,\n"
    "tension-positive) or `\"press\"` (support pressures / reactions); `case` is the load-case index\n"
    "(default 0); `end` is `\"origin\"` (default) or `\"extremity\"` for `contr`. The optional `nodes` /\n"
    "`bars` lists restrict the table to those entities (LISTER selection; output always canonically\n"
    "id-sorted for byte-stability). Raises on an unknown entity, an out-of-range case or an unknown\n"
    "family (typed reject); for `\"contrg\"` (fibre stresses) use [`contrg_table`]."};

}  // namespace

// A single reader method, joined into the `Results` spec alongside the other lists.
std::vector<PyMethodDef> results_table_methods() { return {reader<PyResults, kTable>()}; }

}  // namespace brasquel
