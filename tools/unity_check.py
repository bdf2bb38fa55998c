#!/usr/bin/env python3
"""Finds the file-local names that reach a neighbour in a unity batch.

A unity batch compiles several sources as one translation unit, so what a source declares for
itself alone (anonymous namespace, `static`, a namespace-scope constant, a file-scope alias,
using-declaration or using-directive, a macro) is in scope for the sources after it. Equal
signatures fail to compile, but a name of another signature silently joins the overloads a later
source calls, and a name in an inner namespace hides the outer one a later source means.

The tool reads the batches CMake generated (a configure is enough), scans every member source and
every header of the tree for what they declare at namespace scope, and replays unqualified lookup
at namespace granularity: for each name a later source spells, in the namespace it spells it, the
first enclosing namespace where anything answers. It reports the pair of sources and the name
when that answer holds a file-local name (or a name a using-directive brings) of an earlier
source that the later source, compiled alone, would not find there; and every macro an earlier
source leaves defined that a later source spells. Names that a source finds only in block or class
scope, or only by argument-dependent lookup, are out of its view.

Usage: unity_check.py BUILD_DIR [--source SOURCE_DIR]. Exit status 1 when something clashes.
"""

import argparse
import dataclasses
import pathlib
import re
import sys

_TOKEN = re.compile(
    r"""
    (?P<newline>\n)
    | (?P<space>[ \t\r\f\v]+|\\\n)
    | (?P<comment>//[^\n]*|/\*.*?\*/)
    | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
    | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
    | (?P<number>\.?[0-9](?:'(?=[0-9A-Za-z_])|[eEpP][+-]|[0-9A-Za-z_.])*)
    | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
    | (?P<punct>::|\.\.\.|->\*?|<=>|<<=|>>=|[=!<+\-*/%&|^]=|&&|\|\||<<|\+\+|--|.)
    """,
    re.VERBOSE | re.DOTALL,
)

CLASS_KEYS = {"class", "struct", "union", "enum"}
# Words that may stand right before a '(' in a declaration without being the declared name.
NOT_NAMES = {
    "alignas", "decltype", "noexcept", "sizeof", "alignof", "requires", "__attribute__",
    "__declspec", "static_assert", "throw", "explicit", "typeof", "__typeof__",
}
_MACRO_CASE = re.compile(r"[A-Z][A-Z0-9_]*\Z")


@dataclasses.dataclass(frozen=True)
class Token:
    kind: str  # "ident", "string", "number", "punct"
    text: str
    line: int


@dataclasses.dataclass(frozen=True)
class Decl:
    """A name declared at namespace scope."""
    name: str
    kind: str  # function, variable, type, enumerator, alias, using, namespace, namespace alias
    scope: tuple  # the named namespaces around it (anonymous and inline ones left out)
    local: bool  # file-local: internal linkage, or a file-scope alias or using-declaration
    line: int
    what: str = ""  # aliases and using-declarations: what they name; namespaces: the full name


@dataclasses.dataclass
class SourceFacts:
    decls: list
    macros: dict  # macros still defined at the end of the file: name -> line
    directives: list  # (scope, namespace named, line) of namespace-scope `using namespace`
    identifiers: set  # every identifier the file spells (for leaked macros)
    uses: dict  # (name, namespace) -> first line of each unqualified use
    unbalanced: bool  # braces did not pair up at namespace scope


def tokenize(text):
    """Returns the tokens outside preprocessor lines, and the preprocessor lines as token lists."""
    tokens, directives = [], []
    line, line_start, directive = 1, True, None
    for match in _TOKEN.finditer(text):
        kind = match.lastgroup if match.lastgroup != "delim" else "raw"
        value = match.group()
        if kind == "newline":
            line += 1
            line_start = True
            if directive is not None:
                directives.append(directive)
                directive = None
            continue
        if kind in ("space", "comment"):
            line += value.count("\n")
            if kind == "comment" and "\n" in value and directive is not None:
                directives.append(directive)
                directive = None
                line_start = True
            continue
        if kind == "raw":
            kind = "string"
        if kind == "char":
            kind = "number"
        token = Token(kind, value, line)
        line += value.count("\n")
        if directive is not None:
            directive.append(token)
        elif line_start and value == "#":
            directive = []
        else:
            tokens.append(token)
        line_start = False
    if directive is not None:
        directives.append(directive)
    return tokens, directives


