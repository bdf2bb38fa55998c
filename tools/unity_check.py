#!/usr/bin/env python3
"""Names every pair of sources in one unity batch where what one of them declares reaches the other.

A unity batch compiles several sources as one translation unit, so what a source declares for
itself alone (anonymous namespace, `static`, a namespace-scope constant, a file-scope alias,
using-declaration or using-directive, a macro), and what the headers it alone includes declare,
is in scope for the sources after it. Equal signatures fail to compile, but a name of another
signature silently joins the overloads a later source calls (a helper, an `operator<<`, a
`PrintTo`), and a name in an inner namespace hides the outer one a later source means.

The check reads the batches CMake generated (a configure is enough) and their compile commands
(include folders, forced includes), scans each member source and the project headers it reaches
(unity_scan.py), and replays unqualified lookup at namespace granularity: for each name a later
source spells, in the namespace it spells it, the first enclosing namespace where anything
answers. It reports the pair of sources and the name when that answer holds something the later
source, compiled alone, does not find there: a declaration of an earlier source or of a header
only earlier sources include, or a name an earlier using-directive brings. It reports as well
every macro that an earlier source (or a header only earlier sources include) leaves defined and
that a later source, or a project header it is the first to include, spells. Names a source finds
only in block or class scope, or only by argument-dependent lookup, are out of its view, and so
are the system headers.

Usage: unity_check.py BUILD_DIR [--source SOURCE_DIR]. Exit status 1 when something clashes or a
file's braces do not pair up, 2 when there is nothing to check.
"""

import argparse
import dataclasses
import json
import os
import pathlib
import shlex
import sys

from unity_scan import scan_source


class CheckError(Exception):
    """The build folder cannot be checked as it stands."""


@dataclasses.dataclass(frozen=True)
class Batch:
    target: str
    path: pathlib.Path  # the generated unity file
    sources: tuple  # member sources, in inclusion order
    include_dirs: tuple  # the -I and -iquote folders of its compile command
    forced: tuple  # the files of its -include options (the precompiled header's list)


def _compile_flags(entry):
    """(include folders, forced includes) of one compile_commands.json entry."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    dirs, forced = [], []
    for index, argument in enumerate(arguments):
        value = arguments[index + 1] if index + 1 < len(arguments) else None
        if argument in ("-I", "-iquote") and value:
            dirs.append(value)
        elif argument.startswith("-I") and len(argument) > 2:
            dirs.append(argument[2:])
        elif argument == "-include" and value:
            forced.append(value)
    real = [pathlib.Path(os.path.realpath(os.path.join(entry["directory"], path))) for path in dirs + forced]
    return tuple(real[:len(dirs)]), tuple(real[len(dirs):])


def read_batches(build_dir):
    """The unity batches CMake generated under build_dir, each with its compile command's
    include folders and forced includes."""
    build = pathlib.Path(build_dir)
    unity_files = sorted(build.rglob("CMakeFiles/*.dir/Unity/unity_*.cxx"))
    commands_file = build / "compile_commands.json"
    if not commands_file.is_file():
        if not unity_files:
            return []
        raise CheckError(f"{commands_file} is missing (configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON)")
    commands = {}
    for entry in json.loads(commands_file.read_text()):
        commands[pathlib.Path(entry["directory"], entry["file"]).resolve()] = _compile_flags(entry)
    on_disk = {unity.resolve() for unity in unity_files}
    missing = sorted(str(path) for path in commands if path.parent.name == "Unity" and path not in on_disk)
    if missing:
        raise CheckError(f"batches without their unity file (configure again): {', '.join(missing)}")
    batches = []
    for unity in unity_files:
        if unity.resolve() not in commands:
            raise CheckError(f"{unity}: no compile command (a stale batch? configure again)")
        dirs, forced = commands[unity.resolve()]
        members = []
        for line in unity.read_text().splitlines():
            words = line.split(None, 1)
            if words[:1] != ["#include"] or len(words) < 2:
                continue
            included = words[1].strip().strip('"')
            found = next((folder / included for folder in (unity.parent,) + dirs
                          if (folder / included).is_file()), None)
            if found is None:
                raise CheckError(f"{unity}: cannot find {included}")
            members.append(found.resolve())
        batches.append(Batch(unity.parent.parent.name[:-len(".dir")], unity, tuple(members), dirs, forced))
    return batches


def _project_files(source_dir):
    """Every file under source_dir, build and hidden folders left out, by normalised path."""
    files = set()
    for folder, subfolders, names in os.walk(source_dir):
        subfolders[:] = [name for name in subfolders if not name.startswith((".", "build"))]
        files.update(os.path.normpath(os.path.join(folder, name)) for name in names)
    return files


class Includes:
    """The project files each file reaches through its #include lines, searched as the compiler
    does: a quoted name beside the including file first, then the include folders."""

    def __init__(self, source_dir, facts_of):
        self.project = _project_files(pathlib.Path(source_dir).resolve())
        self.facts_of = facts_of  # path -> FileFacts
        self.direct = {}  # (path, include folders) -> project files it includes

    def _find(self, including, quoted, written, dirs):
        """The project file an #include names, or None (a system header, or none at all)."""
        for folder in ((including.parent,) if quoted else ()) + dirs:
            candidate = os.path.normpath(os.path.join(folder, written))
            if candidate in self.project:
                return pathlib.Path(candidate)
        return None

    def reach(self, roots, dirs):
        """Every project file that `roots` include, directly or not."""
        seen, pending = set(), list(roots)
        while pending:
            current = pending.pop()
            key = (current, dirs)
            if key not in self.direct:
                found = (self._find(current, quoted, written, dirs)
                         for quoted, written in self.facts_of(current).includes)
                self.direct[key] = [path for path in found if path is not None]
            for path in self.direct[key]:
                if path not in seen:
                    seen.add(path)
                    pending.append(path)
        return seen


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


