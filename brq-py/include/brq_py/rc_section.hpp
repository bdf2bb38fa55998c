// The reinforced-concrete section classes: the section builder, the rebar layout and its
// validated properties.
#pragma once

#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& rc_section_class();
ClassDef& rebar_layout_class();
ClassDef& layout_properties_class();

}  // namespace brasquel
