// The UELM span record filled from the Python arguments, with no test of its own: the driver
// checks the layout.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "brq_analysis/form_finding/uelm.hpp"

namespace brasquel {

inline brq_analysis::form_finding::UelmSpan uelm_span(double x_left, double z_left, double x_right, double z_right,
                                                      std::vector<double> hanger_x, std::vector<double> hanger_load,
                                                      std::uint64_t sag_node, double sag, double ea, double w) {
  brq_analysis::form_finding::UelmSpan span;
  span.hanger_x = std::move(hanger_x);
  span.hanger_load = std::move(hanger_load);
  span.x_left = x_left;
  span.z_left = z_left;
  span.x_right = x_right;
  span.z_right = z_right;
  span.sag_node = sag_node;
  span.sag = sag;
  span.ea = ea;
  span.w = w;
  return span;
}

}  // namespace brasquel
