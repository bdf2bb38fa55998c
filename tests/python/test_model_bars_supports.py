"""Model building methods for bars and the four kinds of support."""

import inspect

import pytest

import brasquel

NO_FLAGS = [False] * 6


def test_bar_defaults_reference_nothing(model, probe):
    assert model.add_bar(1, 2, 1, 1) == 1
    assert model.add_bar(7, 7, 3, 4) == 2  # same node twice: left to validation
    bar = probe.model_record(model)["bars"][0]
    assert bar == {"id": 1, "n1": 1, "n2": 2, "section": 1, "material": 1, "beta": 0.0,
                   "releases": [False] * 4, "ecc_or": None, "ecc_ex": None, "soil": False,
                   "soil_zones": 0}


def test_bar_every_argument(model, probe):
    model.add_bar(3, 4, 5, 6, 0.25, True, False, False, True, (0.0, 0.1, 0.2), [1, 2, 3])
    model.add_bar(3, 4, 5, 6, beta=-7.0, rz_or=True, ry_ex=True, ecc_or=None)
    first, second = probe.model_record(model)["bars"]
    assert first["beta"] == 0.25 and first["releases"] == [True, False, False, True]
    assert first["ecc_or"] == [0.0, 0.1, 0.2] and first["ecc_ex"] == [1.0, 2.0, 3.0]
    assert second["beta"] == -7.0 and second["releases"] == [False, True, True, False]
    assert second["ecc_or"] is None


@pytest.mark.parametrize(
    "kwargs, exc, message, note",
    [
        (dict(ry_or=1), TypeError, None, "ry_or"),
        (dict(rz_ex=None), TypeError, None, "rz_ex"),
        (dict(beta=None), TypeError, None, "beta"),
        (dict(ecc_or=[0.0, 0.1]), ValueError, "expected a sequence of length 3 (got 2)", "ecc_or"),
        (dict(ecc_ex=[0, 0, 0, 0]), ValueError, "expected a sequence of length 3 (got 4)", "ecc_ex"),
        (dict(ecc_or=5.0), TypeError, None, "ecc_or"),
        (dict(ecc_or=[0, "a", 0]), TypeError, None, "ecc_or"),
        (dict(n1=1.0), TypeError, None, "n1"),
        (dict(material=-(2**63) - 1), OverflowError, None, "material"),
    ],
)
def test_bar_argument_errors_change_nothing(model, probe, kwargs, exc, message, note):
    args = dict(n1=1, n2=2, section=1, material=1)
    args.update(kwargs)
    with pytest.raises(exc) as err:
        model.add_bar(**args)
    if message is not None:
        assert str(err.value) == message
    assert err.value.__notes__ == [f"while processing '{note}'"]
    assert probe.model_record(model)["bars"] == []
    assert model.add_bar(1, 2, 1, 1) == 1


def test_rigid_support_words(model, probe):
    assert model.support(3, "DX  dz\trz") is None
    model.support(3, "")
    model.support(3, " \u3000rx\u00a0rx\n")  # Unicode blanks separate; a repeat sets the flag again
    supports = probe.model_record(model)["supports"]
    assert supports[0] == {"node": 3, "blocked": [True, False, True, False, False, True],
                           "rot_alpha": None, "kind": "Rigid"}
    assert supports[1]["blocked"] == NO_FLAGS
    assert supports[2]["blocked"] == [False, False, False, True, False, False]


@pytest.mark.parametrize("dofs, word", [("dx,dy", "dx,dy"), ("dx DY q", "q"), ("Tx", "tx")])
def test_rigid_support_unknown_word_appends_nothing(model, probe, dofs, word):
    with pytest.raises(ValueError) as err:
        model.support(3, dofs)
    assert str(err.value) == f"unknown DOF '{word}'"
    assert probe.model_record(model)["supports"] == []


