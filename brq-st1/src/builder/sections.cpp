// CARA: constant sections shared between equal rows, the SECTION form, and CARA VAR sections whose
// properties vary along the bar.
#include <algorithm>
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using brq_model::Props;
using lexer::Kind;

namespace {

constexpr std::string_view kVar = "cara var";

}  // namespace

Props completed(Props p, brq_model::AnalysisOption option) {
  if (option == brq_model::AnalysisOption::Plane) {
    if (p.iy == 0.0) p.iy = p.iz;
    if (p.ix == 0.0) p.ix = 1e-6;
  } else if (option == brq_model::AnalysisOption::Grill) {
    if (p.iz == 0.0) p.iz = p.iy != 0.0 ? p.iy : 1e-6;
  }
  return p;
}

// The word must already be lower case. An unknown word returns false and leaves the props
// untouched.
bool set_prop(Props& p, std::string_view w, double v) {
  if (w == "sx") p.sx = v;
  else if (w == "ix") p.ix = v;
  else if (w == "iy") p.iy = v;
  else if (w == "iz") p.iz = v;
  else if (w == "sy") p.sy = v;
  else if (w == "sz") p.sz = v;
  else if (w == "ipol") p.ipol = v;
  else if (w == "vy") p.vy = v;
  else if (w == "wy") p.wy = v;
  else if (w == "vz") p.vz = v;
  else if (w == "wz") p.wz = v;
  else if (w == "exty") p.exty = v;
  else if (w == "extz") p.extz = v;
  else return false;
  return true;
}

// Reuses set_prop on a scratch copy, so the keyword list lives in one place.
bool is_cara_prop_keyword(std::string_view w) {
  Props scratch;
  return set_prop(scratch, w, 0.0);
}

// Reads keyword/value pairs up to the end of the tokens, jumping to the end of each value
// expression. The value is parsed before the keyword is checked. A repeated keyword overwrites the
// earlier one, and a token that is not a word throws.
void Builder::read_props_into(Props& props, toks::Toks tokens, std::size_t start) const {
  for (std::size_t i = start; i < tokens.size();) {
    if (!tokens[i].is(Kind::Ident)) throw BuildError::malformed("cara/cons", "keyword, got " + lexer::diag(tokens[i]));
    const std::string word = lower_ascii(tokens[i].text());
    const auto value = take_expr(tokens, i + 1);
    if (!set_prop(props, word, value.value))
      throw BuildError::malformed("cara/cons", brq_model::fmt("unknown keyword '{}'", word));
    i = value.end;
  }
}

// Bars that the model does not hold are skipped without a note.
void Builder::assign_section(const std::vector<expr::Num>& bars, Id section) {
  for (const auto& v : bars)
    if (auto* bar = model.find_bar(truncated_id(v))) bar->section = section;
}

// Rows share a section when their completed props match. The new section stores the completed
// props, not the raw ones.
Id Builder::intern_section(Props props) {
  auto& sections = model.model.sections;
  PropsKey key{completed(props, model.model.option)};
  if (const auto at = section_at_.find(sections, key)) return sections[*at].id;
  const Id id = model.next_free_section_id();
  sections.push_back({id, std::nullopt, brq_model::SectionConstant{key.props}});
  return id;
}

// The group is cleared before its section is interned, so it is applied at most once.
void Builder::flush_pending_cara_plain() {
  if (!pending_cara) return;
  const PendingCara group = std::move(*pending_cara);
  pending_cara.reset();
  assign_section(group.bars, intern_section(group.props));
}

// The head word picks the form. VAR starts a varying section, and PSE first flushes the plain
// group. A property word continues the open row group, and anything else starts a new bar-list
// row.
void Builder::cmd_cara(toks::Toks args) {
  if (args.empty()) return;
  const auto& head = args[0];
  if (head.is_word("var")) {
    cara_var_header(args.from(1));
    return;
  }
  if (head.is_word("pse")) {
    flush_pending_cara_plain();
    cara_pse(args.from(1));
    return;
  }
  if (head.is(Kind::Ident) && is_cara_prop_keyword(lower_ascii(head.text()))) {
    if (!pending_cara)
      throw BuildError::malformed("cara",
                                  "CARA continuation properties with no preceding bar-list row (a wrapped section row "
                                  "must follow its `liste SX ..` header)");
    // Reads into a copy, so a throw partway through leaves the pending props as they were.
    Props props = pending_cara->props;
    read_props_into(props, args, 0);
    pending_cara->props = props;
    return;
  }
  cara_row(args);
}

// Each bar-list row flushes the previous group. A SECTION row is assigned at once. A property row
// waits in pending_cara so wrapped continuation lines can add to it.
void Builder::cara_row(toks::Toks args) {
  flush_pending_cara_plain();
  const auto parsed = take_list(args, 0);
  auto bars = bar_id_values(parsed.list, "cara");
  if (const auto* t = args.get(parsed.consumed); t && t->is_word("section")) {
    cara_section_form(args, parsed.consumed, bars);
    return;
  }
  Props props;
  read_props_into(props, args, parsed.consumed);
  pending_cara = PendingCara{std::move(bars), props};
}

