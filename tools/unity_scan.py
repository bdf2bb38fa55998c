"""What one C++ source or header declares and spells at namespace scope (read by unity_check.py).

A light tokenizer and a walk over namespace scope: namespace blocks are entered, every other brace
group (function and class bodies, initialisers) is stepped over. The walk records the names a file
declares (their namespace, whether they are file-local), its using-directives, every unqualified
name it spells and in which namespace (an operator expression spells `operator+`, ...), the macros
it leaves defined and the files it includes.

Preprocessor conditionals are not evaluated: a conditional keeps all its branches when each one
balances its brackets (both declarations of an `#ifdef ... #else` pair are seen), else only its
first; an `#if 0` branch is dropped. A file whose braces still do not pair up is flagged, so that
the check fails rather than read it wrongly.
"""

import dataclasses
import re

_TOKEN = re.compile(
    r"""
    (?P<newline>\n)
    | (?P<space>[ \t\r\f\v]+|\\\n)
    | (?P<comment>//[^\n]*|/\*.*?\*/)
    | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)")
    | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
    | (?P<number>\.?[0-9](?:'(?=[0-9A-Za-z_])|[eEpP][+-]|[0-9A-Za-z_.])*)
    | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
    | (?P<punct>::|\.\.\.|->\*?|<=>|<<=|>>=|[=!<+\-*/%&|^]=|&&|\|\||<<|\+\+|--|.)
    """,
    re.VERBOSE | re.DOTALL,
)
_KINDS = {"raw": "string", "string": "string", "char": "number", "number": "number",
          "ident": "ident", "punct": "punct"}

CLASS_KEYS = {"class", "struct", "union", "enum"}
# Words that may stand right before a '(' in a declaration without being the declared name.
NOT_NAMES = {
    "alignas", "decltype", "noexcept", "sizeof", "alignof", "requires", "__attribute__",
    "__declspec", "static_assert", "throw", "explicit", "typeof", "__typeof__",
}
# Operators a free function may overload: an expression with one of them looks up `operator@`.
# (`>` and `<` also close and open template arguments, `*` and `&` declare pointers and
# references: such spellings add uses that nothing answers, which costs nothing.)
FREE_OPERATORS = {
    "+", "-", "*", "/", "%", "^", "&", "|", "~", "!", "<", ">", "+=", "-=", "*=", "/=", "%=",
    "^=", "&=", "|=", "<<", ">>", "<<=", ">>=", "==", "!=", "<=", ">=", "<=>", "&&", "||", "++",
    "--",
}
_MACRO_CASE = re.compile(r"[A-Z][A-Z0-9_]*\Z")
_BRACKETS = {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}


@dataclasses.dataclass(frozen=True)
class Token:
    kind: str  # "ident", "string", "number", "punct"; the scanner adds "init" and "body"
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
class FileFacts:
    decls: list
    macros: dict  # macros still defined at the end of the file: name -> line
    directives: list  # (scope, namespace named, line) of namespace-scope `using namespace`
    identifiers: set  # every identifier the file spells, in code and in preprocessor lines
    uses: dict  # (name, namespace) -> first line of each unqualified use
    includes: list  # (quoted, path as written) of each #include
    unbalanced: bool  # braces did not pair up at namespace scope


class _Conditional:
    """The branches of one #if ... #endif, each a token list."""

    def __init__(self, dropped):
        self.branches, self.dropped = [[]], [dropped]

    def next_branch(self, dropped):
        self.branches.append([])
        self.dropped.append(dropped)

    def tokens(self):
        kept = [branch for branch, dropped in zip(self.branches, self.dropped) if not dropped]
        if all(sum(_BRACKETS.get(token.text, 0) for token in branch) == 0 for branch in kept):
            return [token for branch in kept for token in branch]
        return kept[0] if kept else []