def _matching(tokens, start, open_text, close_text):
    """Index of the token closing the group opened at `start`."""
    depth = 0
    for index in range(start, len(tokens)):
        text = tokens[index].text
        if text == open_text:
            depth += 1
        elif text == close_text:
            depth -= 1
            if depth == 0:
                return index
    return len(tokens) - 1


def _skip_angles(head, start):
    """Index past the template argument list opened at head[start] ('<')."""
    depth = 0
    for index in range(start, len(head)):
        text = head[index].text
        if text in ("<", "(", "["):
            depth += 1
        elif text in (">", ")", "]"):
            depth -= 1
            if depth == 0:
                return index + 1
    return len(head)


def _strip_prefix(head):
    """Drops attributes, `extern "C"` and template headers in front of a declaration."""
    index = 0
    while index < len(head):
        text = head[index].text
        if text == "[" and index + 1 < len(head) and head[index + 1].text == "[":
            index = _matching(head, index, "[", "]") + 1
        elif text in ("__attribute__", "alignas") and index + 1 < len(head) and head[index + 1].text == "(":
            index = _matching(head, index + 1, "(", ")") + 1
        elif text == "extern" and index + 1 < len(head) and head[index + 1].kind == "string":
            index += 2
        elif text == "template" and index + 1 < len(head) and head[index + 1].text == "<":
            index = _skip_angles(head, index + 1)
        else:
            break
    return head[index:]


def _top_level(head):
    """Yields (index, token) of the tokens outside (), [], {} and template argument lists (and
    the brackets opening at that level)."""
    depth = angles = 0
    previous = None
    for index, token in enumerate(head):
        text = token.text
        if text in ("(", "[", "{"):
            if depth == 0 and angles == 0:
                yield index, token
            depth += 1
        elif text in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and text == "<" and previous is not None and (
                previous.kind == "ident" and previous.text != "operator"):
            angles += 1
        elif depth == 0 and text == ">" and angles > 0:
            angles -= 1
        elif depth == 0 and angles == 0:
            yield index, token
        previous = token


def _function_name(head):
    """The name declared by a function-like head (the word before its parameter list), None when
    the declarator is qualified (a member or another namespace's function), or False when the
    head declares no function."""
    for index, token in _top_level(head):
        if token.text == "operator":
            end = index + 1
            while end < len(head) and head[end].text != "(":
                end += 1
            if end + 1 < len(head) and head[end + 1].text == ")" and end == index + 1:
                end += 2  # operator()
                while end < len(head) and head[end].text != "(":
                    end += 1
            if index > 0 and head[index - 1].text == "::":
                return None
            return "operator" + "".join(t.text for t in head[index + 1:end])
    depth = angles = 0
    for index, token in enumerate(head):
        text = token.text
        if text == "(" and depth == 0 and angles == 0 and index > 0:
            before = head[index - 1]
            if before.kind == "ident" and before.text not in NOT_NAMES:
                if index > 1 and head[index - 2].text == "::":
                    return None
                return before.text
        if text in ("(", "[", "{"):
            depth += 1
        elif text in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and text == "<" and index > 0 and head[index - 1].kind == "ident":
            angles += 1
        elif depth == 0 and text == ">" and angles > 0:
            angles -= 1
    return False


def _split_top(head, separator):
    parts, start = [], 0
    for index, token in _top_level(head):
        if token.text == separator:
            parts.append(head[start:index])
            start = index + 1
    parts.append(head[start:])
    return parts


def _cut_at(head, text):
    for index, token in _top_level(head):
        if token.text == text and not (index > 0 and head[index - 1].text == "operator"):
            return head[:index]
    return head


