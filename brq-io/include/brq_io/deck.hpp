// Entry points of the YAML model deck: read and lower a whole deck, the load frame words, the
// deck's JSON Schema.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brq_io/deck_records.hpp"
#include "brq_model/model.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_io {

// "global"/"glo", "local"/"loc", "projected"/"pro" after ASCII lowercasing; otherwise
// IoError::Model "unknown load frame '{}'".
brq_model::LoadFrame parse_frame(std::string_view word);

// The lowered model and the study entries in deck order. Study entries are converted before the
// lowering, their bars checked after it.
std::pair<brq_model::Model, std::vector<brq_model::StudySection>> load_deck_yaml_str(
    std::string_view text, const std::string& source = "<string>");

// Generated from the record declarations on every call; ends with one newline.
std::string model_schema_json();

}  // namespace brq_io
