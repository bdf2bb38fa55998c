"""The unity-batch check: two sources compiled as one translation unit must not reach what the
other declares for itself, or through a header only it includes (an extra overload or operator, a
name that hides the one a source means, a macro left defined, a using-directive that leaks)."""

import json
import pathlib
import shutil
import subprocess
import sys
import textwrap

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tools"))
import unity_check  # noqa: E402

LIB_HEADERS = {
    "lib_a.hpp": "#pragma once\nnamespace lib_a { int solve(int v); }\n",
    "lib_b.hpp": "#pragma once\nnamespace lib_b { double solve(double v); }\n",
    # a namespace that reaches lib_a's names through a using-directive
    "lib_c.hpp": '#pragma once\n#include "lib_a.hpp"\nnamespace lib_c { using namespace lib_a; }\n',
    # a type with its operator
    "vec.hpp": "#pragma once\nnamespace geo { struct V { double x; }; V operator+(const V& a, const V& b); }\n",
    # a header with a file-local helper of its own
    "helpers.hpp": "#pragma once\nnamespace { int scaled(int v) { return 2 * v; } }\n",
}

# (what is varied, a.cpp, b.cpp (compiled after a.cpp in one batch), the name that clashes or None)
CASES = [
    ("one helper name, two signatures in the anonymous namespace",
     "namespace { int scaled(int v) { return 2 * v; } }\nint use_a() { return scaled(1); }",
     "namespace { double scaled(double v) { return 3 * v; } }\ndouble use_b() { return scaled(1); }",
     "scaled"),
    ("a static function and an anonymous one in one named namespace",
     "namespace brq { static int pick(int v) { return v; } }",
     "namespace brq {\nnamespace { long pick(long v) { return v; } }\nlong use() { return pick(2); }\n}",
     "pick"),
    ("a function template beside a function",
     "namespace { template <class T> T twice(T v) { return v + v; } }",
     "namespace { int twice(int v) { return 2 * v; } }\nint use() { return twice(2); }",
     "twice"),
    ("distinct names",
     "namespace { int scaled_a(int v) { return v; } }",
     "namespace { double scaled_b(double v) { return v; } }",
     None),
    ("one name in two sibling namespaces",
     "namespace brq::io { namespace { int parse(int v) { return v; } } }",
     "namespace brq::st1 { namespace { double parse(double v) { return v; } double use() { return parse(1); } } }",
     None),
    ("an earlier inner helper hides a later outer one",
     "namespace brq { namespace { int limit(int v) { return v; } } }",
     "namespace { double limit(double v) { return v; } }\nnamespace brq { double use() { return limit(0.5); } }",
     "limit"),
    ("an earlier outer helper is hidden by a later inner one",
     "namespace { int limit(int v) { return v; } }",
     "namespace brq {\nnamespace { double limit(double v) { return v; } }\ndouble use() { return limit(0.5); }\n}",
     None),
    ("a namespace-scope constant hides the global one the later source means",
     "namespace brq { constexpr double kTol = 1e-6; }",
     "constexpr double kTol = 1e-12;\nnamespace brq { bool small(double v) { return v < kTol; } }",
     "kTol"),
    ("a file-scope alias hides another",
     "namespace brq { using Real = float; }",
     "using Real = double;\nnamespace brq { Real half(Real v) { return v / 2; } }",
     "Real"),
    ("one alias spelled alike in both",
     "namespace { using Index = long; }",
     "namespace { using Index = long; }\nIndex next(Index i) { return i + 1; }",
     None),
    ("a file-local type hides the one the later source means",
     "namespace brq { namespace { struct Options { int depth; }; } }",
     "struct Options { double depth; };\nnamespace brq { double depth(Options o) { return o.depth; } }",
     "Options"),
    ("a macro left defined",
     "#define HALF(x) ((x) / 2)\nint halve(int v) { return HALF(v); }",
     "namespace { double HALF(double x) { return x * 0.5; } }",
     "HALF"),
    ("a macro undefined at the end of its source",
     "#define HALF(x) ((x) / 2)\nint halve(int v) { return HALF(v); }\n#undef HALF",
     "namespace { double HALF(double x) { return x * 0.5; } }",
     None),
    ("a macro of the later source that the earlier one spells",
     "namespace { double HALF(double x) { return x * 0.5; } }",
     "#define HALF(x) ((x) / 2)\nint halve(int v) { return HALF(v); }",
     None),
    ("a using-directive that brings a helper's name",
     '#include "lib_a.hpp"\nnamespace { using namespace lib_a; }',
     "namespace { double solve(double v) { return v; } }\ndouble use() { return solve(2); }",
     "solve"),
    ("two using-directives whose namespaces share a function name",
     '#include "lib_a.hpp"\nnamespace { using namespace lib_a; }\nint use_a() { return solve(1); }',
     '#include "lib_b.hpp"\nnamespace { using namespace lib_b; }\ndouble use_b() { return solve(2); }',
     "solve"),
    ("one using-directive in both",
     '#include "lib_a.hpp"\nnamespace { using namespace lib_a; }\nint use_a() { return solve(1); }',
     '#include "lib_a.hpp"\nnamespace { using namespace lib_a; }\nint use_b() { return solve(2); }',
     None),
    ("a using-declaration beside a helper",
     '#include "lib_b.hpp"\nnamespace { using lib_b::solve; }',
     "namespace { int solve(int v) { return v; } }\nint use() { return solve(2); }",
     "solve"),
    ("the name only in comments, strings and class members",
     "namespace { int scaled(int v) { return v; } }",
     '// scaled(2.0) is not called here\nconst char* kText = R"({ scaled(")";\n'
     "struct Box { int scaled() const { return 1; } int area() const { return scaled(); } };",
     None),
    ("a using-declaration and a using-directive that reach one function",
     '#include "lib_c.hpp"\nnamespace { using namespace lib_c; }',
     '#include "lib_a.hpp"\nnamespace { using lib_a::solve; }\nint use() { return solve(2); }',
     None),
    ("a helper of external linkage that no header declares",
     "namespace brq { int pick(int v) { return v; } }",
     "namespace brq {\nnamespace { long pick(long v) { return v; } }\nlong use() { return pick(2); }\n}",
     "pick"),
    # Operators: an operator expression looks its operator up as a call does.
    ("a file-local operator<< beside a template one",
     "#include <ostream>\n#include <vector>\n"
     "namespace { std::ostream& operator<<(std::ostream& o, const std::vector<double>& v) { return o << v.size(); } }",
     "#include <ostream>\n#include <vector>\n"
     "namespace { template <class T> std::ostream& operator<<(std::ostream& o, const std::vector<T>& v) { return o; } }\n"
     "void print(std::ostream& o, const std::vector<double>& v) { o << v; }",
     "operator<<"),
    ("a greedy operator== template beside a file-local one",
     "namespace { struct Pair { int a; }; bool operator==(const Pair& x, const Pair& y) { return x.a == y.a; } }",
     "namespace { template <class T> bool operator==(const T&, const T&) { return false; } }\n"
     "bool same(int a, int b) { return a == b; }",
     "operator=="),
    ("an operator expression that meets a neighbour's operator",
     "namespace geo { namespace { template <class T> T operator+(const T& a, const T&) { return a; } } }",
     '#include "vec.hpp"\nnamespace geo { V twice(const V& v) { return v + v; } }',
     "operator+"),
    ("two PrintTo for GoogleTest",
     "#include <ostream>\nnamespace brq::testing { namespace { void PrintTo(int v, std::ostream* os) { *os << v; } } }",
     "#include <ostream>\nnamespace brq::testing { namespace { void PrintTo(double v, std::ostream* os) { *os << v; } } }",
     "PrintTo"),
    # Preprocessor conditionals: no branch is evaluated, none may hide a declaration.
    ("a helper in the #else branch",
     "#ifdef FAST\nnamespace { int other(int v) { return v; } }\n#else\nnamespace { int scaled(int v) { return v; } }\n#endif",
     "namespace { double scaled(double v) { return v; } }\ndouble use() { return scaled(1); }",
     "scaled"),
    ("a helper after branches that each open a function",
     "#ifdef FAST\nint run(int v) {\n#else\nint run(long v) {\n#endif\n  return 0;\n}\n"
     "namespace { int scaled(int v) { return v; } }",
     "namespace { double scaled(double v) { return v; } }\ndouble use() { return scaled(1); }",
     "scaled"),
    ("a helper after an #if 0 block that does not parse",
     "#if 0\nvoid draft( {\n#endif\nnamespace { int scaled(int v) { return v; } }",
     "namespace { double scaled(double v) { return v; } }\ndouble use() { return scaled(1); }",
     "scaled"),
    # Headers: what only the earlier source includes is new to the later one.
    ("a header's file-local helper that only the first includes",
     '#include "helpers.hpp"',
     "namespace { double scaled(double v) { return v; } }\ndouble use() { return scaled(1); }",
     "scaled"),
    ("a header's file-local helper that both include",
     '#include "helpers.hpp"',
     '#include "helpers.hpp"\nint use() { return scaled(1); }',
     None),
    ("a header's function that only the first includes",
     '#include "lib_b.hpp"',
     "namespace lib_b { namespace { int solve(int v) { return v; } } int use() { return solve(1); } }",
     "solve"),
    ("a macro that reaches a header the second includes first",
     '#define solve(v) (v)\nint twice(int v) { return 2 * solve(v); }',
     '#include "lib_a.hpp"',
     "solve"),
]