def _declarator_name(part):
    """The name a variable declarator declares: its last word outside brackets; None if
    qualified."""
    names = [(index, token) for index, token in _top_level(part) if token.kind == "ident"]
    if not names:
        return None
    index, token = names[-1]
    if index > 0 and part[index - 1].text == "::":
        return None
    return token.text


def _open_parens(head):
    depth = 0
    for token in head:
        if token.text in ("(", "["):
            depth += 1
        elif token.text in (")", "]"):
            depth -= 1
    return depth > 0


def _specifiers(head):
    return {token.text for _, token in _top_level(head) if token.kind == "ident"}


def _text(tokens):
    return " ".join(token.text for token in tokens)


class _Scanner:
    """Walks the tokens of one file at namespace scope: namespace blocks are entered, every other
    brace group (function and class bodies, initialisers) is stepped over."""

    def __init__(self, tokens):
        self.tokens = tokens
        self.decls = []
        self.directives = []
        self.frames = []  # (names, "named" | "anonymous" | "linkage") of each open block
        self.token_scope = [()] * len(tokens)  # the namespace each token stands in
        self.unbalanced = False

    @property
    def scope(self):
        return tuple(name for names, _ in self.frames for name in names)

    @property
    def anonymous(self):
        return any(kind == "anonymous" for _, kind in self.frames)

    def add(self, name, kind, local, line, what=""):
        self.decls.append(Decl(name, kind, self.scope, local or self.anonymous, line, what))

    def run(self):
        tokens, head, index = self.tokens, [], 0
        while index < len(tokens):
            token = tokens[index]
            self.token_scope[index] = self.scope
            if token.text == ";":
                self.finish(head)
                head = []
            elif token.text == "}":
                self.finish(head)
                head = []
                if self.frames:
                    self.frames.pop()
                else:
                    self.unbalanced = True
            elif token.text == "{" and _open_parens(head):  # a braced list inside ( ) or [ ]
                close = _matching(tokens, index, "{", "}")
                self.token_scope[index:close + 1] = [self.scope] * (close + 1 - index)
                head.append(Token("init", "", token.line))
                index = close
            elif token.text == "{":
                index, head = self.open_brace(head, index)
            else:
                head.append(token)
            index += 1
        self.unbalanced = self.unbalanced or bool(self.frames)
        return self

    def open_brace(self, head, index):
        """Handles a '{' met at namespace scope; returns (index of its last token, head)."""
        body = _strip_prefix(head)
        words = [token.text for token in body]
        if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
            # namespace a::b::inline c { ... } opens one block; inline names add no scope.
            names, inline = [], words[0] == "inline"
            for position, token in enumerate(body):
                if token.kind == "ident" and token.text not in ("namespace", "inline"):
                    prior = body[position - 1].text
                    if not (inline and prior == "namespace") and prior != "inline":
                        names.append(token.text)
            opened = [t for t in body if t.kind == "ident" and t.text not in ("namespace", "inline")]
            for depth, name in enumerate(names):
                self.decls.append(Decl(name, "namespace", self.scope + tuple(names[:depth]),
                                       self.anonymous, body[0].line, "::".join(self.scope + tuple(names[:depth + 1]))))
            self.frames.append((tuple(names), "named" if opened else "anonymous"))
            return index, []
        if not body and head and head[-1].kind == "string":  # extern "C" { ... }
            self.frames.append(((), "linkage"))
            return index, []
        close = _matching(self.tokens, index, "{", "}")
        self.token_scope[index:close + 1] = [self.scope] * (close + 1 - index)
        inside = self.tokens[index + 1:close]
        before = _cut_at(body, "=")
        if words[:1] and (words[0] in CLASS_KEYS or words[:2] in (["typedef", "struct"], ["typedef", "enum"],
                                                                  ["typedef", "class"], ["typedef", "union"])) \
                and before is body and _function_name(body) is False:
            return close, head + [Token("body", _text(inside) if "enum" in words[:3] else "", head[-1].line if head else 0)]
        if before is not body or _function_name(body) is False:
            return close, head + [Token("init", "", self.tokens[index].line)]
        # A function-like head: a constructor's member initialiser braces, or the body.
        previous = self.tokens[index - 1]
        if previous.kind == "ident" or previous.text == ">":
            if any(token.text == ":" for _, token in _top_level(body)):
                return close, head + [Token("init", "", previous.line)]
        self.finish(head, definition=True)
        return close, []

    def finish(self, head, definition=False):
        """Records what one namespace-scope declaration declares."""
        body = _strip_prefix(head)
        while len(body) > 1 and _MACRO_CASE.match(body[0].text) and body[1].text == "(":
            # A macro call at namespace scope (TEST(...) { ... }, MACRO(x) before a declaration).
            end = _matching(body, 1, "(", ")") + 1
            if end >= len(body) and definition:
                return
            body = body[end:]
        if not body:
            return
        words = [token.text for token in body]
        first, line = words[0], body[0].line
        if first in ("static_assert", "friend", "template", "export", "module", "import") or (
                first == "extern" and "template" in words[:2]):
            return
        if first == "using":
            if words[1:2] == ["namespace"]:
                self.directives.append((self.scope, "".join(words[2:]), line))
            elif len(words) > 2 and words[2] == "=" or "=" in words[:5] and body[1].kind == "ident":
                equal = words.index("=")
                self.add(words[1], "alias", True, line, _text(body[equal + 1:]))
            else:  # using-declaration: using a::b::name; using Base::name;
                names = [token.text for token in body[1:] if token.kind == "ident" and token.text != "typename"]
                if names:
                    self.add(names[-1], "using", True, line, "".join(w for w in words[1:] if w != "typename"))
            return
        if first == "namespace":  # namespace alias
            if len(words) > 2 and words[2] == "=":
                self.add(words[1], "namespace alias", True, line, "".join(words[3:]))
            return
        typedef = first == "typedef"
        if any(token.kind == "body" for token in body) or (first in CLASS_KEYS and len(body) <= 3) or (
                typedef and any(t.text in CLASS_KEYS for t in body[:2])):
            self.finish_type(body, typedef)
            return
        if typedef:
            parts = _split_top(body[1:], ",")
            for part in parts:
                name = self.pointer_name(part) or _declarator_name(part)
                if name:
                    self.add(name, "alias", True, part[-1].line if part else line, _text(body))
            return
        specifiers = _specifiers(_cut_at(body, "="))
        declared = _cut_at(body, "=")
        name = _function_name(declared)
        if name is None:
            return
        if name is not False and not self.pointer_name(declared):
            self.add(name, "function", "static" in specifiers, line)
            return
        local = "static" in specifiers or (
            ("constexpr" in specifiers or "const" in specifiers and "*" not in words)
            and "extern" not in specifiers and "inline" not in specifiers)
        for part in _split_top(body, ","):
            part = _cut_at(part, "=")
            if self.pointer_name(part):
                self.add(self.pointer_name(part), "variable", local, line)
                continue
            part = [token for token in part if token.kind not in ("init", "body")]
            name = _declarator_name(part)
            if name and name not in CLASS_KEYS:
                self.add(name, "variable", local, line)

    @staticmethod
    def pointer_name(part):
        """The name of a declarator `(*name)(...)` or `(&name)[...]`: its first parenthesis."""
        for index, token in _top_level(part):
            if token.text == "(":
                index += 1
                if index + 2 < len(part) and part[index].text in ("*", "&") \
                        and part[index + 1].kind == "ident" and part[index + 2].text == ")":
                    return part[index + 1].text
                return None
        return None

    def finish_type(self, body, typedef):
        """A class, struct, union or enum definition (or a typedef of one)."""
        words = [token.text for token in body]
        start = 1 if typedef else 0
        key = start
        while key < len(body) and body[key].text not in CLASS_KEYS:
            key += 1
        if key >= len(body):
            return
        scoped = body[key].text == "enum" and key + 1 < len(body) and body[key + 1].text in ("class", "struct")
        rest = _strip_prefix(body[key + 1 + scoped:])
        name = None
        if rest and rest[0].kind == "ident" and rest[0].text not in ("final",):
            if len(rest) > 1 and rest[1].text == "::":
                return  # a nested or another namespace's class defined here
            name = rest[0].text
        has_body = any(token.kind == "body" for token in body)
        specialisation = len(rest) > 1 and rest[1].text == "<"
        if name and not specialisation and (has_body or self.anonymous):
            self.add(name, "type", False, body[key].line)
        for token in body:
            if token.kind == "body" and body[key].text == "enum" and not scoped and token.text:
                for item in token.text.split(","):
                    word = item.split()
                    if word and re.match(r"[A-Za-z_]\w*\Z", word[0]):
                        self.add(word[0], "enumerator", False, token.line)
        # Declarators after the body: `struct {...} name;`, `typedef struct {...} Name;`.
        after = body[max(i for i, t in enumerate(body) if t.kind == "body") + 1:] if has_body else []
        for part in _split_top(after, ","):
            declared = _cut_at(part, "=")
            declared = [token for token in declared if token.kind not in ("init", "body")]
            name = _declarator_name(declared)
            if name:
                self.add(name, "alias" if typedef else "variable", typedef or "static" in words, body[-1].line)


