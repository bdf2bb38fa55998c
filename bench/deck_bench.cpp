// Timing of the YAML model deck on the generated bridge frame (bridge_frame.hpp) written as a deck
// of about 200k DOF with one self-weight case: reading, lowering and solving, with the peak RSS,
// and the same deck with 10^5 extra sections whose properties are aliases of one anchored block.
//
// Build: make bench (the program lands in build-bench/bench/).
// Usage: deck_bench [target DOF]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "bridge_frame.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_io/deck.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

// Elapsed wall time in seconds on the steady clock, so the timings cannot go backwards if the
// system clock is adjusted.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// getrusage with RUSAGE_SELF gives the process's high-water mark since it started, so the second
// run's figure is the larger of both runs' peaks. The value is read as kilobytes, so dividing by
// 1024 gives megabytes.
double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every number written into the deck text goes through num_repr, so the reader parses the same
// number form the model library writes.
std::string n(double v) { return num_repr(v); }

// Writes a flow mapping that always has sx, ix, iy and iz, and adds sy and sz only when they are
// set.
std::string props_text(const Props& p) {
  std::string out = "{sx: ";
  out.append(n(p.sx)).append(", ix: ").append(n(p.ix)).append(", iy: ").append(n(p.iy)).append(", iz: ").append(n(p.iz));
  if (p.sy) out += ", sy: " + n(*p.sy);
  if (p.sz) out += ", sz: " + n(*p.sz);
  return out + "}";
}

std::string vec_text(const Vec3& v) {
  std::string out = "[";
  out.append(n(v.x)).append(", ").append(n(v.y)).append(", ").append(n(v.z)).append("]");
  return out;
}

// The bench's model as deck text; the generator uses only the records written here.
std::string deck_text(const Model& model, int aliased_sections) {
  std::string out = "option: spatiale\nmaterials:\n";
  for (const Material& m : model.materials)
    out += "  - {id: " + std::to_string(m.id) + ", E: " + n(m.e) + ", nu: " + n(m.nu) +
           (m.rho ? ", rho: " + n(*m.rho) : "") + "}\n";
  out += "sections:\n";
  for (const Section& s : model.sections) {
    out += "  - {id: " + std::to_string(s.id);
    // Exactly one of these three branches matches the section's variant. A kind that matches none
    // of them is written with its id alone. The axis of a var_lin section is written as a single
    // character.
    if (const auto* c = std::get_if<SectionConstant>(&s.kind)) out += ", kind: constant, props: " + props_text(c->props);
    if (const auto* l = std::get_if<SectionVarLin>(&s.kind))
      out += ", kind: var_lin, props_or: " + props_text(l->or_) + ", props_ex: " + props_text(l->ex) + ", axis: " +
             std::string(1, l->axis);
    if (const auto* p = std::get_if<SectionVarPara>(&s.kind))
      out += ", kind: var_para, props_or: " + props_text(p->or_) + ", props_mi: " + props_text(p->mi) +
             ", props_ex: " + props_text(p->ex);
    out += "}\n";
  }
  // One constant section with id 1000000 holds the anchored block &p, and each extra section
  // refers to it with *p. For example, 100000 aliases get ids 1000001 to 1100000, and all of them
  // resolve to that one block when the deck is read.
  if (aliased_sections > 0) {
    out += "  - {id: 1000000, kind: constant, props: &p {sx: 1, ix: 1, iy: 1, iz: 1, sy: 0.8, sz: 0.8}}\n";
    for (int k = 1; k <= aliased_sections; ++k) out += "  - {id: " + std::to_string(1000000 + k) + ", kind: constant, props: *p}\n";
  }
  out += "nodes:\n";
  for (const Node& nd : model.nodes)
    out += "  - {id: " + std::to_string(nd.id) + ", x: " + n(nd.pos.x) + ", y: " + n(nd.pos.y) + ", z: " + n(nd.pos.z) + "}\n";
  out += "bars:\n";
  for (const Bar& b : model.bars) {
    out += "  - {id: " + std::to_string(b.id) + ", n1: " + std::to_string(b.n1) + ", n2: " + std::to_string(b.n2) +
           ", section: " + std::to_string(b.section) + ", material: " + std::to_string(b.material) +
           ", beta: " + n(b.beta);
    // Only the releases that are set are listed, in the fixed order ry_or, rz_or, ry_ex, rz_ex. A
    // bar with no releases gets no releases key at all.
    const bool flags[] = {b.releases.ry_or, b.releases.rz_or, b.releases.ry_ex, b.releases.rz_ex};
    const char* words[] = {"ry_or", "rz_or", "ry_ex", "rz_ex"};
    std::string rel;
    for (int k = 0; k < 4; ++k)
      if (flags[k]) rel += std::string(rel.empty() ? "" : ", ") + words[k];
    if (!rel.empty()) out += ", releases: [" + rel + "]";
    if (b.ecc_or) out += ", ecc_or: " + vec_text(*b.ecc_or);
    if (b.ecc_ex) out += ", ecc_ex: " + vec_text(*b.ecc_ex);
    out += "}\n";
  }
  out += "supports:\n";
  for (const Support& s : model.supports) {
    std::string fixed;
    // The blocked DOFs are named from kDofWords in index order. A support with nothing blocked is
    // written as fixed: [].
    for (std::size_t d = 0; d < 6; ++d)
      if (s.blocked[d]) fixed += std::string(fixed.empty() ? "" : ", ") + std::string(kDofWords[d]);
    out += "  - {node: " + std::to_string(s.node) + ", fixed: [" + fixed + "]";
    if (const auto* diag = std::get_if<SupportElasticDiag>(&s.kind)) {
      out += ", elastic_diag: [";
      // All six spring stiffnesses are written, and a component that is absent is written as 0.
      for (std::size_t d = 0; d < 6; ++d) out += (d ? ", " : "") + n(diag->stiffness[d].value_or(0.0));
      out += "]";
    }
    out += "}\n";
  }
  // The deck has a single load case: self-weight with gz = -9.81.
  out += "load_cases:\n  - id: 1\n    loads:\n      - {type: self_weight, gz: -9.81}\n";
  return out;
}