def _lex(text):
    """Yields each token outside preprocessor lines, and each preprocessor line as a list of
    tokens (without its '#')."""
    line, line_start, directive = 1, True, None
    for match in _TOKEN.finditer(text):
        kind, value = match.lastgroup, match.group()
        if kind == "delimiter":
            kind = "raw"
        newlines = value.count("\n") if kind in ("newline", "space", "comment", "raw") else 0
        line += newlines
        if kind == "newline" or kind == "comment" and newlines:
            line_start = True
            if directive is not None:
                yield directive
                directive = None
            continue
        if kind in ("space", "comment"):
            continue
        token = Token(_KINDS[kind], value, line - newlines)
        if directive is not None:
            directive.append(token)
        elif line_start and value == "#":
            directive = []
        else:
            yield token
        line_start = False
    if directive is not None:
        yield directive


def tokenize(text):
    """Returns the tokens of the code, with the branches of preprocessor conditionals chosen as
    the module docstring says, and the preprocessor lines outside `#if 0` branches."""
    tokens, directives, open_conditionals = [], [], []
    for item in _lex(text):
        sink = open_conditionals[-1].branches[-1] if open_conditionals else tokens
        if isinstance(item, Token):
            sink.append(item)
            continue
        words = [token.text for token in item]
        keyword = words[0] if words else ""
        zero = words[1:] == ["0"]
        if keyword in ("if", "ifdef", "ifndef"):
            open_conditionals.append(_Conditional(keyword == "if" and zero))
        elif keyword in ("elif", "else") and open_conditionals:
            open_conditionals[-1].next_branch(keyword == "elif" and zero)
        elif keyword == "endif" and open_conditionals:
            kept = open_conditionals.pop().tokens()
            (open_conditionals[-1].branches[-1] if open_conditionals else tokens).extend(kept)
        if not any(conditional.dropped[-1] for conditional in open_conditionals):
            directives.append(item)
    while open_conditionals:  # an #if without its #endif: keep what it holds
        kept = open_conditionals.pop().tokens()
        (open_conditionals[-1].branches[-1] if open_conditionals else tokens).extend(kept)
    return _without_attributes(tokens), directives


def _without_attributes(tokens):
    """The tokens without their `[[...]]` attributes, wherever they stand (two '[' in a row open
    nothing else)."""
    kept, index = [], 0
    while index < len(tokens):
        if tokens[index].text == "[" and index + 1 < len(tokens) and tokens[index + 1].text == "[":
            close = _matching(tokens, index, "[", "]")
            if close < len(tokens):
                index = close + 1
                continue
        kept.append(tokens[index])
        index += 1
    return kept


def _matching(tokens, start, open_text, close_text):
    """Index of the token closing the group opened at `start`; len(tokens) when none does."""
    depth = 0
    for index in range(start, len(tokens)):
        text = tokens[index].text
        if text == open_text:
            depth += 1
        elif text == close_text:
            depth -= 1
            if depth == 0:
                return index
    return len(tokens)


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
        if text in ("__attribute__", "alignas") and index + 1 < len(head) and head[index + 1].text == "(":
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


def operator_name(tokens, index):
    """The name of the operator whose keyword `operator` stands at tokens[index] (`operator+`,
    `operator()`, `operatornew`): the tokens up to its parameter list."""
    end = index + 1
    if end + 1 < len(tokens) and tokens[end].text == "(" and tokens[end + 1].text == ")":
        end += 2
    while end < len(tokens) and tokens[end].text != "(":
        end += 1
    return "operator" + "".join(token.text for token in tokens[index + 1:end])


def _function_name(head):
    """The name declared by a function-like head (the word before its parameter list), None when
    the declarator is qualified (a member or another namespace's function), or False when the
    head declares no function."""
    for index, token in _top_level(head):
        if token.text == "operator":
            return None if index > 0 and head[index - 1].text == "::" else operator_name(head, index)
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


def _pointer_name(part):
    """The name of a declarator `(*name)(...)` or `(&name)[...]`: its first parenthesis."""
    for index, token in _top_level(part):
        if token.text == "(":
            index += 1
            if index + 2 < len(part) and part[index].text in ("*", "&") \
                    and part[index + 1].kind == "ident" and part[index + 2].text == ")":
                return part[index + 1].text
            return None
    return None


