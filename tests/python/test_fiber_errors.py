"""Every refusal of the fibre laws, the hysteretic laws and the fibre-section functions, with its
exact text; where several checks could fail, the case shows which one comes first."""

import pytest

import brasquel as b

NAN, INF = float("nan"), float("inf")
PR = b.fiber_law_ec2_parabola_rectangle
BL = b.fiber_law_ec3_bilinear
TS = b.fiber_law_tension_softening
SH = b.fiber_law_ec2_strain_hardening
SG = b.fiber_law_ec2_sargin
HL = b.HystereticFiberLaw
STEEL_STATE = HL.steel_kinematic(2e11, 5e8, 0.0).initial_state()
STEEL = BL(2e11, 5e8)
ONE = [(0.0, 0.0, 1.0, 0)]
SPREAD = [(0.0, 0.0, 1.0, 0), (0.0, 1.0, 1.0, 0), (1.0, 0.0, 1.0, 0)]
TS_OK = (20e6, 0.002, 0.0035, 2.0, 3e10, 2e6, 100.0, 0.1)
FCK_RANGE = "f_ck = {} Pa is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]"
EPS_U = "eps_u must exceed the yield strain f_y/E"


def ts(**changed):
    names = ("fcd", "eps_c2", "eps_cu2", "n", "e_ct", "ft", "gf", "lc")
    values = dict(zip(names, TS_OK))
    values.update(changed)
    return lambda: TS(*values.values())