def _callable(kind):
    """Whether a name of this kind may take part in an overload set."""
    return kind in ("function", "using")


@dataclasses.dataclass(frozen=True)
class Found:
    """One answer of a lookup and where it comes from."""
    path: pathlib.Path  # the file of the declaration
    line: int
    kind: str  # of what it names (a using-declaration: of what it brings)
    declared_as: str  # the declaration's own kind ("using" for a using-declaration)
    local: bool
    via: tuple = None  # (file, line) of the using-directive that brings it, if one does


class Lookup:
    """Unqualified lookup at namespace granularity, over the declarations of the files a
    translation unit has read so far (a set of paths)."""

    def __init__(self, facts):
        self.namespaces = {()}
        self.declared = {}  # (namespace, name) -> [(path, Decl)]
        self.directives = {}  # path -> [(scope, nominated namespace as written, line)]
        for path, file_facts in facts.items():
            for decl in file_facts.decls:
                self.declared.setdefault((decl.scope, decl.name), []).append((path, decl))
                if decl.kind == "namespace":
                    self.namespaces.add(tuple(decl.what.split("::")))
            if file_facts.directives:
                self.directives[path] = file_facts.directives
        self.nominating = {}  # namespace -> [(path, namespace its using-directive names)]
        for path, directives in self.directives.items():
            for scope, written, _ in directives:
                self.nominating.setdefault(scope, []).append((path, self.resolve(path, scope, written)))
        self.names = {name for _, name in self.declared}
        self.described = {}
        self.applicable = {}

    def resolve(self, path, scope, written):
        """The namespace (tuple) a qualified name written in `scope` of `path` names: searched
        outwards from `scope`, then in the namespaces the file's using-directives nominate."""
        resolved = _resolve(scope, written, self.namespaces)
        if resolved in self.namespaces or written.startswith("::"):
            return resolved
        for directive_scope, nominated, _ in self.directives.get(path, ()):
            if _prefix(directive_scope, scope):
                candidate = _resolve(directive_scope, nominated, self.namespaces) + resolved
                if candidate in self.namespaces:
                    return candidate
        return resolved

    def describe(self, path, decl):
        """(entity, kind): what a declaration names, as far as two declarations may name one
        thing, and the kind of that thing."""
        key = (path, decl)
        if key not in self.described:
            if decl.kind == "alias":
                answer = ("alias", decl.scope, decl.what), decl.kind
            elif decl.kind == "namespace alias":
                answer = ("entity", self.resolve(path, decl.scope, decl.what)), decl.kind
            elif decl.kind == "using":
                answer = self._using_target(path, decl)
            elif decl.local:
                answer = ("local", path, decl.line), decl.kind
            else:
                answer = ("entity", decl.scope + (decl.name,)), decl.kind
            self.described[key] = answer
        return self.described[key]

    def _using_target(self, path, decl):
        """What `using a::b::name;` names: the declarations of `name` that qualified lookup
        finds in a::b (through its using-directives too), when they are one thing."""
        written, _, name = decl.what.rpartition("::")
        target = self.resolve(path, decl.scope, written) if written else ()
        found = {}
        for namespace in self._nominated(target, None):
            for named_path, named in self.declared.get((namespace, name), ()):
                if named.kind != "using":
                    found.setdefault(*self.describe(named_path, named))
        if len(found) == 1:
            return next(iter(found.items()))
        return ("entity", target + (name,)), "using"

    def _nominated(self, namespace, files):
        """The namespace and those its using-directives nominate, transitively (directives of
        `files` only, or of every file when files is None)."""
        result, pending = [], [namespace]
        while pending:
            current = pending.pop()
            if current in result:
                continue
            result.append(current)
            pending.extend(nominated for path, nominated in self.nominating.get(current, ())
                           if files is None or path in files)
        return result

    def _directives_for(self, files, use_scope):
        """(level, path, line, namespaces) of each using-directive of `files` that a lookup from
        `use_scope` meets: the names of `namespaces` answer at `level`."""
        key = (files, use_scope)
        if key not in self.applicable:
            found = []
            for path in files:
                for scope, written, line in self.directives.get(path, ()):
                    if _prefix(scope, use_scope):
                        nominated = self.resolve(path, scope, written)
                        namespaces = self._nominated(nominated, files)
                        found.append((_common(scope, nominated), path, line, namespaces))
            self.applicable[key] = found
        return self.applicable[key]

    def find(self, files, level, name, use_scope):
        """{entity: [Found]} that `name`, looked up from `use_scope`, meets at `level` when the
        files read are `files`."""
        found = {}
        for path, decl in self.declared.get((level, name), ()):
            if path in files:
                entity, kind = self.describe(path, decl)
                found.setdefault(entity, []).append(Found(path, decl.line, kind, decl.kind, decl.local))
        for directive_level, path, line, namespaces in self._directives_for(files, use_scope):
            if directive_level != level:
                continue
            for namespace in namespaces:
                for decl_path, decl in self.declared.get((namespace, name), ()):
                    if decl_path in files:
                        entity, kind = self.describe(decl_path, decl)
                        found.setdefault(entity, []).append(
                            Found(decl_path, decl.line, kind, decl.kind, decl.local, (path, line)))
        return found


