// The analysis items of a strict RESU block (MODE, SPECTRE, FLAMBEMENT) as tables of the last
// modal, response-spectrum and buckling runs.
#pragma once

#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_output/ir.hpp"
#include "brq_output/render.hpp"

namespace brq_output::dynamic {

// One table per analysis item whose result is present, in item order; a missing result adds
// nothing. Each selector resolves against the mode numbers 1..n of its result.
std::vector<render::Table> eval_resu_dynamic(const ir::ResuBlock& block,
                                             const brq_analysis::dynamics::ModalResult* modal,
                                             const brq_analysis::dynamics::SpectralResponse* spectral,
                                             const std::vector<double>* buckling);

}  // namespace brq_output::dynamic
