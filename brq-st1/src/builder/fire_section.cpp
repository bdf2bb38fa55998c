// SECTION blocks: the cross-section of a member for the fire analysis (a slab strip or a polygon),
// also put into the model as a constant section of the same geometry.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Name used to open, keep and place the block; the fire part of the same block goes under
// kFireSectionPart.
constexpr std::string_view kSection = "section";

}  // namespace

// The area is |t|·|b|, so a negative side gives the same result. The b² term goes to the second
// field and the t² term to the third. For example, t = 0.2 and b = 1 give a = 0.2, then 1·0.2/12 ≈
// 0.0167 and 0.04·0.2/12 ≈ 0.00067.
SectionGeometry slab_geometry(double t, double b) {
  const double a = std::abs(t) * std::abs(b);
  return {a, b * b * a / 12.0, t * t * a / 12.0};
}

// Shoelace sums over the closed outline, with the last point joined back to the first. Fewer than
// three points give the value-initialised geometry.
SectionGeometry polygon_geometry(const std::vector<std::pair<double, double>>& p) {
  if (p.size() < 3) return {};
  double s2 = 0.0, sy = 0.0, sz = 0.0, syy = 0.0, szz = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto [y0, z0] = p[i];
    const auto [y1, z1] = p[(i + 1) % p.size()];
    // Cross product of the two vertices, which is twice the signed area of the triangle they make
    // with the origin.
    const double c = y0 * z1 - y1 * z0;
    s2 += c;
    sy += (y0 + y1) * c;
    sz += (z0 + z1) * c;
    // Second-moment sums about the origin's axes, each weighted by the same cross product.
    syy += (y0 * y0 + y0 * y1 + y1 * y1) * c;
    szz += (z0 * z0 + z0 * z1 + z1 * z1) * c;
  }
  const double s = s2 / 2.0;
  // A collinear or zero-area outline returns the empty geometry before the centroid would divide
  // by zero.
  if (std::abs(s) < 1e-15) return {};
  const double yc = sy / (6.0 * s), zc = sz / (6.0 * s);
  // The parallel-axis step moves each moment from the origin to the centroid, and the absolute
  // values make a clockwise outline give the same results. For the unit square
  // (0,0),(1,0),(1,1),(0,1): s = 1, yc = zc = 0.5, szz = 4, so 4/12 − 0.25 = 1/12.
  return {std::abs(s), std::abs(szz / 12.0 - zc * zc * s), std::abs(syy / 12.0 - yc * yc * s), yc, zc};
}

// Both blocks open together, and the accumulator waits in open_section until the block's FIN
// reaches finish_section.
void Builder::cmd_section_open(toks::Toks args) {
  auto [number, name] = named_opener(args);
  open_block(kSection);
  open_block(kFireSectionPart);
  SectionAccum block;
  block.number = block_number(kSection, "SECTION", number);
  block.name = std::move(name);
  open_section = std::move(block);
}

void Builder::process_section_line(toks::Toks line) {
  if (line.get(0) && line[0].is_word("fin")) {
    finish_section();
    return;
  }
  // Relies on cmd_section_open having filled open_section before any line of the block.
  auto& block = *open_section;
  const auto owner = brq_model::fmt("SECTION {}", block.number);
  // Tokens are read left to right; each branch moves i past what it used.
  for (std::size_t i = 0; i < line.size();) {
    const auto& t = line[i];
    // A PERIMETRE point row is y <expr> z <expr> [exposition <expr>], and any point row makes the
    // block a polygon.
    if (t.is_word("y")) {
      const auto y = take_expr(line, i + 1);
      if (!(line.get(y.end) && line[y.end].is_word("z")))
        throw BuildError::malformed("section", "PERIMETRE point row needs 'z <expr>' after 'y <expr>'");
      const auto z = take_expr(line, y.end + 1);
      i = z.end;
      // A point without EXPOSITION keeps exposure 0, so point_exposures stays parallel to points.
      std::int64_t exposure = 0;
      if (line.get(i) && line[i].is_word("exposition")) {
        const auto e = take_expr(line, i + 1);
        exposure = block_reference(kFireSectionPart, owner, "EXPOSITION", e);
        i = e.end;
      }
      block.polygon = true;
      block.points.emplace_back(y.value, z.value);
      block.point_exposures.push_back(exposure);
      continue;
    }
    // The later of PERIMETRE or DALLE on the block decides the shape.
    if (t.is_word("perimetre") || t.is_word("dalle")) {
      block.polygon = t.is_word("perimetre");
      ++i;
      continue;
    }
    const bool valued = t.is_word("epaisseur") || t.is_word("largeur") || t.is_word("sup") || t.is_word("inf") ||
                        t.is_word("maille") || t.is_word("materiau");
    // Words that take no value here are passed over one token at a time.
    if (!valued) {
      ++i;
      continue;
    }
    const auto value = take_expr(line, i + 1);
    const double v = value.value;
    // The slab's sides make the model's section too; the mesh and the numbers only the fire part.
    if (t.is_word("epaisseur") || t.is_word("largeur"))
      require_value(kSection, owner, upper_ascii(t.text()), v, v > 0.0, "greater than 0 (a side of the slab)");
    if (t.is_word("epaisseur")) block.thickness = v;
    else if (t.is_word("largeur")) block.width = v;
    else if (t.is_word("sup")) block.top_exposure = block_reference(kFireSectionPart, owner, "EXPOSITION", value);
    else if (t.is_word("inf")) block.bottom_exposure = block_reference(kFireSectionPart, owner, "EXPOSITION", value);
    else if (t.is_word("materiau")) block.material = block_reference(kFireSectionPart, owner, "MATERIAU", value);
    else {
      // The mesh is stored before its check, so it is kept as given.
      block.mesh = v;
      require_value(kFireSectionPart, owner, "MAILLE", v, v > 0.0, "greater than 0 (the size of the fire mesh)");
    }
    i = value.end;
  }
}