@dataclasses.dataclass(frozen=True)
class Clash:
    batch: Batch
    first: pathlib.Path  # the earlier source
    origin: pathlib.Path  # the first source itself, or the header of it that holds the name
    origin_line: int
    second: pathlib.Path
    second_line: int  # None when what it spells stands in a header it includes
    reason: str


class _BatchReplay:
    """Reads the sources of one batch in order, as the compiler does, and collects the clashes."""

    def __init__(self, batch, facts_of, includes, lookup):
        self.batch, self.facts_of, self.lookup = batch, facts_of, lookup
        self.includes = includes
        self.forced = frozenset(batch.forced) | includes.reach(batch.forced, batch.include_dirs)
        self.read = set(self.forced)  # every file read so far
        self.reader = {}  # file -> the source that read it first
        self.order = {}  # file -> its place in the reading order
        self.macros = {}  # macro -> (source, file, line) of what earlier sources leave defined
        self.clashes = []

    def run(self):
        for position, source in enumerate(self.batch.sources):
            # What the source reads compiled alone, and what it is the first of the batch to read.
            alone = frozenset({source} | self.forced | self.includes.reach([source], self.batch.include_dirs))
            first_read = alone - self.read
            self.read |= alone
            if position > 0:
                self.name_clashes(source, alone, frozenset(self.read))
                self.macro_clashes(source, alone, first_read)
            for path in sorted(first_read):
                self.reader.setdefault(path, source)
                self.order.setdefault(path, len(self.order))
                for macro, line in sorted(self.facts_of(path).macros.items()):
                    self.macros[macro] = (source, path, line)
        return self.clashes

    def name_clashes(self, later, alone, together):
        """Every name `later` spells whose lookup meets, in the batch, what it does not meet alone."""
        reported = set()
        uses = sorted(self.facts_of(later).uses.items(), key=lambda item: item[1])
        for (name, use_scope), use_line in uses:
            if name not in self.lookup.names:
                continue
            levels = [use_scope[:depth] for depth in range(len(use_scope), -1, -1)]
            owns = [self.lookup.find(alone, level, name, use_scope) for level in levels]
            if not any(owns):
                continue  # a block-scope or member name, or one only a neighbour declares
            for level, own in zip(levels, owns):
                seen = self.lookup.find(together, level, name, use_scope)
                new = [founds for entity, founds in seen.items() if entity not in own]
                # Two names of one level that cannot overload make the lookup ambiguous: the
                # compiler refuses that itself.
                kinds = [found.kind for founds in list(own.values()) + new for found in founds]
                if own and not any(_callable(kind) for kind in kinds):
                    new = []
                for founds in new:
                    origin, origin_line, what = min((self.origin(found, alone) for found in founds),
                                                    key=lambda item: self.order[item[0]])
                    first = self.reader[origin]
                    if (first, name) in reported:
                        continue
                    reported.add((first, name))
                    whose = "of the first" if origin == first else "of a header only the first includes"
                    how = "joins the overloads" if own else "hides the name"
                    reason = f"`{name}`: {what} {whose} {how} the second finds"
                    self.clashes.append(
                        Clash(self.batch, first, origin, origin_line, later, use_line, reason))
                if seen:
                    break

    @staticmethod
    def origin(found, alone):
        """(file, line, what it is) of what makes `found` new to a source that reads `alone`:
        the using-directive that brings it, or else its declaration."""
        if found.via is not None and found.via[0] not in alone:
            return found.via + ("a using-directive",)
        if found.declared_as == "using":
            return found.path, found.line, "a using-declaration"
        return found.path, found.line, f"a {'file-local ' if found.local else ''}{found.kind}"

    def macro_clashes(self, later, alone, first_read):
        """Every macro earlier sources leave defined that `later`, or a header it reads first,
        spells (a macro of a header `later` includes as well is defined for it anyway)."""
        own_headers = {macro for path in alone - {later} for macro in self.facts_of(path).macros}
        readers = [later] + sorted(first_read - {later})
        for macro, (first, path, line) in sorted(self.macros.items()):
            where = next((reader for reader in readers if macro in self.facts_of(reader).identifiers), None)
            if where is None or macro in own_headers:
                continue
            uses = self.facts_of(where).uses.items()
            spelled_at = min((at for (used, _), at in uses if used == macro), default=None)
            reason = f"macro `{macro}` of the first is still defined in "
            if where == later:
                reason, use_line = reason + "the second", spelled_at
            else:
                at = f"{where.name}:{spelled_at}" if spelled_at else where.name
                reason, use_line = reason + f"{at}, which the second includes", None
            self.clashes.append(Clash(self.batch, first, path, line, later, use_line, reason))