def scan_source(text):
    """The namespace-scope facts of one source or header file."""
    tokens, directive_lines = tokenize(text)
    scanner = _Scanner(tokens).run()
    macros = {}
    identifiers = {token.text for token in tokens if token.kind == "ident"}
    for directive in directive_lines:
        words = [token.text for token in directive]
        if not words or words[0] == "include":
            continue
        identifiers.update(token.text for token in directive[1:] if token.kind == "ident")
        if words[0] == "define" and len(words) > 1:
            macros[words[1]] = directive[1].line
        elif words[0] == "undef" and len(words) > 1:
            macros.pop(words[1], None)
    uses = {}
    for index, token in enumerate(tokens):
        if token.kind == "ident" and (index == 0 or tokens[index - 1].text not in (".", "->", "::")):
            uses.setdefault((token.text, scanner.token_scope[index]), token.line)
    return SourceFacts(scanner.decls, macros, scanner.directives, identifiers, uses, scanner.unbalanced)


@dataclasses.dataclass(frozen=True)
class Batch:
    target: str
    path: pathlib.Path  # the generated unity file
    sources: tuple  # member sources, in inclusion order


def read_batches(build_dir, source_dir):
    """The unity batches CMake generated under build_dir."""
    batches = []
    for unity in sorted(pathlib.Path(build_dir).rglob("CMakeFiles/*.dir/Unity/unity_*.cxx")):
        target = unity.parent.parent.name[:-len(".dir")]
        members = []
        for match in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', unity.read_text(), re.MULTILINE):
            included = pathlib.Path(match.group(1))
            candidates = [included] if included.is_absolute() else [
                pathlib.Path(source_dir) / included, unity.parent / included]
            found = next((path for path in candidates if path.is_file()), None)
            if found is None:
                raise FileNotFoundError(f"{unity}: cannot find {included}")
            members.append(found.resolve())
        batches.append(Batch(target, unity, tuple(members)))
    return batches


