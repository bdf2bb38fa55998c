"""A failed arc-length step: its text quotes the last residual its last attempt formed against the
real tolerance, names the element that ended the attempt, and says so when the attempt made no
iteration."""

import math
import re

import pytest

import brasquel

NUMBER = r"\d\.\d{3}e-?\d+"
PREFIX = "arc-length trace failed: arc-length trace: "


def cantilever(bars, mz, fy=0.0):
    """A 'plane' cantilever along X, EI = 1, L = 1, in `bars` bars, under a tip moment and force."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i / bars, 0.0, 0.0) for i in range(bars + 1)]
    mat, sec = m.add_material(E=1.0), m.add_section(sx=1.0e4, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rz")
    m.load_case().nodal_force(nodes[-1], fy=fy, mz=mz)
    return m


# Each step too long for the bars: the predicted point of the first bends a bar past the small-local-
# rotation guard before any residual is formed; in the second the predictor is fine and the first
# correction throws the tip past it. A residual of "inf > tol 0" was quoted for both.
@pytest.mark.parametrize(
    "model, arc_length, ending",
    [
        (lambda: cantilever(4, math.pi / 2), 3.0,
         r"no iteration: bar \d failed at the predicted point: local deformational rotation \|s\| = \S+ exceeds the "
         r"EICR small-local-rotation guard 0\.7 \(refine the mesh or add substeps\)"),
        (lambda: cantilever(2, 1.0, fy=0.3), 1.5,
         rf"(?P<iterations>[1-9]\d*) iterations, residual (?P<residual>{NUMBER}) > tol (?P<tol>{NUMBER}), then bar \d "
         r"failed at the corrected point: .+"),
    ],
    ids=["at the predictor", "after a correction"],
)
def test_a_failed_step_quotes_what_its_last_attempt_formed(model, arc_length, ending):
    with pytest.raises(ValueError) as info:
        model().arc_length_trace(arc_length, max_cuts=0, max_steps=40)
    text = str(info.value)
    fired = re.fullmatch(
        re.escape(PREFIX) + rf"step (\d+) failed after 0 cuts \(last attempt: Delta l = {NUMBER}, " + ending
        + r"\); \d+ converged points retained", text)
    assert fired, text
    if "residual" in fired.groupdict():
        assert math.isfinite(float(fired["residual"])) and float(fired["residual"]) > float(fired["tol"]) > 0.0


# A step that runs out of corrector iterations quotes the residual of its last iterate and the
# tolerance the options make of it: the same iterate under tol_rel 1e-6 and 1e-12.
def test_a_step_out_of_iterations_quotes_its_residual_and_tolerance():
    quoted = []
    for tol_rel in (1e-6, 1e-12):
        with pytest.raises(ValueError) as info:
            cantilever(4, math.pi / 2).arc_length_trace(1.0, max_cuts=0, max_iterations=1, tol_rel=tol_rel)
        fired = re.fullmatch(
            re.escape(PREFIX) + r"step 1 failed after 0 cuts \(last attempt: Delta l = 1\.000e0, 1 iterations, "
            rf"residual ({NUMBER}) > tol ({NUMBER})\); 1 converged points retained", str(info.value))
        assert fired, str(info.value)
        quoted.append(tuple(map(float, fired.groups())))
    (residual, tol), (same_residual, finer_tol) = quoted
    assert math.isfinite(residual) and residual > tol > 0.0
    assert same_residual == residual
    assert finer_tol == pytest.approx(1e-6 * tol, rel=2e-3)  # three decimals each
