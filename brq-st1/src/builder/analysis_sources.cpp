// Which analysis each printed result comes from, and the refusal (strict) or note (lenient) when
// the deck changes the structure of an analysis whose results are read: the script analyses the
// model as it stands at the end of the deck, and one script prints one answer.
#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

bool Builder::structure_pending() const {
  return pending_el || pending_cara || pending_var || pending_cara_pse || open_materiau || open_section;
}

AnalysisWatch::Handle Builder::watch_analysis(std::string verb, std::optional<ActiveParts> part) {
  compare_structure();
  return analyses.started(std::move(verb), deck_line(line.value_or(1)), model, std::move(part));
}

void Builder::compare_structure() {
  if (!analyses.watching()) {
    // Nothing reads what the edits since the last comparison touched.
    model.take_edits();
    pending_since_.reset();
    return;
  }
  const std::size_t at = pending_since_.value_or(line.value_or(1));
  const auto comparison = analyses.compare(model, deck_line(at));
  for (const auto h : comparison.read_before) report_two_answers(h);
  if (!structure_pending()) pending_since_.reset();
  else if (comparison.changed || !pending_since_) pending_since_ = line;
}

void Builder::read_analysis(std::optional<AnalysisWatch::Handle> analysis, AnalysisWatch::Reader reader,
                            bool printed) {
  if (analysis && analyses.read(*analysis, reader, printed)) report_two_answers(*analysis);
}

void Builder::script_print(std::optional<AnalysisWatch::Handle> analysis, std::size_t print_line) {
  if (!analysis) {
    // Such prints share what they read while the model stays as the first of them saw it. A view
    // holds no structure pending (its RESU command ended any), so the watch is up to date here.
    const auto& last = sources.unanalysed;
    if (!last || analyses.analysis(*last).changed_on)
      sources.unanalysed = analyses.started("RESU", print_line, model, std::nullopt, AnalysisWatch::Origin::Print);
    analysis = sources.unanalysed;
  }
  read_analysis(analysis, AnalysisWatch::Reader::Script);
}

std::optional<AnalysisWatch::Handle> Builder::selected_source() const {
  if (result_source.kind == ResultSource::Kind::Static) return sources.statics;
  if (result_source.kind == ResultSource::Kind::Phase && result_source.phase < sources.phases.size())
    return sources.phases[result_source.phase];
  return std::nullopt;
}

namespace {

// The deck line that changes what `analysis` read, when a strict table printed its results before:
// the script section that would reproduce it on the changed model is left out instead.
std::optional<std::size_t> printed_then_changed(const Builder& b, std::optional<AnalysisWatch::Handle> analysis) {
  if (b.lenient || !analysis) return std::nullopt;
  const auto& a = b.analyses.analysis(*analysis);
  if (!a.kept_read) return std::nullopt;
  return a.changed_on;
}

}  // namespace

void Builder::settle_analyses() {
  compare_structure();
  constexpr auto script = AnalysisWatch::Reader::Script;
  exec_lines.mode_changed_on = printed_then_changed(*this, sources.mode);
  exec_lines.flambement_changed_on = printed_then_changed(*this, sources.flambement);
  if (!exec_lines.mode_changed_on) read_analysis(sources.mode, script);
  if (!exec_lines.flambement_changed_on) read_analysis(sources.flambement, script);
  read_analysis(sources.historique, script);
  for (const auto h : sources.reponses) read_analysis(h, script);
}

void Builder::report_two_answers(AnalysisWatch::Handle analysis) {
  const auto& a = analyses.analysis(analysis);
  const auto changed = a.changed_on.value_or(a.line);
  if (!lenient)
    throw BuildError::malformed(
        "exec", brq_model::fmt("{} on line {} analyses the model as it stands there, and line {} changes what it "
                               "analysed; the script analyses the model as it stands at the end of the deck, so it "
                               "cannot print the results read from that {} -- repeat it after line {}, or move line "
                               "{} before it",
                               a.verb, a.line, changed, a.verb, changed, changed));
  if (a.origin == AnalysisWatch::Origin::Print)
    return record_note(brq_model::fmt(
        "{} on line {}, and each later one before line {} with no analysis of its kind before it, reads results of "
        "the model as it stands there, but line {} changes that model; the script analyses the model as it stands "
        "at the end of the deck, so the results it prints for them are those of the changed model",
        a.verb, a.line, changed, changed));
  record_note(brq_model::fmt("{} on line {} analyses the model as it stands there, but line {} changes what it "
                             "analysed; the script analyses the model as it stands at the end of the deck, so the "
                             "results it prints for that {} are those of the changed model",
                             a.verb, a.line, changed, a.verb));
}

}  // namespace brq_st1::builder
