// Study entries of the deck and the whole-deck entry.
#include <cmath>
#include <unordered_set>

#include "brq_io/deck.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

using brq_model::SectionAbscissa;

// The study recovery resolves abscissae in the middle of a solve and must not fail there: refuse
// what it would refuse, with its text, before anything is solved.
void check_resolvable(const SectionAbscissa& abscissa, const SourcePos& pos) {
  const auto* divisions = std::get_if<SectionAbscissa::Divisions>(&abscissa.value);
  if (divisions && divisions->n <= SectionAbscissa::kMaxDivisions) return;  // nothing to refuse, nothing to lay out
  try {
    (void)abscissa.resolve(1.0);
  } catch (const brq_model::ModelError& e) {
    throw IoError::model(e.what(), pos);
  }
}

}  // namespace

brq_model::StudySection StudySectionDto::into_study() && {
  const int modes = int{divisions.has_value()} + int{rel.has_value()} + int{abs.has_value()};
  if (modes != 1)
    throw IoError::model(
        brq_model::fmt("study section on bar {} must set exactly one of `divisions`, `rel`, `abs` (found {})", bar, modes),
        pos);
  brq_model::StudySection study{bar, std::move(name), {}};
  if (divisions) study.abscissa.value = SectionAbscissa::Divisions{*divisions};
  if (rel) study.abscissa.value = SectionAbscissa::Rel{std::move(*rel)};
  if (abs) study.abscissa.value = SectionAbscissa::Abs{std::move(*abs)};
  check_resolvable(study.abscissa, pos);
  return study;
}

std::pair<brq_model::Model, std::vector<brq_model::StudySection>> load_deck_yaml_str(std::string_view text,
                                                                                    const std::string& source) {
  ModelDto deck = read_deck_yaml(text, source);
  std::vector<StudySectionDto> entries = std::move(deck.study);
  std::vector<brq_model::StudySection> study;
  std::vector<SourcePos> positions;
  study.reserve(entries.size());
  for (StudySectionDto& entry : entries) {
    positions.push_back(entry.pos);
    study.push_back(std::move(entry).into_study());
  }
  brq_model::Model model = std::move(deck).lower();
  std::unordered_set<brq_model::Id> bars;
  for (const brq_model::Bar& bar : model.bars) bars.insert(bar.id);
  for (std::size_t k = 0; k < study.size(); ++k) {
    if (!bars.contains(study[k].bar))
      throw IoError::model(brq_model::fmt("study section references unknown bar {}", study[k].bar), positions[k]);
  }
  return {std::move(model), std::move(study)};
}

}  // namespace brq_io
