// UELM stage 1: the funicular profile of the hanger loads and its segment lengths.
#include <cmath>

#include "brq_analysis/form_finding/uelm.hpp"

namespace brq_analysis::form_finding {
namespace {

using E = FormFindingError;

[[noreturn]] void layout(const char* text) { throw E(E::UelmLayout{text}); }

void check_span(const UelmSpan& s, const std::optional<UelmCorrection>& correction) {
  const std::size_t n = s.hanger_x.size();
  const auto inside = [&](double x) { return x > s.x_left && x < s.x_right; };
  if (n == 0) layout("no hanger points");
  if (s.hanger_load.size() != n) layout("hanger_load length != hanger_x length");
  const double length = s.x_right - s.x_left;
  if (!(std::isfinite(length) && length > 0.0)) layout("x_right must exceed x_left");
  if (!inside(s.hanger_x[0])) layout("hanger abscissa outside the open span");
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(s.hanger_load[i])) layout("non-finite hanger load");
    if (i + 1 < n) {
      if (!inside(s.hanger_x[i + 1])) layout("hanger abscissa outside the open span");
      if (!(s.hanger_x[i + 1] > s.hanger_x[i])) layout("hanger abscissae must be strictly increasing");
    }
  }
  if (s.sag_node >= n) layout("sag_node out of range");
  if (!(std::isfinite(s.sag) && s.sag > 0.0)) layout("sag must be finite and > 0");
  if (!(std::isfinite(s.w) && s.w >= 0.0)) layout("w must be finite and >= 0");
  const double sag = correction ? correction->virtual_sag : s.sag;
  if (!(std::isfinite(sag) && sag > 0.0)) layout("virtual sag became non-positive (outer fixed point diverged)");
  if (!correction) return;
  if (correction->dz.size() != n) layout("virtual profile correction length mismatch");
  // The sag point must stay between its neighbours, or the profile folds back on itself.
  const std::size_t k = s.sag_node;
  const double lo = k == 0 ? s.x_left : s.hanger_x[k - 1];
  const double hi = k + 1 == n ? s.x_right : s.hanger_x[k + 1];
  if (!(correction->virtual_x > lo && correction->virtual_x < hi))
    layout("virtual sag abscissa left its interval (outer fixed point diverged)");
}

// The simply supported beam of the span under the hanger loads and the cable weight.
struct SpanBeam {
  const UelmSpan& span;
  const std::vector<double>& x;
  double length = 0.0;
  double left_reaction = 0.0;

  SpanBeam(const UelmSpan& s, const std::vector<double>& abscissae)
      : span(s), x(abscissae), length(s.x_right - s.x_left) {
    left_reaction = s.w * length / 2.0;
    for (std::size_t i = 0; i < x.size(); ++i) left_reaction += s.hanger_load[i] * (s.x_right - x[i]) / length;
  }
  // Bending moment at distance d from the left anchor.
  double moment(double d) const {
    double m = d * left_reaction - span.w * d * d / 2.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double a = x[i] - span.x_left;
      if (d > a) m -= (d - a) * span.hanger_load[i];
    }
    return m;
  }
};

}  // namespace

UelmStage1Result stage1_with(const UelmSpan& span, const std::optional<UelmCorrection>& correction,
                             const brq_cable::CatenaryOptions& kernel) {
  check_span(span, correction);
  const std::size_t n = span.hanger_x.size();
  std::vector<double> x = span.hanger_x;
  if (correction) x[span.sag_node] = correction->virtual_x;
  const SpanBeam beam(span, x);
  const double m_sag = beam.moment(x[span.sag_node] - span.x_left);
  if (!(std::isfinite(m_sag) && m_sag > 0.0))
    layout("simple-beam moment at the sag node must be > 0 (downward net load)");
  UelmStage1Result out;
  out.h = m_sag / (correction ? correction->virtual_sag : span.sag);
  const double slope = (span.z_right - span.z_left) / beam.length;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = x[i] - span.x_left;
    out.node_z.push_back((correction ? correction->dz[i] : 0.0) + span.z_left + s * slope - beam.moment(s) / out.h);
  }
  for (std::size_t j = 0; j <= n; ++j) {
    const double xa = j == 0 ? span.x_left : x[j - 1], za = j == 0 ? span.z_left : out.node_z[j - 1];
    const double xb = j == n ? span.x_right : x[j], zb = j == n ? span.z_right : out.node_z[j];
    try {
      out.segment_l0.push_back(
          brq_cable::kernel::solve_catenary_l0(kernel, xb - xa, zb - za, out.h, span.ea, span.w).l0);
    } catch (const brq_cable::CableError& e) {
      throw E(E::UelmStage1{j, e});
    }
  }
  return out;
}

}  // namespace brq_analysis::form_finding