@dataclasses.dataclass
class Report:
    batches: list
    clashes: list
    unbalanced: list  # files read whose braces do not pair up


def check(build_dir, source_dir):
    """Replays every batch under build_dir."""
    batches = read_batches(build_dir)
    facts = {}

    def facts_of(path):
        if path not in facts:
            facts[path] = scan_source(pathlib.Path(path).read_text(errors="replace"))
        return facts[path]

    includes = Includes(source_dir, facts_of)
    for batch in batches:  # every file any batch reads, before the lookup tables are built
        for source in batch.sources:
            facts_of(source)
        for path in includes.reach(batch.forced + batch.sources, batch.include_dirs) | set(batch.forced):
            facts_of(path)
    lookup = Lookup(facts)
    clashes = [clash for batch in batches for clash in _BatchReplay(batch, facts_of, includes, lookup).run()]
    unbalanced = sorted(path for path, file_facts in facts.items() if file_facts.unbalanced)
    return Report(batches, clashes, unbalanced)


def _shown(path, source_dir):
    try:
        return str(pathlib.Path(path).relative_to(pathlib.Path(source_dir).resolve()))
    except ValueError:
        return str(path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="a configured build folder with unity batches")
    parser.add_argument("--source", default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source folder (default: this tool's checkout)")
    args = parser.parse_args(argv)
    try:
        report = check(args.build_dir, args.source)
    except CheckError as error:
        print(f"unity-check: {error}")
        return 2
    if not report.batches:
        print(f"unity-check: no unity batches under {args.build_dir} (configure with BRQ_UNITY=ON)")
        return 2
    for path in report.unbalanced:
        print(f"unity-check: {_shown(path, args.source)}: braces do not pair up at namespace scope; "
              "its names cannot be read")
    for clash in report.clashes:
        origin = f"{_shown(clash.origin, args.source)}:{clash.origin_line}"
        first = origin if clash.origin == clash.first else f"{_shown(clash.first, args.source)} ({origin})"
        second = _shown(clash.second, args.source) + (f":{clash.second_line}" if clash.second_line else "")
        print(f"unity clash in {clash.batch.target} batch {clash.batch.path.name}: "
              f"{first} and {second}: {clash.reason}")
    sources = sum(len(batch.sources) for batch in report.batches)
    if report.clashes or report.unbalanced:
        print(f"unity-check: {len(report.clashes)} clash(es) in {len(report.batches)} batches of {sources} "
              "sources; rename the helper (or list the source under UNITY_SKIP of its component)")
        return 1
    print(f"unity-check: {len(report.batches)} batches of {sources} sources, no file-local name met twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
