// The per-bar pipeline: elastic stiffness, releases, transformation, rigid offsets, soil bed and
// support frames, in that order.
#include "brq_assembly/bar_kinematics.hpp"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/foundation.hpp"
#include "brq_elements/stiffness.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/section_variation.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/touched_pages.hpp"

namespace brq_assembly {
namespace {

using brq_elements::Mat12;

// The per-bar pipeline splits into chunks of at least this many bars.
constexpr std::size_t kMinBarChunk = 64;

Mat12 node_block_transform(const NodeRotations& rotations, std::size_t node_or, std::size_t node_ex) {
  Mat12 t{};
  const std::optional<Mat6>* ends[2] = {&rotations.at(node_or), &rotations.at(node_ex)};
  for (std::size_t e = 0; e < 2; ++e) {
    const std::size_t o = 6 * e;
    for (std::size_t i = 0; i < 6; ++i)
      for (std::size_t j = 0; j < 6; ++j)
        t[12 * (o + i) + o + j] = ends[e]->has_value() ? (**ends[e])[6 * i + j] : (i == j ? 1.0 : 0.0);
  }
  return t;
}

// Fills a default record in place, its local matrix into `k` and its global one into `kg`: the
// records are large and the vectors holding them are fresh.
void fill_kinematics(BarKinematics& kin, Mat12& k, Mat12& kg, const brq_model::Model& model, std::size_t b,
                     const ResolvedBar& resolved, const NodeRotations& rotations) {
  const brq_model::Bar& bar = model.bars[b];
  const brq_model::Material& material = model.materials[resolved.material];
  const brq_model::SectionKind& section = model.sections[resolved.section].kind;

  kin.bar = b;
  kin.node_or = resolved.node_or;
  kin.node_ex = resolved.node_ex;
  kin.length = resolved.frame.length;
  kin.frame = resolved.frame.rotation();
  kin.e = material.e;
  kin.g = material.shear_modulus();
  kin.rho = material.rho.value_or(0.0);
  kin.alpha_temp = material.alpha_temp.value_or(0.0);

  const brq_model::Props mid = brq_model::props_at(section, 0.5);
  kin.sx = mid.sx;
  kin.ix = mid.ix;
  kin.iy = mid.iy;
  kin.iz = mid.iz;
  kin.ipol = mid.ipol.value_or(0.0);
  kin.sy = mid.sy;
  kin.sz = mid.sz;

  k = brq_elements::local_stiffness(section, kin.e, kin.g, kin.length);
  const auto released = released_local_dofs(bar.releases);
  std::optional<Mat12> soil;
  if (has_soil(bar)) soil = soil_stiffness(bar, kin.length);
  if (bed_condensed_with_releases(bar)) {
    // The released end turns on its own, and the bed along the bar turns with it: both are
    // condensed together, and each keeps its share of the condensed matrix.
    Mat12 both = k;
    for (std::size_t i = 0; i < both.size(); ++i) both[i] += (*soil)[i];
    kin.releases = brq_elements::condense_releases(both, released).op;
    k = kin.releases.congruence12(k);
    soil = kin.releases.congruence12(*soil);
  } else if (!released.empty()) {
    auto condensed = brq_elements::condense_releases(k, released);
    k = condensed.k;
    kin.releases = std::move(condensed.op);
  }

  kg = brq_elements::transform_to_global(k, kin.frame);
  if (bar.ecc_or || bar.ecc_ex) {
    kin.ecc = brq_elements::rigid_links(bar.ecc_or, bar.ecc_ex);
    kg = brq_elements::congruence12(kg, brq_elements::exc_transform(bar.ecc_or, bar.ecc_ex));
  }
  // The soil bed acts on the node displacements, not offset (a bedded bar has no offsets).
  if (soil) {
    const Mat12 ks = brq_elements::transform_to_global(*soil, kin.frame);
    for (std::size_t i = 0; i < kg.size(); ++i) kg[i] += ks[i];
  }
  if (rotations.at(kin.node_or) || rotations.at(kin.node_ex))
    kg = apply_nodal_rot(kg, rotations, kin.node_or, kin.node_ex);
}

// Where each bar's local matrix is kept. A bar without releases has the matrix of its section,
// material and length alone (its bed, if any, stays out of it): bars that agree on those, the
// length bit for bit, share one. Every other bar has its own.
struct LocalSlots {
  std::vector<std::size_t> of_bar;
  std::vector<bool> first;  // the first bar of its slot, in bar order
  std::size_t count = 0;
};

struct PlainKey {
  std::size_t section = 0, material = 0;
  std::uint64_t length = 0;
  bool operator==(const PlainKey&) const = default;
};

struct PlainKeyHash {
  std::size_t operator()(const PlainKey& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.length);
    h ^= std::hash<std::size_t>{}(k.section) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::size_t>{}(k.material) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

LocalSlots local_matrix_slots(const brq_model::Model& model, std::span<const ResolvedBar> resolved) {
  LocalSlots slots;
  slots.of_bar.resize(resolved.size());
  slots.first.resize(resolved.size());
  std::unordered_map<PlainKey, std::size_t, PlainKeyHash> plain;
  for (std::size_t b = 0; b < resolved.size(); ++b) {
    std::size_t slot = slots.count;
    if (released_local_dofs(model.bars[b].releases).empty()) {
      const PlainKey key{resolved[b].section, resolved[b].material, std::bit_cast<std::uint64_t>(resolved[b].frame.length)};
      slot = plain.try_emplace(key, slots.count).first->second;
    }
    slots.of_bar[b] = slot;
    slots.first[b] = slot == slots.count;
    if (slots.first[b]) ++slots.count;
  }
  return slots;
}

}  // namespace

bool has_soil(const brq_model::Bar& bar) { return !bar.soil_zones.empty() || bar.soil.has_value(); }

bool bed_condensed_with_releases(const brq_model::Bar& bar) {
  const auto& r = bar.releases;
  return has_soil(bar) && (r.ry_or || r.rz_or || r.ry_ex || r.rz_ex) && !bar.ecc_or && !bar.ecc_ex;
}

Mat12 soil_stiffness(const brq_model::Bar& bar, double length) {
  if (!bar.soil_zones.empty()) return brq_elements::foundation_stiffness_zones(bar.soil_zones, length);
  const auto& s = *bar.soil;
  return brq_elements::foundation_stiffness(s.kfx, s.kfy, s.kfz, s.kmx, length);
}

std::vector<std::size_t> released_local_dofs(const brq_model::EndReleases& releases) {
  return brq_elements::released_dofs(releases);
}

Mat12 apply_nodal_rot(const Mat12& m, const NodeRotations& rotations, std::size_t node_or,
                      std::size_t node_ex) {
  if (!rotations.at(node_or) && !rotations.at(node_ex)) return m;
  return brq_elements::congruence12(m, node_block_transform(rotations, node_or, node_ex));
}

std::vector<ResolvedBar> resolve_bars(const brq_model::Model& model, const brq_model::Index& index) {
  std::vector<ResolvedBar> resolved;
  resolved.reserve(model.bars.size());
  const auto position = [](const auto& map, brq_model::Id id) -> std::optional<std::size_t> {
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& bar : model.bars) {
    ResolvedBar r;
    const auto n1 = position(index.nodes, bar.n1);
    if (!n1) throw AssemblyError::bad_reference(brq_model::fmt("bar {} node {}", bar.id, bar.n1));
    const auto n2 = position(index.nodes, bar.n2);
    if (!n2) throw AssemblyError::bad_reference(brq_model::fmt("bar {} node {}", bar.id, bar.n2));
    const auto section = position(index.sections, bar.section);
    if (!section) throw AssemblyError::bad_reference(brq_model::fmt("bar {} section", bar.id));
    const auto material = position(index.materials, bar.material);
    if (!material) throw AssemblyError::bad_reference(brq_model::fmt("bar {} material", bar.id));
    r.node_or = *n1;
    r.node_ex = *n2;
    r.section = *section;
    r.material = *material;
    try {
      r.frame = brq_elements::bar_frame(model.nodes.at(*n1).pos, model.nodes.at(*n2).pos, bar);
    } catch (const brq_elements::ElemError& e) {
      throw AssemblyError::bad_reference(brq_model::fmt("bar {}: {}", bar.id, e.what()));
    }
    resolved.push_back(r);
  }
  return resolved;
}

std::vector<BarKinematics> bar_kinematics(const brq_model::Model& model, const brq_model::Index& index,
                                          const NodeRotations& rotations) {
  const std::vector<ResolvedBar> resolved = resolve_bars(model, index);
  const LocalSlots slots = local_matrix_slots(model, resolved);
  // Ctrl-C between the steps, each a tenth of a second or more on a million-DOF frame.
  brq_model::check_interrupt();
  std::vector<BarKinematics> out;
  brq_model::resize_on_touched_pages(out, resolved.size());
  brq_model::check_interrupt();
  auto locals = std::make_shared<std::vector<Mat12>>();
  brq_model::resize_on_touched_pages(*locals, slots.count);
  auto globals = std::make_shared<std::vector<Mat12>>();
  brq_model::resize_on_touched_pages(*globals, resolved.size());
  brq_model::parallel_for_ordered(resolved.size(), 2 * kMinBarChunk, [&](std::size_t b) {
    // Once per chunk (each holds at least kMinBarChunk consecutive bars): a bar takes about a
    // microsecond.
    if (b % kMinBarChunk == 0) brq_model::check_interrupt();
    // Every bar computes its local matrix; the first bar of a slot alone stores it.
    Mat12 same;
    fill_kinematics(out[b], slots.first[b] ? (*locals)[slots.of_bar[b]] : same, (*globals)[b], model, b,
                    resolved[b], rotations);
  });
  // The shared pointers on this thread alone: no count is contended.
  std::vector<std::shared_ptr<const brq_model::SectionKind>> sections(model.sections.size());
  for (std::size_t b = 0; b < out.size(); ++b) {
    auto& section = sections[resolved[b].section];
    if (!section) section = std::make_shared<const brq_model::SectionKind>(model.sections[resolved[b].section].kind);
    out[b].section = section;
    out[b].k_local = std::shared_ptr<const Mat12>(locals, &(*locals)[slots.of_bar[b]]);
    out[b].k_global = std::shared_ptr<const Mat12>(globals, &(*globals)[b]);
  }
  return out;
}

void release_global_stiffness(std::span<BarKinematics> bars) {
  for (BarKinematics& b : bars) b.k_global.reset();
}

const Mat12& global_matrix(const BarKinematics& kin) {
  if (!kin.k_global) throw std::logic_error("bar kinematics: the global matrices were released");
  return *kin.k_global;
}

std::vector<double> row_weights(const brq_model::Model& model, std::span<const BarKinematics> bars,
                                const DofMap& dofs) {
  std::vector<double> out(dofs.n_free, 1.0);
  if (bars.empty()) return out;
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::array<double, 3> lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (const BarKinematics& k : bars) {
    for (const std::size_t node : {k.node_or, k.node_ex}) {
      const brq_model::Vec3& x = model.nodes[node].pos;
      const std::array<double, 3> c{x.x, x.y, x.z};
      for (std::size_t i = 0; i < 3; ++i) lo[i] = std::fmin(lo[i], c[i]), hi[i] = std::fmax(hi[i], c[i]);
    }
  }
  // Half sides keep the box finite near the largest double; a weight past it (bars far below the
  // smallest normal length) is held at it.
  double half = 0.0;
  for (std::size_t i = 0; i < 3; ++i) half = std::fmax(half, 0.5 * hi[i] - 0.5 * lo[i]);
  const double moment = std::fmin(0.5 / half, DBL_MAX);
  for (std::size_t p = 0; p < dofs.n_full(); ++p) {
    if (const auto eq = dofs.equation(p); eq && p % dofs.dofs_per_node >= 3) out[*eq] = moment;
  }
  return out;
}

}  // namespace brq_assembly
