// The road-traffic keyword parsers: EN traffic class, lane mode, degressivity scheme, and the
// weights a placement ends up with.
#include <utility>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/traffic.hpp"

namespace brasquel {

namespace tr = brq_analysis::traffic;

// Turns user words and class numbers into traffic enums and degressivity scheme variants, throwing
// `TextError` with the accepted choices on anything unrecognised. Words pass through
// `brq_model::folded_word` first, and the lookup tables hold only folded forms.
// `degressivity_scheme` needs a traffic class only for the EN scheme. `resolve_traffic_weights`
// builds on it to merge a scheme's weights with optional user weights.
tr::EurocodeClass eurocode_class(std::uint8_t number) {
  // The argument is unsigned, so this rejects 0 and everything from 7 to 255.
  if (number < 1 || number > 6) {
    throw TextError(brq_model::fmt("EN 1991-2 traffic class must be 1, 2, 3 (EN/NA) or 4, 5, 6 (tonnage class "
                                   "19t/12t/3.5t) (got {}); the class is required - no default (D-7)",
                                   static_cast<int>(number)));
  }
  // Relies on the enum's declaration order: 1 maps to the first enumerator and 4 to the fourth
  // (underlying 3).
  return static_cast<tr::EurocodeClass>(number - 1);
}

tr::LaneMode lane_mode_from(const std::string& word) {
  using M = tr::LaneMode;
  // Several spellings map to the same mode. The table is searched in order and the first match
  // wins.
  static constexpr std::pair<const char*, M> kWords[] = {
      {"longitudinal", M::ConvoyLongitudinal},       {"convoylongitudinal", M::ConvoyLongitudinal},
      {"cumul", M::ConvoyFileCumul},                 {"filecumul", M::ConvoyFileCumul},
      {"convoyfilecumul", M::ConvoyFileCumul},       {"numbering", M::ConvoyFileNumbering},
      {"filenumbering", M::ConvoyFileNumbering},     {"convoyfilenumbering", M::ConvoyFileNumbering},
      {"front", M::ConvoyFrontAbreast},              {"abreast", M::ConvoyFrontAbreast},
      {"frontabreast", M::ConvoyFrontAbreast},       {"convoyfrontabreast", M::ConvoyFrontAbreast},
      {"damier", M::ConvoyDamier},                   {"convoydamier", M::ConvoyDamier},
      {"distlongitudinal", M::DistributedLongitudinal}, {"distributedlongitudinal", M::DistributedLongitudinal},
      {"voiecumul", M::DistributedVoieCumul},        {"distcumul", M::DistributedVoieCumul},
      {"distributedvoiecumul", M::DistributedVoieCumul}, {"distdamier", M::DistributedDamier},
      {"distributeddamier", M::DistributedDamier}};
  const std::string folded = brq_model::folded_word(word);
  for (const auto& [accepted, mode] : kWords) {
    if (folded == accepted) return mode;
  }
  // The message quotes the folded word, not the caller's original spelling.
  throw TextError(brq_model::fmt(
      "unknown lane mode '{}'; expected one of convoy_longitudinal / convoy_file_cumul / convoy_file_numbering / "
      "convoy_front_abreast / convoy_damier / distributed_longitudinal / distributed_voie_cumul / distributed_damier",
      folded));
}

tr::DegressivityScheme degressivity_scheme(const std::string& word, tr::BridgeClass bridge_class,
                                           std::optional<tr::EurocodeClass> traffic_class) {
  namespace dg = tr::degressivity;
  const std::string folded = brq_model::folded_word(word);
  const auto is = [&](std::initializer_list<const char*> words) {
    for (const char* w : words) {
      if (folded == w) return true;
    }
    return false;
  };
  // Checked in sequence. `bridge_class` is used only by the two Fascicule 61 variants, and
  // `traffic_class` only by the EN variant.
  if (is({"none"})) return dg::None{};
  if (is({"equal", "equalfiles"})) return dg::Equal{};
  if (is({"a1", "fasc61a", "systema", "fascicule61a"})) return dg::Fasc61A1{bridge_class};
  if (is({"bc", "fasc61b", "systemb", "fascicule61b"})) return dg::Fasc61Bc{bridge_class};
  if (is({"alpha", "enclass", "enclassi", "eurocode"})) {
    // An empty optional cannot pick the EN coefficients, so the scheme is refused instead of
    // defaulted.
    if (!traffic_class) {
      throw TextError(
          "degressivity 'en_class' needs an EN traffic class; use lm1_worst_placement(...) (its `class` argument "
          "supplies it) or the module function brasquel.degressivity_weights(scheme, lanes, eurocode_class=...)");
    }
    return dg::EnClass{*traffic_class};
  }
  throw TextError(brq_model::fmt(
      "unknown degressivity scheme '{}'; expected one of none / equal / fasc61_a / fasc61_b / en_class", folded));
}

std::optional<std::vector<double>> resolve_traffic_weights(std::optional<std::vector<double>> weights,
                                                           const std::optional<std::string>& scheme,
                                                           std::uint64_t lanes, tr::BridgeClass bridge_class,
                                                           std::optional<tr::EurocodeClass> traffic_class) {
  // Without a scheme, the user weights go back untouched, or `nullopt` if none were given.
  if (!scheme) return weights;
  std::vector<double> scaled = tr::degressivity_weights(degressivity_scheme(*scheme, bridge_class, traffic_class), lanes);
  // With a scheme and no user weights, the scheme's weights are used alone.
  if (!weights) return scaled;
  // The scheme decides the lane count, so user weights must have exactly `lanes` entries.
  if (weights->size() != scaled.size()) {
    throw TextError(brq_model::fmt("supplied weights length {} does not match the lane count {}", weights->size(),
                                   scaled.size()));
  }
  // The two sets are multiplied lane by lane. For example, scheme weights {1, 0.9} with user
  // weights {2, 1} give {2, 0.9}.
  for (std::size_t i = 0; i < scaled.size(); ++i) scaled[i] *= (*weights)[i];
  return scaled;
}

}  // namespace brasquel
