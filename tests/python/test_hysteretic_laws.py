"""HystereticFiberLaw stepped through cyclic strain histories: the steel loop, concrete unloading
to its crack-closing strain, and histories branched from an old state."""

import inspect

import pytest

import brasquel

Law = brasquel.HystereticFiberLaw


def run(law, strains, state=None):
    state = state or law.initial_state()
    out = []
    for eps in strains:
        sigma, tangent, state = law.update(state, eps)
        out.append((sigma, tangent, state))
    return out


def test_steel_cycle_without_hardening():
    steps = run(Law.steel_kinematic(2e11, 4e8, 0.0), [0.003, 0.0, -0.003, 0.0, 0.003])
    assert [s / 1e6 for s, _, _ in steps] == pytest.approx([400, -200, -400, 200, 400], rel=1e-12)
    assert [t for _, t, _ in steps] == [0.0, 2e11, 0.0, 2e11, 0.0]
    assert [st.plastic_strain for _, _, st in steps] == pytest.approx([0.001, 0.001, -0.001, -0.001, 0.001], rel=1e-12)
    assert all(st.eps == eps and st.sigma == s for (s, _, st), eps in zip(steps, [0.003, 0.0, -0.003, 0.0, 0.003]))


def test_steel_hardening_tangent():
    e, b = 2e11, 0.01
    sigma, tangent, _ = run(Law.steel_kinematic(e, 4e8, b), [0.004])[0]
    # the return mapping's consistent tangent is E*H/(E + H) = b*E with H = E*b/(1 - b)
    assert tangent == pytest.approx(b * e, rel=1e-12)
    assert sigma == pytest.approx(4e8 + b * e * (0.004 - 0.002), rel=1e-12)


def test_concrete_unloads_to_crack_closing_and_reloads_at_e_unl():
    fcd, e_unl = 20e6, 30e9
    law = Law.concrete_no_tension(fcd, 0.002, 0.0035, 2.0, e_unl)
    first = law.initial_state()
    assert (first.eps, first.sigma, first.tangent, first.plastic_strain) == (0.0, 0.0, 0.0, 0.0)
    closing = -0.002 + fcd / e_unl
    steps = run(law, [-0.001, -0.002, -0.0015, -0.001, 0.0005, -0.0015, -0.0025])
    sigma, tangent = [s for s, _, _ in steps], [t for _, t, _ in steps]
    assert sigma[0] == pytest.approx(-15e6, rel=1e-12) and tangent[0] == pytest.approx(1e10, rel=1e-12)
    assert (sigma[1], tangent[1]) == (-20e6, 0.0)
    assert steps[1][2].plastic_strain == pytest.approx(closing, rel=1e-12)
    assert sigma[2] == pytest.approx(-fcd + e_unl * 0.0005, rel=1e-9) and tangent[2] == e_unl
    assert sigma[3:5] == [0.0, 0.0] and tangent[3:5] == [0.0, 0.0]  # crack open, no tension
    assert sigma[5] == pytest.approx(e_unl * (-0.0015 - closing), rel=1e-9) and tangent[5] == e_unl
    assert sigma[6] == -20e6  # back on the envelope


def test_concrete_tension_from_virgin_state():
    law = Law.ec2_concrete_no_tension(30e6, 20e6, 30e9)
    assert law.update(law.initial_state(), 0.001)[:2] == (0.0, 0.0)
    sigma, tangent, _ = law.update(law.initial_state(), -1e-5)
    assert sigma < 0.0 and tangent == pytest.approx(20e6 * 2 / 0.002 * (1 - 1e-5 / 0.002), rel=1e-12)


def test_old_state_branches_the_history():
    law = Law.steel_kinematic(2e11, 4e8, 0.0)
    yielded = law.update(law.initial_state(), 0.003)[2]
    snapshot = (yielded.eps, yielded.sigma, yielded.tangent, yielded.plastic_strain)
    down = run(law, [0.0, -0.003], yielded)
    up = run(law, [0.0035, 0.0], yielded)
    assert (yielded.eps, yielded.sigma, yielded.tangent, yielded.plastic_strain) == snapshot
    assert [s for s, _, _ in down] == pytest.approx([-2e8, -4e8], rel=1e-12)
    assert [s for s, _, _ in up] == pytest.approx([4e8, -3e8], rel=1e-12)
    assert run(law, [0.0], yielded)[0][0] == down[0][0]


@pytest.mark.parametrize(
    "law, expected",
    [
        (Law.steel_kinematic(2e11, 5e8, 0.0), 2e11),
        (Law.ec2_concrete_no_tension(30e6, 20e6, 30e9), 30e9),
        (Law.concrete_no_tension(40e6, 0.002, 0.0035, 2.0, 30e9), 40e9),
    ],
)
def test_tangent_sup(law, expected):
    assert law.tangent_sup() == pytest.approx(expected, rel=1e-15)


def test_high_grade_envelope_from_table_31():
    lever = ((90 - 70) / 100) ** 4
    eps_c2 = (2.0 + 0.085 * 20**0.53) / 1000
    n = 1.4 + 23.4 * lever
    law = Law.ec2_concrete_no_tension(70e6, 40e6, 1e9)
    assert law.tangent_sup() == pytest.approx(40e6 * n / eps_c2, rel=1e-14)


def test_state_argument_and_class_surface():
    law = Law.steel_kinematic(2e11, 5e8, 0.0)
    # the state is checked before eps is converted
    with pytest.raises(TypeError) as info:
        law.update(law, "not a float")
    assert str(info.value) == "'HystereticFiberLaw' object is not an instance of 'HereditaryFiberState'"
    assert info.value.__notes__ == ["while processing 'state'"]
    with pytest.raises(TypeError):
        Law()
    with pytest.raises(TypeError):
        brasquel.HereditaryFiberState()
    state = law.initial_state()
    with pytest.raises(AttributeError):
        state.sigma = 1.0
    assert str(inspect.signature(law.update)) == "(state, eps)"
    assert str(inspect.signature(Law.ec2_concrete_no_tension)) == "(fck, fcd, e_unl)"
