// The presentation classes: RESU / LISTER tables and the calculation note (report, sections,
// rows), and the citation guard.
#pragma once

#include "brq_analysis/output/report.hpp"
#include "brq_analysis/output/resu_table.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& resu_table_class();
ClassDef& report_class();
ClassDef& section_class();
ClassDef& report_row_class();
PyMethodDef* require_citation_function();

// A new `ResuTable` object holding `table` (the class has no Python constructor).
Ref make_resu_table(brq_analysis::output::ResuTable table);

}  // namespace brasquel
