// `Section`: a heading and the rows of one part of the calculation note.
#include <string>

#include "brq_py/report.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::ReportRow;
using brq_analysis::output::Section;
using SectionBox = Box<Section>;

constexpr Signature kSectionNew{"Section", {req("heading")}};
Section make_section(const Args& a) {
  Section section;
  section.title = a.str(0);
  return section;
}

constexpr Signature kAddRow{"add_row", {req("row")}};
Ref add_row(SectionBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  const Borrowed<ReportRow> row = a.with_note(
      0, [](PyObject* object) { return borrow_instance<ReportRow>(object, report_row_class()); });
  self.value.rows.push_back(*row);  // a copy: the row object stays independent
  return none();
}

PyMethodDef* section_methods() {
  static PyMethodDef table[] = {
      method<Section, add_row, kAddRow>("Append a `ReportRow` (mutates the section)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_section(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<Section>(
      slots, spec,
      make_doc(kSectionNew,
               "One report section (`brasquel.Section`): a heading + an ordered list of rows.",
               false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back(
      {Py_tp_new, reinterpret_cast<void*>(&constructor<Section, make_section, kSectionNew>)});
  slots.push_back({Py_tp_methods, section_methods()});
}

}  // namespace

ClassDef& section_class() {
  static ClassDef def{"Section", false, &describe_section};
  return def;
}

}  // namespace brasquel
