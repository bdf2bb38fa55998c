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

class UnknownFamily : public TextError {
 public:
  using TextError::TextError;
};

std::optional<std::vector<std::int64_t>> opt_ids(const Args& a, std::size_t i) {
  if (a.omitted_or_none(i)) return std::nullopt;
  return a.with_note(i, [](PyObject* object) { return convert::list(object, convert::i64); });
}

constexpr Signature kTable{
    "table",
    {req("family"), opt("case", "0"), opt("end", "\"origin\""), opt("nodes", "None"),
     opt("bars", "None")}};
Ref table(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::string family = a.str(0);
  const std::size_t case_index = a.omitted(1) ? 0 : a.with_note(1, convert::u64);
  const std::string end_word = a.str_or(2, "origin");
  const auto nodes = opt_ids(a, 3);
  const auto bars = opt_ids(a, 4);

  // The end word is checked for every family, "depla" and "press" included.
  const BarEnd end = parse_end(end_word);
  const brq_analysis::StaticResults& results = self.value.results;
  const std::string lower = ascii_lower(family);
  if (lower == "depla") {
    return make_resu_table(nodes ? output::lister_nodes(results, case_index,
                                                        output::ResuKeyword::Depla, *nodes)
                                 : output::resu_depla(results, case_index));
  }
  if (lower == "press") {
    return make_resu_table(nodes ? output::lister_nodes(results, case_index,
                                                        output::ResuKeyword::Press, *nodes)
                                 : output::resu_press(results, case_index));
  }
  if (lower == "contr") {
    return make_resu_table(bars ? output::lister_bars(results, case_index,
                                                      output::ResuKeyword::Contr, end, *bars)
                                : output::resu_contr(results, case_index, end));
  }
  throw UnknownFamily(brq_model::fmt(
      "table: unknown RESU family '{}' (use 'depla', 'contr', 'press', or contrg_table for fibre "
      "stresses)",
      lower));
}

constexpr const char* kTableDoc =
    "**F7 RESU / LISTER** \u2014 extract a presentation table over the solved results.\n"
    "\n"
    "`family` is `\"depla\"` (nodal displacements), `\"contr\"` (bar end internal forces `[N..Mz]`,\n"
    "tension-positive) or `\"press\"` (support pressures / reactions); `case` is the load-case index\n"
    "(default 0); `end` is `\"origin\"` (default) or `\"extremity\"` for `contr`. The optional `nodes` /\n"
    "`bars` lists restrict the table to those entities (LISTER selection; output always canonically\n"
    "id-sorted for byte-stability). Raises on an unknown entity, an out-of-range case or an unknown\n"
    "family (typed reject); for `\"contrg\"` (fibre stresses) use [`contrg_table`].";

[[maybe_unused]] const bool registered =
    add_results_method([] { return method<PyResults, table, kTable>(kTableDoc); });

}  // namespace

}  // namespace brasquel