def _namespace_keyword(head):
    """Index where a namespace definition starts in `head` (`namespace` or `inline namespace`),
    or None: the keyword only ever opens a declaration, but for `using namespace`."""
    for index in range(len(head) - 1, -1, -1):
        if head[index].text == "namespace" and not (index > 0 and head[index - 1].text == "using"):
            return index - 1 if index > 0 and head[index - 1].text == "inline" else index
    return None


def _open_parens(head):
    depth = 0
    for token in head:
        if token.text in ("(", "["):
            depth += 1
        elif token.text in (")", "]"):
            depth -= 1
    return depth > 0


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
                index = self.step_over(index)
                head.append(Token("init", "", token.line))
            elif token.text == "{":
                index, head = self.open_brace(head, index)
            else:
                head.append(token)
            index += 1
        self.unbalanced = self.unbalanced or bool(self.frames)
        return self

    def step_over(self, index):
        """Index of the '}' closing the group opened at `index`, whose tokens stand in the
        current namespace; an unclosed group runs to the end of the file."""
        close = _matching(self.tokens, index, "{", "}")
        if close == len(self.tokens):
            self.unbalanced = True
        self.token_scope[index:close + 1] = [self.scope] * (min(close + 1, len(self.tokens)) - index)
        return close

    def open_brace(self, head, index):
        """Handles a '{' met at namespace scope; returns (index of its last token, head)."""
        start = _namespace_keyword(head)
        if start:  # what stands before it was misread as unfinished: take it as a definition
            self.finish(head[:start], definition=True)
            head = head[start:]
        body = _strip_prefix(head)
        words = [token.text for token in body]
        if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
            self.open_namespace(body)
            return index, []
        if not body and head and head[-1].kind == "string":  # extern "C" { ... }
            self.frames.append(((), "linkage"))
            return index, []
        close = self.step_over(index)
        line = self.tokens[index].line
        initialiser = _cut_at(body, "=") is not body
        declares_type = bool(words) and (words[0] in CLASS_KEYS or words[0] == "typedef" and len(words) > 1
                                       and words[1] in CLASS_KEYS)
        if declares_type and not initialiser and _function_name(body) is False:
            # A class or enum body: an enum keeps its text, for its enumerators.
            inside = _text(self.tokens[index + 1:close]) if "enum" in words[:3] else ""
            return close, head + [Token("body", inside, line)]
        if initialiser or _function_name(body) is False:
            return close, head + [Token("init", "", line)]
        # A function-like head: a constructor's member initialiser braces, or the body.
        previous = self.tokens[index - 1]
        if previous.kind == "ident" or previous.text == ">":
            if any(token.text == ":" for _, token in _top_level(body)):
                return close, head + [Token("init", "", line)]
        self.finish(head, definition=True)
        return close, []

    def open_namespace(self, body):
        """`namespace a::b {`, `namespace {`, `inline namespace v1 {`, `namespace a::inline b {`:
        one block; an inline namespace adds no name to the scope (its names are found in the
        enclosing one), an anonymous one marks what it holds file-local."""
        names, opened, inline = [], False, False
        for token in body:
            if token.text == "inline":
                inline = True
            elif token.kind == "ident" and token.text != "namespace":
                opened = True
                if not inline:
                    names.append(token.text)
                inline = False
        for depth, name in enumerate(names):
            self.decls.append(Decl(name, "namespace", self.scope + tuple(names[:depth]), self.anonymous,
                                   body[0].line, "::".join(self.scope + tuple(names[:depth + 1]))))
        self.frames.append((tuple(names), "named" if opened else "anonymous"))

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
            self.finish_using(body)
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
            for part in _split_top(body[1:], ","):
                name = _pointer_name(part) or _declarator_name(part)
                if name:
                    self.add(name, "alias", True, part[-1].line if part else line, _text(body))
            return
        declared = _cut_at(body, "=")
        specifiers = {token.text for _, token in _top_level(declared) if token.kind == "ident"}
        name = _function_name(declared)
        if name is None:
            return
        if name is not False and not _pointer_name(declared):
            self.add(name, "function", "static" in specifiers, line)
            return
        # Internal linkage: `static`, or a const (not extern, not inline) object.
        local = "static" in specifiers or (
            ("constexpr" in specifiers or "const" in specifiers and "*" not in words)
            and "extern" not in specifiers and "inline" not in specifiers)
        for part in _split_top(body, ","):
            part = _cut_at(part, "=")
            if _pointer_name(part):
                self.add(_pointer_name(part), "variable", local, line)
                continue
            part = [token for token in part if token.kind not in ("init", "body")]
            name = _declarator_name(part)
            if name and name not in CLASS_KEYS:
                self.add(name, "variable", local, line)

    def finish_using(self, body):
        """A using-directive, an alias (`using X = ...;`) or a using-declaration."""
        words = [token.text for token in body]
        line = body[0].line
        if words[1:2] == ["namespace"]:
            self.directives.append((self.scope, "".join(words[2:]), line))
        elif words[1:2] == ["enum"]:
            return  # `using enum E;`: its enumerators are out of view
        elif len(words) > 2 and words[2] == "=" or "=" in words[:5] and body[1].kind == "ident":
            equal = words.index("=")
            self.add(words[1], "alias", True, line, _text(body[equal + 1:]))
        else:  # using-declaration: using a::b::name; using Base::name;
            names = [token.text for token in body[1:] if token.kind == "ident" and token.text != "typename"]
            if names:
                self.add(names[-1], "using", True, line, "".join(w for w in words[1:] if w != "typename"))

    def finish_type(self, body, typedef):
        """A class, struct, union or enum definition (or a typedef of one)."""
        key = 1 if typedef else 0
        while key < len(body) and body[key].text not in CLASS_KEYS:
            key += 1
        if key >= len(body):
            return
        scoped = body[key].text == "enum" and key + 1 < len(body) and body[key + 1].text in ("class", "struct")
        rest = _strip_prefix(body[key + 1 + scoped:])
        name = None
        if rest and rest[0].kind == "ident" and rest[0].text != "final":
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
            declared = [token for token in _cut_at(part, "=") if token.kind not in ("init", "body")]
            name = _declarator_name(declared)
            if name:
                local = typedef or any(token.text == "static" for token in body)
                self.add(name, "alias" if typedef else "variable", local, body[-1].line)