// The deck text is built before the first clock starts, so the time to write it is left out of the
// read, lower and solve timings.
void run(const Model& generated, int aliased_sections) {
  const std::string text = deck_text(generated, aliased_sections);
  auto start = Clock::now();
  brq_io::ModelDto dto = brq_io::read_deck_yaml(text);
  const double t_read = seconds_since(start);
  start = Clock::now();
  // lower() is called on an rvalue, so dto must not be used after this line.
  Model model = std::move(dto).lower();
  const double t_lower = seconds_since(start);
  start = Clock::now();
  const auto results = brq_analysis::solve_static(model);
  const double t_solve = seconds_since(start);
  std::printf("%zu nodes, %zu bars, %zu sections (%d aliased), %.1f MB of text\n", model.nodes.size(),
              model.bars.size(), model.sections.size(), aliased_sections, static_cast<double>(text.size()) / 1e6);
  // The ratio divides by t_solve. The peak RSS printed here covers everything the process has done
  // so far, not only this run.
  std::printf("  read %.3f s, lower %.3f s, solve %.3f s; (read + lower) / solve = %.3f; peak RSS %.0f MB; %zu case\n",
              t_read, t_lower, t_solve, (t_read + t_lower) / t_solve, peak_rss_mb(), results.cases.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double target = argc > 1 ? std::atof(argv[1]) : 2.0e5;
  brq_bench::BridgeShape base;
  // Both runs use the same generated model; the second one differs only by the 100000 aliased
  // sections added to its text.
  const Model generated = brq_bench::generate_bridge(brq_bench::shape_for(target, base));
  std::printf("bridge frame, %.0f DOF\n", brq_bench::dof_count(brq_bench::shape_for(target, base)));
  run(generated, 0);
  run(generated, 100000);
  return 0;
}