# Code the scanner must read through: a.cpp holds it, with a helper after or inside it that
# b.cpp's call meets.
READ_THROUGH = [
    ("a raw string with braces and quotes", 'const char* kJson = R"x({"a": "}"})x";\n'),
    ("digit separators and character literals", "constexpr long kBig = 1'000'000;\nconstexpr char kQuote = '\\'';\n"),
    ("attributes", "[[nodiscard]] static int parse [[maybe_unused]] (int v) { return v; }\n"),
    ("a function the scanner cannot name", "static int parse __attribute__((unused)) (int v) { return v; }\n"),
    ('an extern "C" block', 'extern "C" { static int c_side(int v) { return v; } }\n'),
    ("a lambda at namespace scope", "const auto add = [](int a, int b) { return a + b; };\n"),
    ("a class with a constructor's member braces and a hidden friend",
     "struct S { S() : v{1} {} friend bool operator==(S, S) { return true; } int v; };\n"),
    ("a concept and a constrained template",
     "template <class T> concept Small = sizeof(T) < 8;\n"
     "template <Small T> T pass(T v) requires (sizeof(T) > 0) { return v; }\n"),
    ("static_assert and using enum",
     'enum class Side { left, right };\nstatic_assert(sizeof(Side) > 0, "{");\nusing enum Side;\n'),
    ("an inline namespace", "inline namespace v1 {\n"),
    ("nested anonymous namespaces", "namespace {\n"),
]
CASES += [(f"a helper after {what}", text + "namespace { int scaled(int v) { return v; } }" + "\n}" * text.count("{\n"),
           "namespace { double scaled(double v) { return v; } }\ndouble use() { return scaled(1); }", "scaled")
          for what, text in READ_THROUGH]


