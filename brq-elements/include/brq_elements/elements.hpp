// Everything of the beam element in one include.
#pragma once

#include "brq_elements/foundation.hpp"
#include "brq_elements/frame.hpp"
#include "brq_elements/geometric.hpp"
#include "brq_elements/lateral_torsional.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_elements/releases.hpp"
#include "brq_elements/stiffness.hpp"
