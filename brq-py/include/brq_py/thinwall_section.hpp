// The thin-walled and polygon section classes and the Resal web-shear correction.
#pragma once

#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& thinwall_section_class();
ClassDef& thinwall_properties_class();
ClassDef& polygon_section_class();
ClassDef& polygon_properties_class();

PyMethodDef* thinwall_resal_function();

}  // namespace brasquel
