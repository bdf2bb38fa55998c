// The source label and the note table shared by every evaluation.
#include "brq_output/evaluator.hpp"

namespace brq_output::evaluator {

std::string src_label(ir::ResuSource kind, std::int64_t id) {
  return std::string(ir::source_word(kind)) + ' ' + std::to_string(id);
}

render::Table note_table(std::string title, std::string note) {
  render::Table table;
  table.title = std::move(title);
  table.columns.push_back(render::Column{render::NumberFormat::integer(), "NOTE", 64});
  table.rows.push_back({render::Cell::text(std::move(note))});
  return table;
}

render::Table note_table(std::string title, std::string_view note) {
  return note_table(std::move(title), std::string(note));
}

}  // namespace brq_output::evaluator
