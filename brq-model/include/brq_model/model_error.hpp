// The model's error type: the text is the whole message, the kind says which check failed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brq_model/model.hpp"

namespace brq_model {

class ModelError : public std::runtime_error {
 public:
  // 0..12 are the validation variants; the later kinds guard input the solver cannot use.
  enum class Kind : std::uint8_t {
    BarMissingNode = 0,
    BarMissingSection = 1,
    BarMissingMaterial = 2,
    SupportMissingNode = 3,
    LoadCaseMissingRef = 4,
    Duplicate = 5,
    ZeroLengthBar = 6,
    Section = 7,
    Material = 8,
    Unsupported = 9,
    CableMissingNode = 10,
    CableElement = 11,
    NoTranslationalRestraint = 12,
    NodeCoordinate = 13,    // a NaN or infinite node coordinate
    SupportStiffness = 14,  // a NaN or infinite support spring
    StudyAbscissa = 15,     // a study-section abscissa that cannot be placed
    SupportFrame = 16,      // a NaN or infinite support frame rotation
    SupportFrameConflict = 17,  // two supports of one node in different frames (while building)
    UnknownBar = 18,            // an edit names a bar the model lacks (while building)
    BarValue = 19,              // a NaN or infinite roll angle, end offset or soil modulus
    LoadValue = 20,             // a NaN or infinite load value
    IdRange = 21,               // an appended record would need an id past the largest int64
  };

  ModelError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  // The index builder's form: its only failure is a duplicate id.
  explicit ModelError(const std::string& message) : ModelError(Kind::Duplicate, message) {}

  Kind kind() const { return kind_; }

  static ModelError bar_missing_node(Id bar, Id node);
  static ModelError bar_missing_section(Id bar, Id section);
  static ModelError bar_missing_material(Id bar, Id material);
  static ModelError support_missing_node(Id node);
  static ModelError load_case_missing_node(Id load_case, Id node);
  static ModelError load_case_missing_bar(Id load_case, Id bar);
  static ModelError duplicate(std::string_view kind_word, Id id);
  static ModelError zero_length_bar(Id bar);
  static ModelError section(Id section, std::string_view message);
  static ModelError material(Id material, std::string_view message);
  static ModelError unsupported(std::string_view message);
  static ModelError cable_missing_node(Id cable, Id node);
  static ModelError cable_element(Id cable, std::string_view message);
  static ModelError no_translational_restraint();
  static ModelError support_frame_conflict(Id node, double earlier, double angle);
  static ModelError unknown_bar(Id bar);

 private:
  Kind kind_;
};

}  // namespace brq_model