def run_check(tmp_path, a_text, b_text):
    """Writes a.cpp and b.cpp (and the library headers) as one batch, with its compile command, in
    the form CMake generates, and returns the check's exit status."""
    source, build = tmp_path / "src", tmp_path / "build"
    unity = build / "CMakeFiles" / "demo.dir" / "Unity"
    unity.mkdir(parents=True)
    source.mkdir()
    for name, text in {**LIB_HEADERS, "a.cpp": a_text, "b.cpp": b_text}.items():
        (source / name).write_text(text + "\n")
    (unity / "unity_demo_0_cxx.cxx").write_text(
        '/* generated by CMake */\n\n#include "a.cpp"\n\n#include "b.cpp"\n')
    (build / "compile_commands.json").write_text(json.dumps([{
        "directory": str(build), "file": str(unity / "unity_demo_0_cxx.cxx"),
        "command": f"c++ -I{source} -o unity_demo_0_cxx.cxx.o -c {unity / 'unity_demo_0_cxx.cxx'}"}]))
    return unity_check.main([str(build), "--source", str(source)])


@pytest.mark.parametrize("what, a_text, b_text, name", CASES, ids=[case[0] for case in CASES])
def test_names_that_meet_in_a_batch(tmp_path, capsys, what, a_text, b_text, name):
    status = run_check(tmp_path, textwrap.dedent(a_text), textwrap.dedent(b_text))
    clashes = [line for line in capsys.readouterr().out.splitlines() if line.startswith("unity clash")]
    if name is None:
        assert (status, clashes) == (0, [])
    else:
        assert status == 1
        assert len(clashes) == 1, clashes
        first, second = clashes[0].split(": ", 1)[1].split(" and ", 1)
        assert first.startswith("a.cpp") and second.startswith("b.cpp") and f"`{name}`" in second


def test_braces_that_do_not_pair_up_fail(tmp_path, capsys):
    # The rest of a.cpp would be read as the body of run(): the check cannot vouch for it.
    status = run_check(tmp_path, "int run(int v) {\n  return v;\nnamespace { int scaled(int v) { return v; } }",
                       "namespace { double scaled(double v) { return v; } }")
    assert status == 1
    assert "a.cpp: braces do not pair up" in capsys.readouterr().out


@pytest.mark.parametrize("damage, message", [
    (lambda build: shutil.rmtree(build), "no unity batches"),
    (lambda build: (build / "compile_commands.json").unlink(), "compile_commands.json is missing"),
    (lambda build: next(build.rglob("unity_*.cxx")).unlink(), "without their unity file"),
], ids=["no build folder", "no compile commands", "a batch removed after configuring"])
def test_nothing_to_check_is_an_error(tmp_path, capsys, damage, message):
    run_check(tmp_path, "int a();", "int b();")
    capsys.readouterr()
    damage(tmp_path / "build")
    assert unity_check.main([str(tmp_path / "build"), "--source", str(tmp_path / "src")]) == 2
    assert message in capsys.readouterr().out


def test_the_tree_has_no_clash(tmp_path, capsys):
    # Configured afresh (no compile), as `make unity-check` does: a build folder may hold stale
    # batches of sources since moved or removed.
    if shutil.which("cmake") is None:
        pytest.skip("cmake is not installed")
    subprocess.run(["cmake", "--log-level=WARNING", "-S", str(REPO), "-B", str(tmp_path), "-G", "Ninja",
                    "-DBRQ_TESTS=ON", "-DBRQ_PYTHON=ON", "-DBRQ_UNITY=ON"], check=True, capture_output=True)
    status = unity_check.main([str(tmp_path), "--source", str(REPO)])
    assert status == 0, capsys.readouterr().out
