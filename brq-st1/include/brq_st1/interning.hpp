// Sharing of equal sections and materials: the first record whose values equal the wanted ones,
// found through a hash map over exact values (0.0 equals -0.0, NaN equals nothing).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_st1::builder {

// Hash of a value under exact comparison: both zeros hash alike.
inline std::size_t hash_mix(std::size_t seed, double v) {
  const std::uint64_t bits = v == 0.0 ? 0 : std::bit_cast<std::uint64_t>(v);
  return (seed ^ bits) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
}
inline std::size_t hash_mix(std::size_t seed, const brq_model::OptF& v) {
  return v ? hash_mix(seed * 31 + 1, *v) : seed * 31;
}

// The properties of a constant section; names are not compared.
struct PropsKey {
  brq_model::Props props;
  static std::optional<PropsKey> of(const brq_model::Section& s) {
    if (const auto* c = std::get_if<brq_model::SectionConstant>(&s.kind)) return PropsKey{c->props};
    return std::nullopt;
  }
  std::size_t hash() const {
    const auto& p = props;
    std::size_t h = 0;
    for (const double v : {p.sx, p.ix, p.iy, p.iz}) h = hash_mix(h, v);
    for (const auto* v : {&p.sy, &p.sz, &p.ipol, &p.vy, &p.wy, &p.vz, &p.wz, &p.exty, &p.extz}) h = hash_mix(h, *v);
    return h;
  }
  friend bool operator==(const PropsKey&, const PropsKey&) = default;
};

// The elastic constants of a material; names are not compared.
struct MaterialKey {
  double e = 0.0, nu = 0.0, g_dyn = 0.0;
  brq_model::OptF rho, alpha_temp;
  static std::optional<MaterialKey> of(const brq_model::Material& m) {
    return MaterialKey{m.e, m.nu, m.g_dyn, m.rho, m.alpha_temp};
  }
  std::size_t hash() const {
    return hash_mix(hash_mix(hash_mix(hash_mix(hash_mix(0, e), nu), g_dyn), rho), alpha_temp);
  }
  friend bool operator==(const MaterialKey&, const MaterialKey&) = default;
};

// Key -> position of the first record with that key, over a list that only grows at its end;
// records appended behind its back are indexed on the next lookup.
template <typename Record, typename Key>
class FirstEqual {
 public:
  std::optional<std::size_t> find(const std::vector<Record>& records, const Key& key) {
    if (records.size() < seen_) {
      first_.clear();
      seen_ = 0;
    }
    for (; seen_ < records.size(); ++seen_)
      if (auto k = Key::of(records[seen_])) first_.try_emplace(std::move(*k), seen_);
    const auto it = first_.find(key);
    if (it == first_.end()) return std::nullopt;
    return it->second;
  }
  // Records were removed or reordered: index them again on the next lookup.
  void forget() {
    first_.clear();
    seen_ = 0;
  }

 private:
  struct Hash {
    std::size_t operator()(const Key& k) const { return k.hash(); }
  };
  std::unordered_map<Key, std::size_t, Hash> first_;
  std::size_t seen_ = 0;
};

}  // namespace brq_st1::builder