CASES = [
    # parabola-rectangle: fck finite, fcd finite, fcd > 0, then the Table 3.1 range
    (lambda: PR(NAN, NAN), "fck must be finite"),
    (lambda: PR(95e6, INF), "fcd must be finite"),
    (lambda: PR(95e6, 0.0), "fcd must be > 0"),
    (lambda: PR(95e6, 20e6), FCK_RANGE.format("95000000")),
    (lambda: PR(90_000_001, 20e6), FCK_RANGE.format("90000001")),
    (lambda: PR(0.0, 20e6), FCK_RANGE.format("0")),
    (lambda: PR(-1.5, 20e6), FCK_RANGE.format("-1.5")),
    # bilinear: both finite, then both positive, then the bound
    (lambda: BL(NAN, -1.0), "e must be finite"),
    (lambda: BL(-1.0, NAN), "fy must be finite"),
    (lambda: BL(-1.0, -1.0), "e must be > 0"),
    (lambda: BL(2e11, 0.0), "fy must be > 0"),
    (lambda: BL(2e11, 5e8, 0.0025), EPS_U),
    (lambda: BL(2e11, 5e8, -0.01), EPS_U),
    (lambda: BL(2e11, 5e8, INF), EPS_U),
    # tension softening: each parameter finite then positive before the next, then eps_c2 <= eps_cu2
    (ts(fcd=-1.0, eps_c2=NAN), "fcd must be > 0"),
    (ts(eps_cu2=NAN, n=-1.0), "eps_cu2 must be finite"),
    (ts(e_ct=0.0), "e_ct must be > 0"),
    (ts(gf=0.0), "gf must be > 0"),
    (ts(lc=INF), "lc must be finite"),
    (ts(eps_c2=0.004), EPS_U),
    # strain hardening: all finite, then the positive ones, then k, then the yield strain, then eps_ud
    (lambda: SH(-1.0, 5e8, NAN, 0.05, 0.04), "k must be finite"),
    (lambda: SH(2e11, 5e8, 0.5, 0.0, 0.04), "eps_uk must be > 0"),
    (lambda: SH(2e11, 5e8, 1.0, 0.05, 0.04), "hardening ratio k = f_t/f_y must be > 1"),
    (lambda: SH(2e11, 5e8, 1.08, 0.0025, 0.0025), EPS_U),
    (lambda: SH(2e11, 5e8, 1.08, 0.05, 0.0025), EPS_U),
    (lambda: SH(2e11, 5e8, 1.08, 0.04, 0.05), "eps_ud must not exceed eps_uk (the inclined branch ends at eps_uk)"),
    # Sargin: each finite then positive, then eps_cu1 >= eps_c1, then the pole
    (lambda: SG(-1.0, NAN, 0.0022, 0.0035), "fcm must be > 0"),
    (lambda: SG(38e6, 33e9, INF, 0.0035), "eps_c1 must be finite"),
    (lambda: SG(38e6, 33e9, 0.0022, 0.0), "eps_cu1 must be > 0"),
    (lambda: SG(38e6, 1e9, 0.0022, 0.002), EPS_U),
    # hysteretic laws
    (lambda: HL.steel_kinematic(NAN, -1.0, 2.0), "e must be finite"),
    (lambda: HL.steel_kinematic(2e11, -1.0, NAN), "b must be finite"),
    (lambda: HL.steel_kinematic(2e11, 0.0, 2.0), "fy must be > 0"),
    (lambda: HL.steel_kinematic(2e11, 5e8, 1.0), "hardening ratio b = E_t/E must lie in [0, 1)"),
    (lambda: HL.steel_kinematic(2e11, 5e8, -0.1), "hardening ratio b = E_t/E must lie in [0, 1)"),
    (lambda: HL.concrete_no_tension(-1.0, NAN, 0.0035, 2.0, 30e9), "fcd must be > 0"),
    (lambda: HL.concrete_no_tension(20e6, 0.002, 0.0035, 2.0, INF), "e_unl must be finite"),
    (lambda: HL.concrete_no_tension(20e6, 0.0035, 0.002, 2.0, 30e9), "eps_cu2 must not be below eps_c2"),
    (lambda: HL.ec2_concrete_no_tension(NAN, 0.0, 0.0), "fck must be finite"),
    (lambda: HL.ec2_concrete_no_tension(95e6, 0.0, 0.0), "fcd must be > 0"),
    (lambda: HL.ec2_concrete_no_tension(95e6, 20e6, 0.0), "e_unl must be > 0"),
    (lambda: HL.ec2_concrete_no_tension(0.0, 20e6, 30e9),
     "f_ck = 0 is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]"),
    (lambda: HL.steel_kinematic(2e11, 5e8, 0.0).update(STEEL_STATE, NAN),
     "eps must be finite"),
    (lambda: HL.ec2_concrete_no_tension(30e6, 20e6, 30e9).update(STEEL_STATE, 0.0),
     "the supplied fibre state does not match the law (steel state vs concrete law or vice-versa)"),
    # fibre sections: fibres in order, then the plane
    (lambda: b.fiber_resultants([], [STEEL], 0, 0, 0), "fiber engine needs at least one fiber"),
    (lambda: b.fiber_resultants(ONE + [(0.0, 0.0, 1.0, 1)], [STEEL], 0, 0, 0),
     "fiber 1 references law 1, but only 1 laws were supplied"),
    (lambda: b.fiber_tangent_resultants([], [], (NAN, 0.0, 0.0)), "fiber engine needs at least one fiber"),
    (lambda: b.fiber_tangent_resultants(ONE + [(0.0, INF, -1.0, 5)], [STEEL], (NAN, 0.0, 0.0)),
     "fiber 1 has a non-finite coordinate or area"),
    (lambda: b.fiber_tangent_resultants([(0.0, 0.0, -1.0, 5)], [STEEL], (0.0, 0.0, 0.0)),
     "fiber 0 has a negative area"),
    (lambda: b.fiber_tangent_resultants([(0.0, 0.0, 1.0, 1)], [STEEL], (NAN, 0.0, 0.0)),
     "fiber 0 references law 1, but only 1 laws were supplied"),
    (lambda: b.fiber_tangent_resultants(ONE, [STEEL], (0.0, 0.0, INF)), "strain plane must be finite"),
    (lambda: b.fiber_resultants(ONE, [STEEL], 0.0, NAN, 0.0), "strain plane must be finite"),
    (lambda: b.fiber_solve_axial(ONE, [STEEL], INF, 0.0, 0.0), "curvature must be finite"),
    (lambda: b.fiber_solve_axial(ONE, [STEEL], 0.0, 0.0, NAN), "n_target must be finite"),
    (lambda: b.fiber_solve_axial(ONE, [STEEL], 0.0, 0.0, 1e12),
     "strain plane unreachable: axial bracket failed after 20 iterations"),
    (lambda: b.fiber_solve_resultants(ONE, [STEEL], (0.0, 0.0, 0.0), max_iterations=0),
     "bad engine options: max_iterations must be >= 1"),
    (lambda: b.fiber_solve_resultants(ONE, [STEEL], (NAN, 0.0, 0.0)), "targets must be finite"),
    (lambda: b.fiber_solve_resultants(ONE, [STEEL], (1.0, 0.0, 0.0)),
     "sup-tangent section matrix is singular: the fiber layout cannot resist one of (N, Mz, My) "
     "\u2014 spread the fibers in both y and z"),
    (lambda: b.fiber_solve_resultants(SPREAD, [STEEL], (1e12, 0.0, 0.0), max_iterations=5),
     "strain plane unreachable: section state determination failed after 5 iterations"),
    (lambda: b.fiber_m_kappa([], [], 0.0, [(0.0, 0.0)]), "fiber engine needs at least one fiber"),
    (lambda: b.fiber_interaction(SPREAD, [STEEL], 0.0, [0.0]),
     "interaction capacity needs at least one fiber with a strain-limited law"),
    (lambda: b.fiber_interaction(SPREAD, [BL(2e11, 5e8, 0.01)], 0.0, [0.0, NAN]), "alpha must be finite"),
]


@pytest.mark.parametrize("call, message", CASES)
def test_refusal_text(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert info.type is ValueError
    assert str(info.value) == message