// Runs on the block's FIN; it builds the model section and, where the fire part is kept, the
// fire-section definition.
void Builder::finish_section() {
  // A FIN with no open section does nothing.
  if (!open_section) return;
  auto block = std::move(*open_section);
  // open_section is cleared before the checks below, so a throw cannot leave a half-built block
  // open.
  open_section.reset();
  // A slab's fire mesh has a row of cells per MAILLE of its thickness.
  if (!block.polygon && block.mesh > 0.0) {
    // A missing EPAISSEUR counts as 1. For example, thickness 0.3 with mesh 0.01 gives 30 rows.
    const double rows = block.thickness.value_or(1.0) / block.mesh;
    require_value(kFireSectionPart, brq_model::fmt("SECTION {}", block.number), "EPAISSEUR / MAILLE", rows,
                  rows <= kMostMeshRows, brq_model::fmt("at most {} (the rows of the fire mesh)", kMostMeshRows));
  }
  const double thickness = block.thickness.value_or(1.0);
  const auto g = block.polygon ? polygon_geometry(block.points) : slab_geometry(thickness, block.width);
  if (!std::isfinite(g.a) || !std::isfinite(g.iyy) || !std::isfinite(g.izz) || !std::isfinite(g.iyy + g.izz))
    leave_out(kSection, brq_model::fmt("SECTION {}: the area or an inertia of its outline passes the largest double "
                                       "(or is 0/0)",
                                       block.number));
  // keep_block is called for both blocks before the early return.
  const auto opened = keep_block(kSection);
  const bool fire_kept = keep_block(kFireSectionPart).has_value();
  if (!opened) return;
  brq_model::Props props;
  props.sx = g.a;
  // The torsion constant is taken as the polar moment, iyy + izz.
  props.ix = g.iyy + g.izz;
  props.iy = g.iyy;
  props.iz = g.izz;
  // completed fills in the rest of the properties from the analysis option.
  props = completed(props, model.model.option);

  const auto n = block.number;
  // The note is raised only when the removed section was not itself made by an earlier SECTION
  // with that number.
  if (remove_numbered(model.model.sections, n) && !block_defined(kSection, n))
    note_taken_over(&brq_model::Bar::section, n,
                    "SECTION {} replaces the section CARA made with that number; {} bar(s) now take the fire section "
                    "(first: bar {})");
  model.model.sections.push_back({n, block.name, brq_model::SectionConstant{props}});
  model.replaced_section(n);
  // Without the fire part, only the number is placed in fire_sections.
  if (!fire_kept) return place_number(kSection, *opened, fire_sections, n);

  // The armature starts empty; apply_armature_links fills it after all blocks are read.
  FireSectionDef def{n, std::move(block.name), std::nullopt, block.mesh, block.material, SlabShape{}};
  if (block.polygon)
    def.shape = PolygonShape{std::move(block.points), std::move(block.point_exposures)};
  else
    def.shape = SlabShape{thickness, block.width, block.top_exposure.value_or(0), block.bottom_exposure.value_or(0)};
  place_block(kSection, *opened, fire_sections, std::move(def));
}

// Links whose section has no fire section are passed over, and when numbers repeat only the first
// fire section with that number gets the armature.
void Builder::apply_armature_links() {
  for (const auto& [section, armature] : section_armature_links) {
    const auto it = std::find_if(fire_sections.begin(), fire_sections.end(),
                                 [n = section](const FireSectionDef& f) { return f.number == n; });
    if (it != fire_sections.end()) it->armature = armature;
  }
}

}  // namespace brq_st1::builder
