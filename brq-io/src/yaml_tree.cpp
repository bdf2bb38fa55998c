// The YAML event handler that builds located trees.
#include "brq_io/yaml_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "brq_io/io_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

using NodePtr = std::shared_ptr<YamlNode>;

// Nodes read between two looks for Ctrl-C: about a millisecond of parsing.
constexpr std::uint32_t kNodesPerInterruptCheck = 1024;

// The parser calls these handlers in document order. Collections open a frame on stack_; each
// finished node is attached to the top frame, or becomes root when the stack is empty. An anchor
// maps to its finished node, and an alias attaches that same shared node again instead of a copy.
class TreeBuilder : public YAML::EventHandler {
 public:
  TreeBuilder(std::string_view text, const std::string& source, const YamlReadLimits& limits)
      : text_(text), lines_(text), source_(source), limits_(limits) {}

  // The last top-level node attached. documents counts the document starts seen.
  std::shared_ptr<const YamlNode> root;
  int documents = 0;

  [[noreturn]] void fail(const YAML::Mark& mark, const std::string& message) const {
    // mark.line is zero-based, hence the +1. The byte column is turned into a character column,
    // and a negative mark is clamped to zero first.
    SourcePos pos{static_cast<std::size_t>(mark.line) + 1,
                  lines_.char_column(static_cast<std::size_t>(std::max(mark.line, 0)),
                                     static_cast<std::size_t>(std::max(mark.column, 0))),
                  path()};
    throw IoError::yaml(located(source_, pos) + ": " + message);
  }

  // The key path of the value being read.
  std::string path() const {
    std::string out;
    // A sequence frame adds [index] with no dot, and a mapping frame adds its key only while its
    // value is read. Mapping "load_cases", item 0, key "loads", item 1 gives
    // "load_cases[0].loads[1]".
    for (const Frame& f : stack_) {
      if (f.node->kind == YamlNode::Kind::Sequence) {
        out += '[';
        out += std::to_string(f.index);
        out += ']';
      } else if (f.at_value) {
        if (!out.empty()) out += '.';
        out += f.key;
      }
    }
    return out;
  }

  void OnDocumentStart(const YAML::Mark& mark) override {
    // The second document start fails at its own mark, so the tree always comes from a single
    // document.
    if (++documents > 1) fail(mark, "more than one YAML document");
  }
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    NodePtr node = make(mark, YamlNode::Kind::Null);
    node->explicit_null = written_null_at(mark.pos);
    // An empty value has no text of its own; the parser marks the token after it, which may be
    // on a later line or past the end. Its key's place is where it stands.
    if (!node->explicit_null && !stack_.empty() && stack_.back().at_value) {
      // at_value means the key was the last item pushed, so items.back() is that key.
      const YamlNode& key = *stack_.back().node->items.back();
      node->line = key.line;
      node->column = key.column;
    }
    finish(node, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto found = anchors_.find(anchor);
    // An anchor that is unknown, or still open because the alias sits inside its own anchored
    // value, cannot be expanded.
    if (found == anchors_.end() || !found->second)
      fail(mark, "alias *" + anchor_name(anchor) + " refers to a value that is not finished");
    // The budget grows with the nodes written so far: 300 written nodes allow 30000 expanded ones
    // unless min_alias_budget is higher. expanded_ adds up across every alias in the document.
    const std::size_t budget = std::max(limits_.min_alias_budget, 100 * written_);
    expanded_ += found->second->expanded;
    if (expanded_ > budget)
      fail(mark, brq_model::fmt("aliases expand to more than {} nodes", budget));
    attach(found->second);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    NodePtr node = make(mark, YamlNode::Kind::Scalar);
    // An untagged plain scalar arrives with the tag "?"; quoted scalars do not.
    node->plain = tag == "?";
    node->text = value;
    finish(node, anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, YamlNode::Kind::Sequence, anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, YamlNode::Kind::Mapping, anchor);
  }
  void OnMapEnd() override { close(); }

  // The anchor event comes before the node that carries the anchor; note_anchor picks the name up
  // from here.
  void OnAnchor(const YAML::Mark&, const std::string& name) override { pending_anchor_name_ = name; }

 private:
  struct Frame {
    NodePtr node;
    YAML::anchor_t anchor = 0;
    std::size_t index = 0;  // next element of a sequence
    std::string key;        // the key whose value is being read
    bool at_value = false;
  };

  NodePtr make(const YAML::Mark& mark, YamlNode::Kind kind) {
    interrupt_poll_.tick();  // the parser runs the whole document in one call: Ctrl-C is looked for here
    auto node = std::make_shared<YamlNode>();
    node->kind = kind;
    node->line = static_cast<std::size_t>(mark.line) + 1;
    node->column = lines_.char_column(static_cast<std::size_t>(std::max(mark.line, 0)),
                                      static_cast<std::size_t>(std::max(mark.column, 0)));
    // written_ counts only nodes the text creates; alias reuse does not raise it.
    ++written_;
    return node;
  }

  void note_anchor(YAML::anchor_t anchor) {
    if (anchor == 0) return;
    // The nullptr marks the anchor as open, so an alias inside its own value fails in OnAlias.
    anchors_[anchor] = nullptr;  // open until its value is finished
    names_[anchor] = pending_anchor_name_;
  }

  void open(const YAML::Mark& mark, YamlNode::Kind kind, YAML::anchor_t anchor) {
    // The limit counts the collections open when this one would be pushed.
    if (stack_.size() >= limits_.max_depth)
      fail(mark, brq_model::fmt("nesting deeper than {} levels", limits_.max_depth));
    note_anchor(anchor);
    stack_.push_back(Frame{make(mark, kind), anchor});
  }

