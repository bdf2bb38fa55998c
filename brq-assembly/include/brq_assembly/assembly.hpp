// Everything of the numbering and assembly in one include.
#pragma once

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"
