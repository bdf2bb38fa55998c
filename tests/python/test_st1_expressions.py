"""The ST1 expression evaluator against Python's evaluation of the same text.

Generated expressions over + - * / ** (unary signs, parentheses, functions) must give Python's
float result exactly; where Python raises, the evaluator must report a non-finite value. Runs
the line evaluator built with the C++ tests.
"""

import math
import os
import pathlib
import subprocess

import numpy as np
import pytest
from hypothesis import HealthCheck, assume, given, settings, strategies as st

REPO = pathlib.Path(__file__).resolve().parents[2]
TOOL = pathlib.Path(os.environ.get("BRQ_BUILD_DIR", REPO / "build")) / "brq-st1" / "st1_eval_lines"
NON_FINITE = "error: expression evaluated to a non-finite value (division by zero, or sqrt/log of a negative)"
FUNCTIONS = ["abs", "int", "sqrt", "exp", "log", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh"]


@pytest.fixture(scope="module")
def evaluator():
    if not TOOL.exists():
        pytest.skip("the line evaluator is built only with BRQ_TESTS=ON")
    proc = subprocess.Popen([str(TOOL)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(text):
        proc.stdin.write(text + "\n")
        proc.stdin.flush()
        return proc.stdout.readline().rstrip("\n")

    yield run
    proc.stdin.close()
    proc.wait()


# Python's own evaluation: floats and the math module, which raises where C returns NaN or inf.
def _py_function(name):
    if name == "abs":
        return math.fabs
    if name == "int":
        return lambda x: float(math.trunc(x))
    return getattr(math, name)


PY_NAMES = {name: _py_function(name) for name in FUNCTIONS} | {"pi": math.pi, "__builtins__": {}}


# IEEE arithmetic without exceptions: tells an infinity absorbed later (atan(1/0)) from a real
# non-finite result.
class Ieee:
    __slots__ = ("v",)

    def __init__(self, v):
        self.v = np.float64(v)

    def __add__(self, o):
        return Ieee(self.v + o.v)

    def __sub__(self, o):
        return Ieee(self.v - o.v)

    def __mul__(self, o):
        return Ieee(self.v * o.v)

    def __truediv__(self, o):
        return Ieee(self.v / o.v)

    def __pow__(self, o):
        return Ieee(np.power(self.v, o.v))

    def __neg__(self):
        return Ieee(-self.v)

    def __pos__(self):
        return self


def _ieee_function(name):
    f = {"abs": np.fabs, "int": np.trunc, "asin": np.arcsin, "acos": np.arccos, "atan": np.arctan}.get(name)
    f = f or getattr(np, name)
    return lambda x: Ieee(f(x.v))


IEEE_NAMES = {name: _ieee_function(name) for name in FUNCTIONS} | {"pi": Ieee(math.pi), "Ieee": Ieee, "__builtins__": {}}

LITERALS = ["0", "1", "2", "3", "7", "10", "0.5", "0.1", "2.5", "1e3", "pi"]


@st.composite
def expressions(draw, depth=0):
    """An expression as (ST1 text, Python text, IEEE-model text)."""
    kind = draw(st.sampled_from(["leaf"] * 2 + ["binary", "power", "unary", "paren", "call"] if depth < 4 else ["leaf"]))
    if kind == "leaf":
        lit = draw(st.sampled_from(LITERALS))
        py = lit if lit == "pi" or "." in lit or "e" in lit else lit + ".0"
        return lit, py, py if lit == "pi" else f"Ieee({py})"
    if kind == "binary":
        a, b = draw(expressions(depth + 1)), draw(expressions(depth + 1))
        op = draw(st.sampled_from(["+", "-", "*", "/"]))
        return tuple(f"{x}{op}{y}" for x, y in zip(a, b))
    if kind == "power":
        a, b = draw(expressions(depth + 1)), draw(expressions(depth + 1))
        return tuple(f"{x}**{y}" for x, y in zip(a, b))
    if kind == "unary":
        a = draw(expressions(depth + 1))
        sign = draw(st.sampled_from(["-", "+", "--", "-+"]))
        return tuple(sign + x for x in a)
    if kind == "paren":
        return tuple(f"({x})" for x in draw(expressions(depth + 1)))
    name = draw(st.sampled_from(FUNCTIONS))
    return tuple(f"{name}({x})" for x in draw(expressions(depth + 1)))


# Fixed examples on every run: no seed, no example database, no deadline, and no health check
# that could fail on a slow or busy machine.
@settings(
    max_examples=600,
    derandomize=True,
    database=None,
    deadline=None,
    suppress_health_check=list(HealthCheck),
)
@given(expressions())
def test_expressions_match_python(evaluator, expr):
    st1_text, py_text, ieee_text = expr
    assume(len(st1_text) <= 120)
    got = evaluator(st1_text)
    try:
        expected = eval(py_text, PY_NAMES)  # noqa: S307 - generated arithmetic only
        raised = isinstance(expected, complex)
    except (ZeroDivisionError, OverflowError, ValueError, TypeError):
        raised = True
    if raised or not math.isfinite(expected):
        with np.errstate(all="ignore"):
            model = eval(ieee_text, IEEE_NAMES)  # noqa: S307
        absorbed = raised and bool(np.isfinite(model.v))
        assume(not absorbed)
        assert got == NON_FINITE, st1_text
    else:
        assert not got.startswith("error"), (st1_text, got)
        assert float.fromhex(got) == expected, st1_text


@pytest.mark.parametrize(
    "text, expected",
    [
        ("2**3**2", 512.0),
        ("-2**2", -4.0),
        ("2**-1", 0.5),
        ("+-+3", -3.0),
        ("sin(pi/2)", 1.0),
        ("atan(1/0)", math.pi / 2),
        ("(" * 19 + "7" + ")" * 19, 7.0),
    ],
)
def test_examples(evaluator, text, expected):
    assert float.fromhex(evaluator(text)) == expected


@pytest.mark.parametrize("text", ["1/0", "log(-1)", "0*log(0)", "sqrt(-1)"])
def test_non_finite(evaluator, text):
    assert evaluator(text) == NON_FINITE


def test_twenty_parentheses_are_too_deep(evaluator):
    assert evaluator("(" * 20 + "7" + ")" * 20) == "error: expression nesting too deep"
