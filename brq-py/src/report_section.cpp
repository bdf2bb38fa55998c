// `Section`: a heading and the rows of one part of the calculation note.
#include <string>

#include "brq_py/report.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::ReportRow;
using brq_analysis::output::Section;
Section make_section(std::string heading) {
  Section section;
  section.title = std::move(heading);
  return section;
}
constexpr Method kSectionNew{Sig{"Section", str("heading")}, &make_section};

Ref add_row(Section& self, const Borrowed<ReportRow>& row) {
  self.rows.push_back(*row);  // a copy: the row object stays independent
  return none();
}
constexpr Method kAddRow{Sig{"add_row", instance<ReportRow, report_row_class>("row")}, &add_row,
                         "Append a `ReportRow` (mutates the section)."};

ClassSpec section_spec() {
  return {.name = "Section",
          .doc = "One report section (`brasquel.Section`): a heading + an ordered list of rows.",
          .init = constructor<Section, kSectionNew>(),
          .methods = {builder<Section, kAddRow>()}};
}

}  // namespace

ClassDef& section_class() { return class_def<Section, section_spec>(); }

}  // namespace brasquel
