// The validated model, the bar stations and the mean response shared by the dynamic wind analyses.
#include "wind/wind_structure.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/wind/mean_wind_loadcase.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::wind::detail {

NumberedModel number_wind_model(const brq_model::Model& model) {
  NumberedModel out;
  try {
    out.index = brq_model::validate(model);
    out.dofs = brq_assembly::DofMap::build(model, out.index);
    out.rotations = brq_assembly::node_rotations(model, out.index);
  } catch (const brq_model::ModelError& e) {
    throw WindError::detail(WindErrorKind::ModelValidation, e.what());
  } catch (const brq_assembly::AssemblyError& e) {
    throw WindError::detail(WindErrorKind::ModelValidation, e.what());
  }
  if (out.dofs.dofs_per_node < 6) throw WindError::needs_six_dof(out.dofs.dofs_per_node);
  out.n_full = out.dofs.n_full();
  return out;
}

std::vector<BarStation> bar_stations(const brq_model::Model& model, const brq_model::Index& index,
                                     const WindField& field, const Vec3& d) {
  std::vector<BarStation> out;
  for (const brq_model::Bar& bar : model.bars) {
    const AeroSection* section = WindField::aero_for(field, bar.id);
    if (section == nullptr) continue;
    const auto n1 = index.nodes.find(bar.n1);
    if (n1 == index.nodes.end()) throw WindError::missing_node(bar.id, bar.n1);
    const auto n2 = index.nodes.find(bar.n2);
    if (n2 == index.nodes.end()) throw WindError::missing_node(bar.id, bar.n2);
    const brq_model::Vec3& a = model.nodes[n1->second].pos;
    const brq_model::Vec3& b = model.nodes[n2->second].pos;
    brq_elements::BarFrame local;
    try {
      local = brq_elements::bar_frame(a, b, bar);
    } catch (const brq_elements::ElemError&) {
      throw WindError::zero_length_bar(bar.id);
    }
    const std::optional<WindFrame> frame = wind_frame(local.x, local.y, local.z, d);
    if (!frame) continue;
    out.push_back(BarStation{bar.id, n1->second, n2->second, local.length,
                             Vec3{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)}, *frame, section});
  }
  return out;
}

StationMotion mean_station_motion(std::span<const double> full, const BarStation& bar) {
  Vec3 translation{}, rotation{};
  for (const std::size_t p : {bar.p1, bar.p2})
    for (std::size_t i = 0; i < 6; ++i) (i < 3 ? translation[i] : rotation[i - 3]) += 0.5 * full[6 * p + i];
  const auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  return {dot(translation, bar.frame.drag_dir), dot(translation, bar.frame.lift_dir), dot(rotation, bar.frame.axis)};
}

double dof_frame_component(std::span<const double> full, std::size_t r, const NumberedModel& numbered) {
  const std::size_t p = r / 6, c = r % 6;
  const std::optional<brq_assembly::Mat6>& turn = p < numbered.rotations.size() ? numbered.rotations[p] : std::nullopt;
  if (!turn) return full[r];
  if (!numbered.dofs.is_free(r)) return 0.0;
  double v = 0.0;  // (R6ᵀ·g)_c
  for (std::size_t j = 0; j < 6; ++j) v += (*turn)[6 * j + c] * full[6 * p + j];
  return v;
}

BuffetingStation buffeting_station(const BarStation& bar, const TurbulenceField& turbulence, const WindField& field) {
  BuffetingStation station;
  station.point = TurbulenceField::wind_point(turbulence, field.profile, bar.midpoint);
  station.coeffs = AeroSection::coeffs_at(*bar.section, bar.frame.alpha);
  station.b_ref = bar.section->b_ref;
  station.rho = field.rho;
  BuffetingStation::validate(station);
  return station;
}

Vec3 unit_direction(const WindField& field) {
  const std::optional<Vec3> d = WindField::direction_unit(field);
  if (d) return *d;
  const Vec3& v = field.direction;
  throw WindError::degenerate_direction(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

Vec3 wind_frame_position(const Vec3& pos, const Vec3& d) {
  // ẑ × d̂ = (−d_y, d_x, 0)
  const double norm = std::hypot(d[0], d[1]);
  if (norm < 1e-9) return pos;
  const Vec3 y{-d[1] / norm, d[0] / norm, 0.0};
  const Vec3 z{d[1] * y[2] - d[2] * y[1], d[2] * y[0] - d[0] * y[2], d[0] * y[1] - d[1] * y[0]};
  const auto dot = [&](const Vec3& e) { return pos[0] * e[0] + pos[1] * e[1] + pos[2] * e[2]; };
  return {dot(d), dot(y), dot(z)};
}

std::map<std::int64_t, std::size_t> node_map(const brq_model::Index& index) {
  return {index.nodes.begin(), index.nodes.end()};
}

std::vector<double> mean_wind_response(const brq_model::Model& model, const WindField& field,
                                       const NumberedModel& numbered) {
  const std::size_t n_full = numbered.n_full;
  brq_model::Model copy = model;
  copy.load_cases.assign(1, mean_wind_loadcase(model, field));
  StaticResults solved;
  try {
    solved = solve_static(copy);
  } catch (const AnalysisError& e) {
    throw WindError::detail(WindErrorKind::MeanStaticSolve, e.what());
  }
  std::vector<double> mean(n_full, 0.0);
  if (!solved.cases.empty()) {
    const std::vector<double>& u = solved.cases.front().u_full;
    for (std::size_t i = 0; i < n_full && i < u.size(); ++i) mean[i] = u[i];
  }
  // The static result is in global axes: turn it into each turned support frame (Rᵀ).
  for (std::size_t p = 0; p < numbered.rotations.size() && 6 * p + 6 <= n_full; ++p) {
    const std::optional<brq_assembly::Mat6>& r = numbered.rotations[p];
    if (!r) continue;
    double local[6] = {};
    for (std::size_t i = 0; i < 6; ++i)
      for (std::size_t j = 0; j < 6; ++j) local[i] += (*r)[j * 6 + i] * mean[6 * p + j];
    std::copy(local, local + 6, mean.begin() + static_cast<std::ptrdiff_t>(6 * p));
  }
  return mean;
}

}  // namespace brq_analysis::wind::detail
