// `Report`: the calculation note, built section by section and rendered as text or markdown.
#include <string>

#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::Report;
using brq_analysis::output::Section;
// Provides the Python `Report` class. The constructor stores a title. `add_section` appends
// sections one at a time. `render` and `render_markdown` return the text that the engine `Report`
// produces through its own render functions. The same plain-text function also fills the `str`
// slot, so `str(report)` and `report.render()` give the same text.
Report make_report(std::string title) {
  Report report;
  report.title = std::move(title);
  return report;
}
constexpr Method kReportNew{Sig{"Report", str("title")}, &make_report};

// Returns `None`, so the Python call produces no value and cannot be chained.
Ref add_section(Report& self, const Borrowed<Section>& section) {
  self.sections.push_back(*section);  // heading and rows copied as they are now
  return none();
}
constexpr Method kAddSection{Sig{"add_section", instance<Section, section_class>("section")},
                             &add_section, "Append a `Section` (mutates the report)."};

// This function is shared by the `render` method and the `str` slot, so the two cannot diverge.
Ref render(const Report& self) { return values::text(self.render_text()); }
constexpr Method kRender{
    Sig{"render"}, &render,
    "The byte-stable plain-text note-de-calcul render (no timestamps / locale \u2014 re-run "
    "identical)."};

Ref render_markdown(const Report& self) { return values::text(self.render_markdown()); }
constexpr Method kRenderMarkdown{
    Sig{"render_markdown"}, &render_markdown,
    "The byte-stable GitHub-markdown render (a 5-column table per section)."};

// `add_section` is the only method that changes the report, and it is registered through
// `builder`; the two render methods only read and go through `reader`.
ClassSpec report_spec() {
  return {.name = "Report",
          .doc = "The auditable calculation report (`brasquel.Report`) \u2014 note-de-calcul / shosa-sho. Build "
                 "sections of\n"
                 "provenance-carrying rows, then `render()` / `render_markdown()` (byte-stable). v1 presents "
                 "held\n"
                 "results + held clause citations; it does not invent checks or mint clause numbers.",
          .init = constructor<Report, kReportNew>(),
          .methods = {builder<Report, kAddSection>(), reader<Report, kRender>(),
                      reader<Report, kRenderMarkdown>()},
          .slots = {str_slot<Report, render>()}};
}

}  // namespace

ClassDef& report_class() { return class_def<Report, report_spec>(); }

}  // namespace brasquel