def _uses(tokens, token_scope):
    """(name, namespace) -> first line of each unqualified name the tokens spell: identifiers not
    after '.', '->' or '::', `operator@` spelled out, and `operator@` of each operator expression."""
    uses = {}
    for index, token in enumerate(tokens):
        if token.kind == "ident" and token.text == "operator":
            name = operator_name(tokens, index)
        elif token.kind == "ident":
            name = token.text
        elif token.kind == "punct" and token.text in FREE_OPERATORS:
            name = "operator" + token.text
        else:
            continue
        if index > 0 and tokens[index - 1].text in (".", "->", "::") and token.kind == "ident":
            continue
        uses.setdefault((name, token_scope[index]), token.line)
    return uses


def scan_source(text):
    """The namespace-scope facts of one source or header file."""
    tokens, directive_lines = tokenize(text)
    scanner = _Scanner(tokens).run()
    macros, includes = {}, []
    identifiers = {token.text for token in tokens if token.kind == "ident"}
    for directive in directive_lines:
        words = [token.text for token in directive]
        if words[:1] == ["include"] and len(directive) > 1:
            if directive[1].kind == "string":
                includes.append((True, directive[1].text.strip('"')))
            elif words[1] == "<" and ">" in words:
                includes.append((False, "".join(words[2:words.index(">")])))
            continue
        identifiers.update(token.text for token in directive[1:] if token.kind == "ident")
        if words[0] == "define" and len(words) > 1:
            macros[words[1]] = directive[1].line
        elif words[0] == "undef" and len(words) > 1:
            macros.pop(words[1], None)
    uses = _uses(tokens, scanner.token_scope)
    return FileFacts(scanner.decls, macros, scanner.directives, identifiers, uses, includes,
                     scanner.unbalanced)