  void close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    // A collection adds the expanded counts of all its items, those reached through aliases
    // included, so an alias to it charges its whole subtree.
    for (const auto& item : frame.node->items) frame.node->expanded += item->expanded;
    // The anchor only becomes usable once its collection is closed.
    if (frame.anchor != 0) anchors_[frame.anchor] = frame.node;
    attach(frame.node);
  }

  void finish(const NodePtr& node, YAML::anchor_t anchor) {
    note_anchor(anchor);
    // A scalar is finished at once, so its anchor is usable right away.
    if (anchor != 0) anchors_[anchor] = node;
    attach(node);
  }

  void attach(std::shared_ptr<const YamlNode> node) {
    if (stack_.empty()) {
      root = std::move(node);
      return;
    }
    Frame& top = stack_.back();
    // Mapping items alternate key and value. A key is stored as text for path(), with "?" for a
    // key that is not a scalar, and attaching the value turns at_value back off.
    if (top.node->kind == YamlNode::Kind::Sequence) {
      ++top.index;
    } else if (!top.at_value) {
      top.key = node->kind == YamlNode::Kind::Scalar ? node->text : std::string("?");
      top.at_value = true;
    } else {
      top.at_value = false;
    }
    top.node->items.push_back(std::move(node));
  }

  std::string anchor_name(YAML::anchor_t anchor) const {
    const auto found = names_.find(anchor);
    return found == names_.end() ? std::to_string(anchor) : found->second;
  }

  // An empty value and a written null both arrive as a null event; only the text tells them apart.
  bool written_null_at(int pos) const {
    // A position at or past the end of the text, as for an empty value at the end of the text, is
    // never a written null.
    if (pos < 0 || static_cast<std::size_t>(pos) >= text_.size()) return false;
    std::string_view rest = text_.substr(static_cast<std::size_t>(pos));
    // The event may start at the value's anchor: "&a null" skips "&a" and the blanks after it,
    // leaving "null".
    if (!rest.empty() && rest.front() == '&') {  // the event starts at the value's anchor
      rest.remove_prefix(std::min(rest.find_first_of(" \t\r\n"), rest.size()));
      rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n"), rest.size()));
    }
    for (std::string_view word : {"~", "null", "Null", "NULL"}) {
      if (rest.substr(0, word.size()) != word) continue;
      // The end of the text counts as a delimiter, so "null" at the end matches while "nullable"
      // does not.
      const char after = rest.size() > word.size() ? rest[word.size()] : '\n';
      if (after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == ',' || after == ']' ||
          after == '}' || after == '#')
        return true;
    }
    return false;
  }

  std::string_view text_;
  LineStarts lines_;
  const std::string& source_;
  YamlReadLimits limits_;
  std::vector<Frame> stack_;
  std::map<YAML::anchor_t, std::shared_ptr<const YamlNode>> anchors_;
  std::map<YAML::anchor_t, std::string> names_;
  std::string pending_anchor_name_;
  std::size_t written_ = 0;
  std::size_t expanded_ = 0;
  brq_model::InterruptPoll interrupt_poll_{kNodesPerInterruptCheck};
};

}  // namespace

// starts_ begins at 0 and adds the byte after each '\n', so the text has one more line than it has
// newlines.
LineStarts::LineStarts(std::string_view text) : text_(text), starts_{0} {
  for (std::size_t k = 0; k < text.size(); ++k)
    if (text[k] == '\n') starts_.push_back(k + 1);
}

std::size_t LineStarts::char_column(std::size_t line0, std::size_t byte_column) const {
  // A line past the table falls back to the byte column plus one.
  if (line0 >= starts_.size()) return byte_column + 1;
  // The parser asks in text order: continue from the last answer on the same line, so that a
  // long single-line document (minified JSON) costs linear time, not quadratic.
  std::size_t from = 0, column = 1;
  // The memo is reused only on the same line and at the same byte column or a later one; otherwise
  // the count restarts at the line start.
  if (line0 == memo_.line && byte_column >= memo_.byte) from = memo_.byte, column = memo_.column;
  const std::size_t start = starts_[line0];
  const std::size_t end = std::min(text_.size(), start + byte_column);
  for (std::size_t k = start + from; k < end; ++k) {
    // Only bytes that are not 10xxxxxx continuation bytes are counted. For "é: 1" at byte column
    // 3, C3 counts, A9 does not and ':' counts, giving column 3.
    if ((static_cast<unsigned char>(text_[k]) & 0xC0) != 0x80) ++column;
  }
  memo_ = Memo{line0, byte_column, column};
  return column;
}

std::shared_ptr<const YamlNode> read_yaml_tree(std::string_view text, const std::string& source,
                                               const YamlReadLimits& limits) {
  // The byte order mark is dropped before the builder sees the text, so the columns it computes
  // are counted after the mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // yaml-cpp reads from a stream, so the text is copied into one.
  std::istringstream in{std::string(text)};
  YAML::Parser parser(in);
  TreeBuilder builder(text, source, limits);
  try {
    while (parser.HandleNextDocument(builder)) {
    }
  } catch (const YAML::Exception& e) {
    // A parser error becomes a located IoError, carrying the key path reached when the parser
    // failed.
    builder.fail(e.mark, e.msg);
  }
  // Empty text, or text with only comments, yields no document event.
  if (builder.documents == 0) throw IoError::yaml(located(source, SourcePos{1, 1, ""}) + ": no YAML document");
  return builder.root;
}

}  // namespace brq_io
