/*
 * Keeps a private copy of the model in which each heated bar points to its own appended section
 * and material and owns one appended imposed-strain load. The constructor appends these and
 * records their positions in `slots` in setup order. write then overwrites bar k's entries every
 * iteration, so both must receive the setups in the same order.
 */
#include "newton/working_model.hpp"

#include <algorithm>

#include "brq_model/next_id.hpp"

namespace brq_fire::newton {

namespace {

// The ids after the largest in use (from 1 for none), never past the largest int64.
template <typename Record>
brq_model::NextId next_id(const std::vector<Record>& records) {
  // An empty list starts at NextId's default.
  if (records.empty()) return brq_model::NextId();
  brq_model::Id top = 0;
  for (const Record& r : records) top = std::max(top, r.id);
  return brq_model::NextId::after(top);
}

brq_model::Vec3 shifted(const std::optional<brq_model::Vec3>& cold, const brq_model::Vec3& shift) {
  const brq_model::Vec3 base = cold.value_or(brq_model::Vec3{});
  return {base.x + shift.x, base.y + shift.y, base.z + shift.z};
}

}  // namespace

WorkingModel::WorkingModel(const brq_model::Model& input, std::span<const BarSetup> setups) : model(input) {
  brq_model::NextId next_section = next_id(model.sections);
  brq_model::NextId next_material = next_id(model.materials);
  brq_model::LoadCase& lc = model.load_cases.front();
  slots.reserve(setups.size());
  for (const BarSetup& s : setups) {
    const brq_model::Id section_id = next_section.take("section");
    const brq_model::Id material_id = next_material.take("material");
    model.sections.push_back({section_id, std::nullopt, brq_model::SectionConstant{s.cold}});
    // Only e, nu, rho and g_dyn are copied from the cold material; other fields keep their
    // defaults, and e is replaced by e_ref on every write.
    brq_model::Material m;
    m.id = material_id;
    m.e = s.cold_material.e;
    m.nu = s.cold_material.nu;
    m.rho = s.cold_material.rho;
    m.g_dyn = s.cold_material.g_dyn;
    model.materials.push_back(m);
    brq_model::Bar& bar = model.bars[s.position];
    bar.section = section_id;
    bar.material = material_id;
    lc.loads.emplace_back(brq_model::load::ImposedStrain{s.bar, 0.0, 0.0, 0.0, 0.0});
    slots.push_back({model.sections.size() - 1, model.materials.size() - 1, lc.loads.size() - 1});
  }
}

void WorkingModel::write(std::size_t k, const BarSetup& setup, const HotSection& hot) {
  const WorkingSlots& slot = slots[k];
  // Scaling by E_cold/e_ref keeps the products of these props with the frame modulus at their cold
  // values. With E_cold = 30000 and e_ref = 15000, f = 2, so e_ref·ix equals the cold E·ix.
  const double f = setup.cold_material.e / hot.e_ref;
  brq_model::Props p = setup.cold;
  p.iy = hot.iy;
  p.iz = hot.iz;
  p.ix = f * setup.cold.ix;
  if (p.sy) *p.sy *= f;
  if (p.sz) *p.sz *= f;
  model.sections[slot.section].kind = brq_model::SectionConstant{p};
  model.materials[slot.material].e = hot.e_ref;

  const auto& s = hot.s;
  auto& strain = std::get<brq_model::load::ImposedStrain>(model.load_cases.front().loads[slot.load]);
  // Axial strain is n_th/ES. The two curvatures invert the 2×2 bending rigidity through det, and
  // no twist is imposed.
  strain.eps_x = hot.n_th / s.es;
  strain.kappa_x = 0.0;
  strain.kappa_y = (s.ei_yz * hot.m_th_z - s.ei_zz * hot.m_th_y) / hot.det;
  strain.kappa_z = (s.ei_yz * hot.m_th_y - s.ei_yy * hot.m_th_z) / hot.det;

  // The frame's axis through the hot centroid: the centroid's offset in global components.
  const brq_model::Vec3 shift{s.yc * setup.axis_y[0] + s.zc * setup.axis_z[0],
                              s.yc * setup.axis_y[1] + s.zc * setup.axis_z[1],
                              s.yc * setup.axis_y[2] + s.zc * setup.axis_z[2]};
  brq_model::Bar& bar = model.bars[setup.position];
  const bool moved = shift.x != 0.0 || shift.y != 0.0 || shift.z != 0.0;
  // Offsets are written when the centroid has moved or the cold bar had one; otherwise they stay
  // empty and no rigid offset is added. For example, yc = 0.02, zc = 0 and axis_y = (0, 1, 0) give
  // shift (0, 0.02, 0), which is added at each end.
  bar.ecc_or = moved || setup.ecc_or ? std::optional(shifted(setup.ecc_or, shift)) : std::nullopt;
  bar.ecc_ex = moved || setup.ecc_ex ? std::optional(shifted(setup.ecc_ex, shift)) : std::nullopt;
}

}  // namespace brq_fire::newton