// `at` is the index of the SECTION word. A section number out of range leaves the bars unassigned
// and returns before any ARMA is read.
void Builder::cara_section_form(toks::Toks args, std::size_t at, const std::vector<expr::Num>& bars) {
  const auto number = take_expr(args, at + 1);
  if (!id_in_range(number, IdKind::Section, "cara")) return;
  const Id n = rounded_id(number);
  assign_section(bars, n);
  if (std::any_of(fire_sections.begin(), fire_sections.end(), [n](const auto& f) { return f.number == n; }))
    for (const auto& v : bars) fire_section_bars.emplace_back(truncated_id(v), n);
  // Only the first ARMA after SECTION is used, and an out-of-range armature number is dropped.
  for (std::size_t k = at; k < args.size(); ++k) {
    if (!args[k].is_word("arma")) continue;
    const auto armature = take_expr(args, k + 1);
    if (id_in_range(armature, IdKind::Armature, "cara")) section_armature_links.emplace_back(n, rounded_id(armature));
    break;
  }
}

// Both pending kinds are flushed first, so a new header never merges with an earlier row or block.
// LIN takes its bar list after the axis word, at index 2, and PARA takes it at index 1.
void Builder::cara_var_header(toks::Toks args) {
  flush_pending_cara_plain();
  flush_pending_var();
  const auto* kind = args.get(0);
  const bool para = kind && kind->is_word("para");
  if (!para && !(kind && kind->is_word("lin")))
    throw BuildError::malformed(kVar, "expected LIN or PARA after CARA VAR, got " + lexer::diag_opt(kind));
  std::size_t i = 1;
  std::optional<char> axis;
  if (!para) {
    const auto* a = args.get(1);
    if (!a || !a->is(Kind::Ident)) throw BuildError::malformed(kVar, "CARA VAR LIN needs an axis Y or Z");
    const std::string word = lower_ascii(a->text());
    if (word != "y" && word != "z")
      throw BuildError::malformed(kVar, brq_model::fmt("CARA VAR LIN axis must be Y or Z, got '{}'", word));
    axis = word[0];
    i = 2;
  }
  if (i >= args.size()) throw BuildError::malformed(kVar, "CARA VAR needs a bar list");
  const auto parsed = take_list(args, i);
  if (parsed.consumed < args.size())
    throw BuildError::malformed(kVar,
                                "CARA VAR header carries unexpected tokens after the bar list (OR/MI/EX props go on "
                                "the following lines)");
  // The OR, MI and EX stations stay empty until their own lines arrive.
  pending_var = PendingVar{std::nullopt, std::nullopt, std::nullopt, bar_id_values(parsed.list, kVar), axis};
}

void Builder::cara_var_station(toks::Toks line) {
  Props props;
  read_props_into(props, line, 1);
  const std::string word = lower_ascii(line[0].text());
  auto& var = *pending_var;
  // Any word other than OR or EX selects the MI slot.
  std::optional<Props>* station = word == "or" ? &var.or_ : word == "ex" ? &var.ex : &var.mi;
  if (word == "mi" && var.axis)
    throw BuildError::malformed(kVar, "MI station is only valid for CARA VAR PARA (not VAR LIN)");
  if (*station) {
    std::string upper = word;
    // For OR, MI and EX, shifting each lower-case letter gives its upper case for the message.
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    throw BuildError::malformed(kVar, brq_model::fmt("station {} declared twice in one CARA VAR block", upper));
  }
  *station = props;
}

// A LIN block needs OR and EX, and a PARA block also needs MI. Each block gets a fresh section id
// and is never interned, so two equal blocks still get two sections.
void Builder::flush_pending_var() {
  if (!pending_var) return;
  const PendingVar var = std::move(*pending_var);
  pending_var.reset();
  const char* kind = var.axis ? "LIN" : "PARA";
  const auto require = [&](const std::optional<Props>& station, const char* name) {
    if (!station)
      throw BuildError::malformed(kVar, brq_model::fmt("CARA VAR {} is missing its {} station", kind, name));
  };
  require(var.or_, "OR");
  if (!var.axis) require(var.mi, "MI");
  require(var.ex, "EX");
  brq_model::SectionKind section;
  if (var.axis) section = brq_model::SectionVarLin{*var.or_, *var.ex, *var.axis};
  else section = brq_model::SectionVarPara{*var.or_, *var.mi, *var.ex};
  const Id id = model.next_free_section_id();
  model.model.sections.push_back({id, std::nullopt, std::move(section)});
  assign_section(var.bars, id);
}

}  // namespace brq_st1::builder
