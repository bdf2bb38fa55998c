// Road vehicles and convoys, and the Fascicule 61 and special-vehicle catalogue with its
// coefficients: the patterns every placement on an influence line or surface takes.
#pragma once

#include <cstdint>
#include <string>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/convoy.hpp"
#include "brq_analysis/traffic/special_vehicle.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& vehicle_class();  // holds a brq_analysis::traffic::Vehicle
ClassDef& convoy_class();   // holds a brq_analysis::traffic::Convoy

// The library vehicle a name selects: ASCII-uppercased, '.', '_' and blanks removed, VS48,
// GRUE48 and VS48GRUE meaning VS_48_GRUE. TextError (ValueError) "unknown LM3 special vehicle
// '{}'; …" quoting the folded name.
brq_analysis::traffic::SpecialVehicle special_vehicle_named(const std::string& name);

// The engine's bridge class of a Python class number; TextError "bridge class must be 1, 2 or 3
// (got {})" for any other.
brq_analysis::traffic::BridgeClass bridge_class_of(std::uint8_t number);

PyMethodDef* bc_truck_function();
PyMethodDef* bc_convoy_function();
PyMethodDef* bc_truck_wheels_function();
PyMethodDef* br_wheel_function();
PyMethodDef* bt_tandem_function();
PyMethodDef* bt_tandem_wheels_function();
PyMethodDef* mc80_function();
PyMethodDef* mc120_function();
PyMethodDef* me80_function();
PyMethodDef* me120_function();
PyMethodDef* convoi_d_function();
PyMethodDef* convoi_e_function();
PyMethodDef* convoi_type_function();
PyMethodDef* special_vehicle_pattern_function();
PyMethodDef* custom_convoi_function();
PyMethodDef* coef_bc_function();
PyMethodDef* coef_bt_function();
PyMethodDef* al_magnitude_function();
PyMethodDef* system_a_intensity_function();
PyMethodDef* coef_majoration_dynamique_function();

}  // namespace brasquel
