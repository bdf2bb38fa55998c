"""Results.table: RESU tables and LISTER listings of solved cases as ResuTable objects."""

import pytest

import brasquel

DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")
COMPONENTS = ("N", "Ty", "Tz", "Mx", "My", "Mz")
UNKNOWN_FAMILY = (
    "table: unknown RESU family '{}' (use 'depla', 'contr', 'press', or contrg_table for fibre "
    "stresses)"
)


@pytest.fixture(scope="module")
def chain(bar_line):
    """Five nodes along X joined by four bars, clamped at node 1 and propped in Z at node 5;
    two load cases."""
    m, nodes, bars = bar_line([2.0 * i for i in range(5)])
    m.support(nodes[4], "dz")
    lc = m.load_case()
    lc.nodal_force(nodes[2], fz=-5.0, fy=1.0)
    lc.nodal_force(nodes[4], fx=3.0)
    m.load_case().nodal_force(nodes[3], fx=-2.0, mz=0.5)
    return m.solve(), nodes, bars


def test_depla_and_press_tables_hold_every_node(chain):
    res, nodes, _ = chain
    for family, read in (("depla", res.node_disp), ("press", res.reaction)):
        for case in (0, 1):
            table = res.table(family, case=case)
            assert table.keyword() == family.upper()
            assert table.columns() == list(DOFS)
            assert table.rows() == [
                (f"node {n}", [read(n, d, case) for d in DOFS]) for n in nodes
            ]
            assert table.render().startswith(f"# RESU {family.upper()} (case {case})\n")


def test_contr_table_at_each_end(chain):
    res, _, bars = chain
    for end, xi in (("origin", 0.0), ("extremity", 1.0), ("Ex", 1.0), ("O", 0.0)):
        table = res.table("contr", case=1, end=end)
        assert table.keyword() == "CONTR"
        assert table.columns() == list(COMPONENTS)
        assert table.rows() == [
            (f"bar {b}", [res.bar_force_at(b, c, xi, 1) for c in COMPONENTS]) for b in bars
        ]


def test_family_word_is_case_insensitive(chain):
    res, _, _ = chain
    assert res.table("DEPLA").render() == res.table("depla").render()
    assert res.table("Contr", end="EXTREMITY").rows() == res.table("contr", end="extremity").rows()


@pytest.mark.parametrize(
    "kwargs, labels",
    [
        ({"family": "depla", "nodes": [5, 2, 5]}, ["node 2", "node 5"]),
        ({"family": "press", "nodes": (1,)}, ["node 1"]),
        ({"family": "depla", "nodes": []}, []),
        ({"family": "depla", "bars": [1]}, [f"node {i}" for i in range(1, 6)]),  # bars ignored
        ({"family": "contr", "bars": [3]}, ["bar 3"]),
        ({"family": "contr", "bars": [4, 1, 4]}, ["bar 1", "bar 4"]),
        ({"family": "contr", "bars": []}, []),
        ({"family": "contr", "nodes": [1, 2]}, [f"bar {i}" for i in range(1, 5)]),  # nodes ignored
        ({"family": "contr", "nodes": None, "bars": None}, [f"bar {i}" for i in range(1, 5)]),
    ],
)
def test_listings_select_and_sort(chain, kwargs, labels):
    res, _, _ = chain
    table = res.table(**kwargs)
    assert [label for label, _ in table.rows()] == labels
    whole = dict(res.table(kwargs["family"]).rows())
    assert all(values == whole[label] for label, values in table.rows())


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        (("contrg",), {}, UNKNOWN_FAMILY.format("contrg")),
        (("REACTIONS",), {}, UNKNOWN_FAMILY.format("reactions")),
        (("",), {}, UNKNOWN_FAMILY.format("")),
        (("depla",), {"end": "middle"}, "end must be 'origin' or 'extremity' (got 'middle')"),
        # The end word is read before the family, whatever the family.
        (("contrg",), {"end": "Middle"}, "end must be 'origin' or 'extremity' (got 'middle')"),
        (("press",), {"end": "", "case": 9}, "end must be 'origin' or 'extremity' (got '')"),
        (("depla",), {"case": 2}, "RESU: load case 2 out of range (have 2 case(s))"),
        (("contr",), {"case": 7, "bars": [99]}, "RESU: load case 7 out of range (have 2 case(s))"),
        (("depla",), {"nodes": [2, 99]}, "RESU: unknown node 99"),
        (("press",), {"nodes": [98, 99]}, "RESU: unknown node 98"),
        (("contr",), {"bars": [9]}, "RESU: unknown bar 9"),
    ],
)
def test_table_errors(chain, args, kwargs, message):
    res, _, _ = chain
    with pytest.raises(ValueError) as info:
        res.table(*args, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "kwargs, exc, argument",
    [
        ({"family": None}, TypeError, "family"),
        ({"family": "depla", "case": -1}, OverflowError, "case"),
        ({"family": "depla", "case": 1.0}, TypeError, "case"),
        ({"family": "depla", "end": None}, TypeError, "end"),
        ({"family": "depla", "nodes": "12"}, TypeError, "nodes"),
        ({"family": "depla", "nodes": [1.0]}, TypeError, "nodes"),
        ({"family": "contr", "bars": 3}, TypeError, "bars"),
    ],
)
def test_table_argument_conversion(chain, kwargs, exc, argument):
    res, _, _ = chain
    with pytest.raises(exc) as info:
        res.table(**kwargs)
    assert info.value.__notes__ == [f"while processing '{argument}'"]


def test_depla_render_byte_exact():
    # Node 1 is blocked and moved by prescribed values, so its displacements are exact.
    m = brasquel.Model()
    n1 = m.add_node(0.0, 0.0, 0.0)
    n2 = m.add_node(5.0, 0.0, 0.0)
    m.add_bar(n1, n2, m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), m.add_material(E=1e6))
    m.support(n1, "dx dy dz rx ry rz")
    m.load_case().support_disp(n1, dx=0.001, dz=-0.0025)
    table = m.solve().table("depla", nodes=[1])
    assert table.render() == (
        "# RESU DEPLA (case 0)\n"
        "      entity" + "".join(" " * 14 + c for c in DOFS) + "\n"
        "      node 1" + " " * 11 + "0.001" + " " * 13 + "0.0" + " " * 9 + "-0.0025"
        + (" " * 13 + "0.0") * 3 + "\n"
    )
    assert str(table) == table.render()


def test_pure_tension_shows_positive_n_at_both_ends():
    m = brasquel.Model()
    n1 = m.add_node(0.0, 0.0, 0.0)
    n2 = m.add_node(0.0, 4.0, 3.0)  # an inclined bar
    bar = m.add_bar(n1, n2, m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4),
                    m.add_material(E=2e8))
    m.support(n1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(n2, fy=40.0, fz=30.0)  # along the bar: T = 50
    res = m.solve()
    for end in ("origin", "extremity"):
        [(label, values)] = res.table("contr", end=end).rows()
        assert label == f"bar {bar}"
        assert values[0] == pytest.approx(50.0, rel=1e-12)
        assert res.table("contr", end=end).render().splitlines()[2].split()[2] == "50.0"


def test_table_values_are_copies(chain):
    res, _, _ = chain
    table = res.table("depla")
    rows = table.rows()
    rows[0][1][0] = 1e9
    columns = table.columns()
    columns.append("extra")
    assert table.rows()[0][1][0] != 1e9
    assert table.columns() == list(DOFS)
    assert table.rows() is not table.rows()


def test_table_signature():
    assert brasquel.Results.table.__text_signature__ == (
        '($self, family, case=0, end="origin", nodes=None, bars=None)'
    )