def _prefix(outer, inner):
    return inner[:len(outer)] == outer


def _common(a, b):
    length = 0
    while length < min(len(a), len(b)) and a[length] == b[length]:
        length += 1
    return a[:length]


def _resolve(scope, written, known):
    """The namespace (tuple) a qualified name written in `scope` names, searching outwards."""
    if written.startswith("::"):
        return tuple(written[2:].split("::"))
    parts = tuple(written.split("::"))
    for length in range(len(scope), -1, -1):
        if scope[:length] + parts in known:
            return scope[:length] + parts
    return parts


def _entity(decl, known):
    """What a declaration names, as far as two declarations may name one thing."""
    if decl.kind == "alias":
        return ("alias", decl.scope, decl.what)
    if decl.kind in ("using", "namespace alias"):
        return ("entity", _resolve(decl.scope, decl.what, known))
    return ("entity", decl.scope + (decl.name,))


def _callable(kind):
    """Whether a name of this kind may take part in an overload set."""
    return kind in ("function", "using")


class Tree:
    """What the headers of the tree declare and nominate, by namespace."""

    def __init__(self, headers):
        self.names = {}  # namespace -> name -> {entity: kind}
        self.nominated = {}  # namespace -> namespaces its using-directives nominate
        headers = list(headers)
        for facts in headers:
            for decl in facts.decls:
                if decl.kind == "namespace":
                    self.names.setdefault(tuple(decl.what.split("::")), {})
        for facts in headers:
            self.add(facts)

    def add(self, facts):
        for decl in facts.decls:
            entity = _entity(decl, self.names)
            self.names.setdefault(decl.scope, {}).setdefault(decl.name, {})[entity] = decl.kind
            if decl.kind == "namespace":
                self.names.setdefault(tuple(decl.what.split("::")), {})
        for scope, target, _ in facts.directives:
            self.nominated.setdefault(scope, set()).add(_resolve(scope, target, self.names))

    def members(self, namespace, name):
        """{entity: kind} of `name` in `namespace` and in the namespaces it nominates."""
        found, seen, pending = {}, set(), [namespace]
        while pending:
            current = pending.pop()
            if current in seen:
                continue
            seen.add(current)
            found.update(self.names.get(current, {}).get(name, {}))
            pending.extend(self.nominated.get(current, ()))
        return found


