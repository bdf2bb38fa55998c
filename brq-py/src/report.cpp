// `Report`: the calculation note, built section by section and rendered as text or markdown.
#include <string>

#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::Report;
using brq_analysis::output::Section;
using ReportBox = Box<Report>;

constexpr Signature kReportNew{"Report", {req("title")}};
Report make_report(const Args& a) {
  Report report;
  report.title = a.str(0);
  return report;
}

constexpr Signature kAddSection{"add_section", {req("section")}};
Ref add_section(ReportBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  const Borrowed<Section> section = a.with_note(
      0, [](PyObject* object) { return borrow_instance<Section>(object, section_class()); });
  self.value.sections.push_back(*section);  // heading and rows copied as they are now
  return none();
}

constexpr Signature kRender{"render", {}};
Ref render(ReportBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.render_text());
}

constexpr Signature kRenderMarkdown{"render_markdown", {}};
Ref render_markdown(ReportBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.render_markdown());
}

Ref render_str(const Report& report) { return values::text(report.render_text()); }

constexpr const char* kReportDoc =
    "The auditable calculation report (`brasquel.Report`) \u2014 note-de-calcul / shosa-sho. Build "
    "sections of\n"
    "provenance-carrying rows, then `render()` / `render_markdown()` (byte-stable). v1 presents "
    "held\n"
    "results + held clause citations; it does not invent checks or mint clause numbers.";

PyMethodDef* report_methods() {
  static PyMethodDef table[] = {
      method<Report, add_section, kAddSection>("Append a `Section` (mutates the report)."),
      method<Report, render, kRender>(
          "The byte-stable plain-text note-de-calcul render (no timestamps / locale \u2014 re-run "
          "identical)."),
      method<Report, render_markdown, kRenderMarkdown>(
          "The byte-stable GitHub-markdown render (a 5-column table per section)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_report(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<Report>(slots, spec, make_doc(kReportNew, kReportDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back(
      {Py_tp_new, reinterpret_cast<void*>(&constructor<Report, make_report, kReportNew>)});
  slots.push_back({Py_tp_methods, report_methods()});
  slots.push_back(text_slot<Report, render_str>(Py_tp_str));
}

}  // namespace

ClassDef& report_class() {
  static ClassDef def{"Report", false, &describe_report};
  return def;
}

}  // namespace brasquel
