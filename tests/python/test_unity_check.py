"""The unity-batch check: two sources compiled as one translation unit must not reach each
other's file-local names (an extra overload, a name that hides the one a source means, a macro
left defined, a using-directive that leaks)."""

import importlib.util
import pathlib
import shutil
import subprocess
import textwrap

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location("unity_check", REPO / "tools" / "unity_check.py")
unity_check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(unity_check)

LIB_HEADERS = {
    "lib_a.hpp": "#pragma once\nnamespace lib_a { int solve(int v); }\n",
    "lib_b.hpp": "#pragma once\nnamespace lib_b { double solve(double v); }\n",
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
]


def run_check(tmp_path, a_text, b_text):
    """Writes a.cpp and b.cpp (and the library headers) as one batch in the form CMake generates,
    and returns the check's exit status and output lines."""
    source, build = tmp_path / "src", tmp_path / "build"
    unity = build / "CMakeFiles" / "demo.dir" / "Unity"
    unity.mkdir(parents=True)
    source.mkdir()
    for name, text in {**LIB_HEADERS, "a.cpp": a_text, "b.cpp": b_text}.items():
        (source / name).write_text(text + "\n")
    (unity / "unity_demo_0_cxx.cxx").write_text(
        '/* generated by CMake */\n\n#include "a.cpp"\n\n#include "b.cpp"\n')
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
        assert "a.cpp:" in clashes[0] and "b.cpp:" in clashes[0] and f"`{name}`" in clashes[0]


def test_no_batches_is_an_error(tmp_path, capsys):
    (tmp_path / "build").mkdir()
    assert unity_check.main([str(tmp_path / "build"), "--source", str(tmp_path)]) == 2
    assert "no unity batches" in capsys.readouterr().out


def test_the_tree_has_no_clash(tmp_path, capsys):
    # Configured afresh (no compile), as `make unity-check` does: a build folder may hold stale
    # batches of sources since moved or removed.
    if shutil.which("cmake") is None:
        pytest.skip("cmake is not installed")
    subprocess.run(["cmake", "--log-level=WARNING", "-S", str(REPO), "-B", str(tmp_path), "-G", "Ninja",
                    "-DBRQ_TESTS=ON", "-DBRQ_PYTHON=ON", "-DBRQ_UNITY=ON"], check=True, capture_output=True)
    status = unity_check.main([str(tmp_path), "--source", str(REPO)])
    assert status == 0, capsys.readouterr().out