@dataclasses.dataclass(frozen=True)
class Clash:
    batch: Batch
    first: pathlib.Path
    first_line: int
    second: pathlib.Path
    second_line: int
    name: str
    reason: str


def _nominated_members(facts, name, use_scope, level, tree, earlier_decls):
    """{entity: (kind, line)} that the using-directives of a file make `name` find at `level`
    for a use in `use_scope`."""
    found = {}
    for scope, target, line in facts.directives:
        nominated = _resolve(scope, target, tree.names)
        if _prefix(scope, use_scope) and _common(scope, nominated) == level:
            for entity, kind in tree.members(nominated, name).items():
                found[entity] = (kind, line)
            for source, decl in earlier_decls.get((nominated, name), ()):
                entity = ("local", source, decl.line) if decl.local else _entity(decl, tree.names)
                found[entity] = (decl.kind, line)
    return found


def _own(facts, path, name, use_scope, level, tree):
    """{entity: kind} that `name` finds at `level` for a use in `use_scope` of one file compiled
    alone: its own declarations, the headers' and those its using-directives nominate."""
    found = {}
    for decl in facts.decls:
        if decl.name == name and decl.scope == level:
            entity = ("local", path, decl.line) if decl.local and decl.kind not in (
                "alias", "using", "namespace alias") else _entity(decl, tree.names)
            found[entity] = decl.kind
    found.update(tree.names.get(level, {}).get(name, {}))
    for entity, (kind, _) in _nominated_members(facts, name, use_scope, level, tree, {}).items():
        found[entity] = kind
    return found


