// Building a model record by appending records with the next id of their kind: the one way the
// Python API, the deck readers, the tests and the benchmarks make models.
//
// The members are public: readers and the load-case methods work on `model` directly. Only the
// appends below move `next`, so ids stay 1, 2, 3, ... per kind as long as every record of a kind is
// appended through the builder; a caller that sets `next` first continues from there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "brq_model/first_positions.hpp"
#include "brq_model/model.hpp"
#include "brq_model/next_id.hpp"
#include "brq_model/soil.hpp"

namespace brq_model {

// Next ids, one sequence per kind; each advances only when a record is appended, never past the
// largest id.
struct IdCounters {
  NextId node;
  NextId section;  // shared by every section kind
  NextId material;
  NextId bar;
  NextId cable_element;
  NextId load_case;  // shared with the wind load cases
};

struct ModelBuilder {
  Model model;
  // Read only by the nonlinear soil solves; never part of the model record. Append-only, call order.
  std::vector<SoilSpring> soil_springs;
  std::vector<BarSoilCap> soil_caps;
  IdCounters next;

  explicit ModelBuilder(AnalysisOption option = AnalysisOption::Spatiale) { model.option = option; }

  // Each returns the id given to the record; an id set on the record passed in is replaced. After
  // the largest id, the next append of the kind is refused (ModelError::Kind::IdRange).
  Id add_node(Vec3 pos);
  Id add_node(double x, double y, double z) { return add_node(Vec3{x, y, z}); }
  Id add_material(Material material);
  Id add_section(SectionKind kind, std::optional<std::string> name = std::nullopt);
  Id add_bar(Bar bar);
  Id add_cable_element(CableElement cable);
  // An empty load case; the reference is valid until the next case is added.
  LoadCase& add_load_case(std::optional<std::string> name = std::nullopt);

  // Warping constants of a section; the section is not looked up.
  void add_warping_section(WarpingSection entry);

  // Throws ModelError "node {}: conflicting support rot_alpha ({} vs {}); a node has a single
  // support frame" when a non-zero angle differs from the non-zero angle of an earlier support of
  // the same node; absent angles count as zero and never conflict.
  void check_support_frame(Id node, OptF rot_alpha) const;
  // Checks the support frame, then appends.
  void add_support(Support support);

  // The uniform Winkler bed of a bar; clears its zones. Throws ModelError "unknown bar {}".
  void set_bar_soil(Id bar, SoilProps soil);
  // Per-zone beds; the uniform bed stays (non-empty zones take precedence). Same error.
  void set_bar_soil_zones(Id bar, std::vector<SoilZone> zones);

  // Records kept by id, for readers that name records by their own ids (the deck converters): the
  // first record with an id is found through id -> position maps, updated in place, or appended.
  // Erasing from the lists or changing ids outside these calls needs reindex().
  Node* find_node(Id id);
  Bar* find_bar(Id id);
  Section* find_section(Id id);
  Material* find_material(Id id);
  Support* find_support(Id node);  // keyed by node
  // The first record with the id gets the new value, else it is appended; returns it.
  Node& put_node(Node node);
  Bar& put_bar(Bar bar);
  Support& put_support(Support support);
  // Largest id in use + 1 (1 for none); ModelError::Kind::IdRange when the largest id is in use.
  Id next_free_node_id();
  Id next_free_bar_id();
  Id next_free_section_id();
  Id next_free_material_id();
  // Removes the first record with the id; the others keep their order. False when none has it.
  bool remove_node(Id id);
  bool remove_bar(Id id);
  bool remove_support(Id node);
  void reindex();

  void add_soil_spring(SoilSpring spring) { soil_springs.push_back(spring); }
  void add_soil_cap(BarSoilCap cap) { soil_caps.push_back(cap); }

 private:
  FirstPositions<Node, static_cast<Id (*)(const Node&)>(id_of)> node_at_;
  FirstPositions<Bar, static_cast<Id (*)(const Bar&)>(id_of)> bar_at_;
  FirstPositions<Section, static_cast<Id (*)(const Section&)>(id_of)> section_at_;
  FirstPositions<Material, static_cast<Id (*)(const Material&)>(id_of)> material_at_;
  FirstPositions<Support, node_of> support_at_;
};

// A unilateral support record: each blocked component reacts only with the sign of `sign`.
Support unilateral_support(Id node, Flags6 blocked, double sign);

}  // namespace brq_model
