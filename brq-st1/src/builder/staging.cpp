// Staging by plain commands: ACTIVER and DESACTIVER switch bars and supports, PHASAGE solves the
// active structure, ETAT selects a phase. The strict mode solves; the lenient mode notes.
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

constexpr const char* kLenientStagingNote =
    "PHASAGE / ETAT / ACTIVER (construction phasing) deferred -- the converter emits the FULL static model (all "
    "elements active); rebuild the staging with the brasquel phasing/Timeline API (solve_phasage / run_variants), "
    "which the engine fully supports.";

std::vector<std::int64_t> support_nodes(const brq_model::Model& m) {
  std::vector<std::int64_t> ids;
  ids.reserve(m.supports.size());
  for (const auto& s : m.supports) ids.push_back(s.node);
  return ids;
}

}  // namespace

void Builder::cmd_activer(toks::Toks args, bool on) {
  if (lenient) return record_note(kLenientStagingNote);
  activer_seen = true;
  const auto* head = args.get(0);
  if (!head || !head->is(Kind::Ident)) throw BuildError::malformed("activer", "expected BARRE or APPUI");
  const auto word = lower_ascii(head->text());
  std::set<std::int64_t>* ids = nullptr;
  std::vector<expr::Num> values;
  if (word == "barre") {
    values = bar_id_values(take_list(args, 1).list, "activer");
    ids = &active_bars;
  } else if (word == "appui") {
    const auto parsed = take_list(args, 1);
    if (parsed.list.all) charge(model.model.supports.size());
    values = ids_in_range(parsed.list.resolve(parsed.list.all ? support_nodes(model.model) : std::vector<std::int64_t>{}),
                          IdKind::Node, "activer");
    ids = &active_supports;
  } else {
    throw BuildError::malformed("activer", brq_model::fmt("unknown entity {} (expected BARRE/APPUI)", word));
  }
  for (const auto& v : values) {
    if (on) ids->insert(rounded_id(v));
    else ids->erase(rounded_id(v));
  }
}

void Builder::cmd_phasage() {
  if (lenient) {
    record_note(kLenientStagingNote);
    // The deck's static reads see this phase; the script prints its solve of the whole model.
    return select_watched_phase();
  }
  std::optional<brq_model::Model> storage;
  const auto& base = analysis_model(storage);
  std::optional<brq_model::Model> phase;
  if (activer_seen) phase = active_sub_model(base, active_bars, active_supports);
  const auto& solved = phase ? *phase : base;
  phase_results.push_back(static_solve(solved, "phasage"));
  std::optional<ActiveParts> part;
  if (activer_seen) part = ActiveParts{active_bars, active_supports};
  select_watched_phase(std::move(part));
}

void Builder::select_watched_phase(std::optional<ActiveParts> part) {
  sources.phases.push_back(watch_analysis("PHASAGE", std::move(part)));
  result_source = ResultSource{ResultSource::Kind::Phase, sources.phases.size() - 1};
}

void Builder::cmd_etat(toks::Toks args) {
  if (lenient) {
    record_note(kLenientStagingNote);
    // The phase number selects what the deck's static reads see, as in the strict mode, written
    // as any value (a loop's variable too); a value that names no phase leaves the selection.
    double number = 0.0;
    try {
      number = take_expr(args, 0).value;
    } catch (const BuildError&) {
      return;
    }
    const double n = std::round(number);
    if (n >= 1.0 && n <= static_cast<double>(sources.phases.size()))
      result_source = ResultSource{ResultSource::Kind::Phase, static_cast<std::size_t>(n) - 1};
    return;
  }
  const auto number = take_expr(args, 0);
  if (!id_in_range(number, IdKind::Phase, "etat")) return;
  const auto n = rounded_id(number);
  const auto count = static_cast<brq_model::Id>(phase_results.size());
  if (n < 1 || n > count)
    throw BuildError::malformed("etat", brq_model::fmt("phase {} out of range (1..={})", n, count));
  result_source = ResultSource{ResultSource::Kind::Phase, static_cast<std::size_t>(n - 1)};
}

}  // namespace brq_st1::builder