def find_clashes(batch, facts, tree):
    """Every use in a source of the batch whose unqualified lookup meets a file-local name or a
    using-directive of an earlier source of the batch: an extra overload, or a name that hides
    the one the source finds alone; and every macro an earlier source leaves defined that a later
    one spells."""
    clashes = []
    earlier_decls = {}  # (namespace, name) -> [(source, decl)] of the sources read so far
    for position, later in enumerate(batch.sources):
        mine = facts[later]
        earlier = batch.sources[:position]
        reported = set()
        for (name, use_scope), use_line in sorted(mine.uses.items(), key=lambda item: item[1]):
            levels = [use_scope[:depth] for depth in range(len(use_scope), -1, -1)]
            owns = [_own(mine, later, name, use_scope, level, tree) for level in levels]
            if not any(owns):
                continue  # a block-scope or member name, or one only a neighbour declares
            for level, own in zip(levels, owns):
                foreign = {}
                for source in earlier:
                    theirs = facts[source]
                    for decl in theirs.decls:
                        if decl.local and decl.name == name and decl.scope == level:
                            entity = _entity(decl, tree.names) if decl.kind in (
                                "alias", "using", "namespace alias") else ("local", source, decl.line)
                            foreign.setdefault(entity, (source, decl.line, decl.kind, f"a file-local {decl.kind}"))
                    for entity, (kind, line) in _nominated_members(
                            theirs, name, use_scope, level, tree, earlier_decls).items():
                        foreign.setdefault(entity, (source, line, kind, "a using-directive"))
                new = {entity: where for entity, where in foreign.items() if entity not in own}
                # Two names of one level that cannot overload make the lookup ambiguous: the
                # compiler refuses that itself.
                silent = not own or any(_callable(kind) for kind in own.values()) or any(
                    _callable(where[2]) for where in new.values())
                for source, line, _, what in new.values() if silent else ():
                    if (source, name) not in reported:
                        reported.add((source, name))
                        how = "joins the overloads" if own else "hides the name"
                        clashes.append(Clash(batch, source, line, later, use_line, name,
                                             f"`{name}`: {what} of the first {how} the second finds"))
                if own or foreign:
                    break
        for source in earlier:
            for name, line in sorted(facts[source].macros.items()):
                if name in mine.identifiers:
                    where = next((at for (used, _), at in mine.uses.items() if used == name), 0)
                    clashes.append(Clash(batch, source, line, later, where, name,
                                         f"macro `{name}` of the first is still defined in the second"))
        for decl in mine.decls:
            earlier_decls.setdefault((decl.scope, decl.name), []).append((later, decl))
    return clashes


def _project_files(source_dir, suffixes):
    root = pathlib.Path(source_dir)
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).parts
        if path.suffix in suffixes and not any(part.startswith((".", "build")) for part in relative):
            yield path


def check(build_dir, source_dir):
    """Returns (batches, clashes, files scanned with unbalanced braces)."""
    batches = read_batches(build_dir, source_dir)
    tree = Tree(scan_source(path.read_text(errors="replace"))
                for path in _project_files(source_dir, {".hpp", ".h", ".hh", ".ipp"}))
    facts = {}
    for batch in batches:
        for source in batch.sources:
            if source not in facts:
                facts[source] = scan_source(source.read_text(errors="replace"))
    for source_facts in facts.values():  # namespaces opened only in sources
        for decl in source_facts.decls:
            if decl.kind == "namespace":
                tree.names.setdefault(tuple(decl.what.split("::")), {})
    clashes = [clash for batch in batches for clash in find_clashes(batch, facts, tree)]
    unbalanced = sorted(path for path, f in facts.items() if f.unbalanced)
    return batches, clashes, unbalanced


def _shown(path, source_dir):
    try:
        return str(path.relative_to(pathlib.Path(source_dir).resolve()))
    except ValueError:
        return str(path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="a configured build folder with unity batches")
    parser.add_argument("--source", default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source folder (default: this tool's checkout)")
    args = parser.parse_args(argv)
    batches, clashes, unbalanced = check(args.build_dir, args.source)
    if not batches:
        print(f"unity-check: no unity batches under {args.build_dir} (configure with BRQ_UNITY=ON)")
        return 2
    for path in unbalanced:
        print(f"unity-check: {_shown(path, args.source)}: braces do not balance at namespace scope "
              "(braces inside #if branches?); its names may be misread")
    for clash in clashes:
        first = f"{_shown(clash.first, args.source)}:{clash.first_line}"
        second = f"{_shown(clash.second, args.source)}:{clash.second_line}"
        print(f"unity clash in {clash.batch.target} batch {clash.batch.path.name}: "
              f"{first} and {second}: {clash.reason}")
    sources = sum(len(batch.sources) for batch in batches)
    if clashes or unbalanced:
        print(f"unity-check: {len(clashes)} clash(es) in {len(batches)} batches of {sources} sources; "
              "rename the helper (or list the source under UNITY_SKIP of its component)")
        return 1
    print(f"unity-check: {len(batches)} batches of {sources} sources, no file-local name met twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