def test_support_frame_conflicts(model, probe):
    model.support(3, "dx", rot_alpha=0.5)
    message = ("node 3: conflicting support rot_alpha (0.5 vs 0.25); "
               "a node has a single support frame")
    for call in (lambda: model.support(3, "dy", rot_alpha=0.25),
                 lambda: model.elastic_support(3, kx=1.0, rot_alpha=0.25),
                 lambda: model.elastic_full_support(3, [0.0] * 21, rot_alpha=0.25),
                 # the frame check runs before the words are read
                 lambda: model.support(3, "bogus", rot_alpha=0.25)):
        with pytest.raises(ValueError) as err:
            call()
        assert str(err.value) == message
    assert len(probe.model_record(model)["supports"]) == 1
    model.support(3, "dy", rot_alpha=0.5)  # the same angle
    model.support(3, "dz")  # no angle
    model.support(3, "dz", rot_alpha=0.0)  # a zero angle never conflicts
    model.support(4, "dz", rot_alpha=1.0)  # another node
    model.unilateral_support(3, "dz")  # unilateral supports carry no angle
    with pytest.raises(ValueError, match=r"^node 4: conflicting support rot_alpha \(1 vs 2\);"):
        model.elastic_support(4, rot_alpha=2)
    assert len(probe.model_record(model)["supports"]) == 6


def test_zero_or_absent_angle_first_then_rotated(model, probe):
    model.support(5, "dx")
    model.elastic_support(5, kz=1.0, rot_alpha=0.0)
    model.elastic_support(5, kx=1.0, rot_alpha=0.3)
    assert [s["rot_alpha"] for s in probe.model_record(model)["supports"]] == [None, 0.0, 0.3]


def test_elastic_supports(model, probe):
    model.elastic_support(4, kz=1e6)
    model.elastic_support(4, 1, 2, None, 4, 5, 6, rot_alpha=0.1)
    packed = [float(i) for i in range(21)]
    model.elastic_full_support(4, tuple(packed))
    diag, diag_all, full = probe.model_record(model)["supports"]
    assert diag == {"node": 4, "blocked": NO_FLAGS, "rot_alpha": None, "kind": "ElasticDiag",
                    "stiffness": [None, None, 1e6, None, None, None]}
    assert diag_all["stiffness"] == [1.0, 2.0, None, 4.0, 5.0, 6.0]
    assert diag_all["rot_alpha"] == 0.1
    assert full["kind"] == "ElasticFull" and full["packed"] == packed
    assert full["blocked"] == NO_FLAGS


@pytest.mark.parametrize(
    "k, exc, message",
    [
        ([0.0] * 20, ValueError, "expected a sequence of length 21 (got 20)"),
        (range(22), ValueError, "expected a sequence of length 21 (got 22)"),
        (3.0, TypeError, None),
        (None, TypeError, None),
        ({"a": 1.0}, TypeError, None),
    ],
)
def test_elastic_full_support_refusals(model, probe, k, exc, message):
    with pytest.raises(exc) as err:
        model.elastic_full_support(4, k)
    if message is not None:
        assert str(err.value) == message
    assert err.value.__notes__ == ["while processing 'k'"]
    assert probe.model_record(model)["supports"] == []


def test_unilateral_supports(model, probe):
    model.unilateral_support(5, "dz", sign=-1.0)
    model.unilateral_support(5, "DZ rx", 0.0)
    model.unilateral_support(5, "dy")
    first, second, third = probe.model_record(model)["supports"]
    assert first == {"node": 5, "blocked": [False, False, True, False, False, False],
                     "rot_alpha": None, "kind": "Unilateral",
                     "signs": [None, None, -1.0, None, None, None]}
    assert second["signs"] == [None, None, 0.0, 0.0, None, None]
    assert third["signs"] == [None, 1.0, None, None, None, None]
    with pytest.raises(TypeError):
        model.unilateral_support(5, "dz", sign=None)
    with pytest.raises(ValueError, match="^unknown DOF 'dw'$"):
        model.unilateral_support(5, "dz dw")
    assert len(probe.model_record(model)["supports"]) == 3


@pytest.mark.parametrize(
    "method, signature",
    [
        ("add_bar", "(self, /, n1, n2, section, material, beta=0.0, ry_or=False, rz_or=False, "
                    "ry_ex=False, rz_ex=False, ecc_or=None, ecc_ex=None)"),
        ("support", "(self, /, node, dofs, rot_alpha=None)"),
        ("elastic_support", "(self, /, node, kx=None, ky=None, kz=None, krx=None, kry=None, "
                            "krz=None, rot_alpha=None)"),
        ("elastic_full_support", "(self, /, node, k, rot_alpha=None)"),
        ("unilateral_support", "(self, /, node, dofs, sign=1.0)"),
    ],
)
def test_method_signatures(method, signature):
    assert str(inspect.signature(getattr(brasquel.Model, method))) == signature
