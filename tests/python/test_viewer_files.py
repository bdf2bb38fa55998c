"""Viewer files: PointScalar, vtp_string, write_vtp, Model.vtu_string, Model.write_vtu and
Model.write_xdmf, read back by meshio and VTK's own readers."""

import inspect
import math
import struct
import xml.etree.ElementTree as ET

import meshio
import numpy as np
import pytest
import vtk
from vtkmodules.util.numpy_support import vtk_to_numpy

import brasquel

E = 2.0e8
IY = 2.0e-4
LENGTH = 3.0
LOAD = 12.0
FORCES = ["N", "Ty", "Tz", "Mx", "My", "Mz"]
ODD_NAME = 'a&<>"\tb'


def frame():
    """A cantilever along X, clamped at node 1, with a tip load in case 1, a bent second bar at the
    tip loaded in case 2, and a node no bar reaches."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(LENGTH, 0.0, 0.0)
    m.add_node(LENGTH, 2.0, 0.5)
    m.add_node(9.0, 9.0, 9.0)
    mat = m.add_material(E)
    sec = m.add_section(sx=0.01, ix=3.0e-4, iy=IY, iz=1.0e-4)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(4, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fz=-LOAD)
    m.load_case().nodal_force(3, fx=0.1, fy=-7.0e-3)
    return m


@pytest.fixture(scope="module")
def solved():
    m = frame()
    return m, m.solve()


def bits(values):
    return np.asarray(values, dtype=np.float64).tobytes()


def expected_disp(results, case):
    return [[results.node_disp(n, d, case=case) for d in ("dx", "dy", "dz")] for n in (1, 2, 3, 4)]


def expected_force(results, comp):
    return [results.bar_force_at(b, comp, 0.0, case=0) for b in (1, 2)]


def vtk_read(reader_class, path):
    reader = reader_class()
    reader.SetFileName(str(path))
    reader.Update()
    return reader.GetOutputDataObject(0)


def vtk_array(data, name):
    array = data.GetArray(name)
    assert array.GetDataType() == vtk.VTK_DOUBLE
    return vtk_to_numpy(array)


# ---- the frame model through the real readers --------------------------------------------------

def test_cantilever_closed_form(solved, tmp_path):
    m, results = solved
    m.write_vtu(results, str(tmp_path / "cantilever.vtu"))
    mesh = meshio.read(tmp_path / "cantilever.vtu")
    tip = mesh.point_data["disp_case1"][1]
    assert tip[2] == pytest.approx(-LOAD * LENGTH**3 / (3.0 * E * IY), rel=1e-9)
    root = {name: mesh.cell_data[f"{name}_case0"][0][0] for name in FORCES}
    assert abs(root["Tz"]) == pytest.approx(LOAD, rel=1e-9)
    assert abs(root["My"]) == pytest.approx(LOAD * LENGTH, rel=1e-9)


@pytest.mark.parametrize("suffix", ["vtu", "xdmf"])
def test_meshio_reads_mesh_and_fields_bit_equal(solved, tmp_path, suffix):
    m, results = solved
    path = tmp_path / f"frame.{suffix}"
    getattr(m, f"write_{suffix}")(results, str(path))
    mesh = meshio.read(path)
    assert bits(mesh.points) == bits([[0, 0, 0], [LENGTH, 0, 0], [LENGTH, 2, 0.5], [9, 9, 9]])
    assert [block.type for block in mesh.cells] == ["line"]
    assert mesh.cells[0].data.tolist() == [[0, 1], [1, 2]]
    assert sorted(mesh.point_data) == ["disp_case1", "disp_case2"]
    for case in (0, 1):
        assert bits(mesh.point_data[f"disp_case{case + 1}"]) == bits(expected_disp(results, case))
    assert sorted(mesh.cell_data) == sorted(f"{name}_case0" for name in FORCES)
    for name in FORCES:
        assert bits(mesh.cell_data[f"{name}_case0"][0]) == bits(expected_force(results, name))


def test_vtk_reads_vtu_with_active_fields(solved, tmp_path):
    m, results = solved
    path = tmp_path / "frame.vtu"
    m.write_vtu(results, str(path))
    grid = vtk_read(vtk.vtkXMLUnstructuredGridReader, path)
    assert (grid.GetNumberOfPoints(), grid.GetNumberOfCells()) == (4, 2)
    assert [grid.GetCellType(i) for i in range(2)] == [vtk.VTK_LINE] * 2
    assert grid.GetPointData().GetVectors().GetName() == "disp_case1"
    assert grid.GetCellData().GetScalars().GetName() == "N_case0"
    assert bits(vtk_array(grid.GetPointData(), "disp_case2")) == bits(expected_disp(results, 1))
    assert bits(vtk_array(grid.GetCellData(), "My_case0")) == bits(expected_force(results, "My"))
    assert path.read_text() == m.vtu_string(results)


def test_vtk_reads_xdmf_as_doubles(solved, tmp_path):
    m, results = solved
    path = tmp_path / "frame.xdmf"
    m.write_xdmf(results, str(path))
    grid = vtk_read(vtk.vtkXdmfReader, path)
    assert (grid.GetNumberOfPoints(), grid.GetNumberOfCells()) == (4, 2)
    assert grid.GetPoints().GetDataType() == vtk.VTK_DOUBLE
    assert bits(vtk_to_numpy(grid.GetPoints().GetData())) == bits(
        [[0, 0, 0], [LENGTH, 0, 0], [LENGTH, 2, 0.5], [9, 9, 9]])
    assert grid.GetPointData().GetVectors().GetName() == "disp_case1"
    assert bits(vtk_array(grid.GetPointData(), "disp_case1")) == bits(expected_disp(results, 0))
    assert bits(vtk_array(grid.GetCellData(), "Tz_case0")) == bits(expected_force(results, "Tz"))


def test_no_case_keeps_the_mesh(tmp_path):
    m = frame()
    empty = brasquel.Model()
    empty.add_node(0.0, 0.0, 0.0)
    empty.add_node(1.0, 0.0, 0.0)
    mat = empty.add_material(E)
    sec = empty.add_section(sx=0.01, ix=3.0e-4, iy=IY, iz=1.0e-4)
    empty.add_bar(1, 2, sec, mat)
    empty.support(1, "dx dy dz rx ry rz")
    no_case = empty.solve()
    text = m.vtu_string(no_case)
    assert "<PointData" not in text and "<CellData" not in text
    m.write_xdmf(no_case, str(tmp_path / "m.xdmf"))
    assert "<Attribute" not in (tmp_path / "m.xdmf").read_text()
    mesh = meshio.read(tmp_path / "m.xdmf")
    assert (len(mesh.points), len(mesh.cells[0].data)) == (4, 2)


def test_etree_parses_every_document(solved, tmp_path):
    m, results = solved
    m.write_xdmf(results, str(tmp_path / "m.xdmf"))
    for text in (m.vtu_string(results), (tmp_path / "m.xdmf").read_text()):
        ET.fromstring(text)
    root = ET.fromstring(brasquel.vtp_string([(0.0, 0.0, 0.0)], [brasquel.PointScalar(ODD_NAME, [1.0])]))
    assert root.find(".//PointData").get("Scalars") == ODD_NAME
    assert root.find(".//PointData/DataArray").get("Name") == ODD_NAME


# Field names against XML 1.0's Char production: those it carries are written (escaped) and read
# back unchanged; the others are written U+FFFD by vtp_string and refused by write_vtp, saying what.
XML_NAMES = [
    ("markup and white space", 'a&<>"\t\n\r z', None),
    ("DEL, NEL, last before surrogates", "\x7f\x85\ud7ff", None),
    ("private use, U+FFFD, astral", "\ue000\ufffd\U0001fffe\U0010ffff", None),
    ("bell", "T\x07", "a control character"),
    ("NUL", "T\x00", "a control character"),
    ("U+FFFE", "T\ufffe", "the character U+FFFE"),
    ("U+FFFF", "T\uffff", "the character U+FFFF"),
]


def xml_shown(name):
    """The name as a refusal shows it: each character XML cannot carry as \\u{hex}."""
    def ok(c):
        return c in "\t\n\r" or " " <= c <= "\ud7ff" or "\ue000" <= c <= "\ufffd" or c >= "\U00010000"
    return "".join(c if ok(c) else f"\\u{{{ord(c):x}}}" for c in name)


@pytest.mark.parametrize("what, name, refused", XML_NAMES, ids=[n[0] for n in XML_NAMES])
def test_names_xml_cannot_carry(tmp_path, what, name, refused):
    fields = [brasquel.PointScalar(name, [1.0])]
    root = ET.fromstring(brasquel.vtp_string([(0.0, 0.0, 0.0)], fields))
    written = "".join("\ufffd" if xml_shown(c) != c else c for c in name)
    assert root.find(".//PointData").get("Scalars") == written
    assert root.find(".//PointData/DataArray").get("Name") == written
    path = tmp_path / "c.vtp"
    if refused is None:
        brasquel.write_vtp(str(path), [(0.0, 0.0, 0.0)], fields)
        assert ET.parse(path).find(".//PointData/DataArray").get("Name") == name
        return
    with pytest.raises(ValueError) as info:
        brasquel.write_vtp(str(path), [(0.0, 0.0, 0.0)], fields)
    assert str(info.value) == (f"model error: scalar field '{xml_shown(name)}' has a name with {refused} "
                               "that XML cannot carry")
    assert not path.exists()


def test_lone_surrogate_is_refused_when_the_field_is_made():
    with pytest.raises(UnicodeEncodeError) as info:
        brasquel.PointScalar("T\ud800", [1.0])
    assert "while processing 'name'" in info.value.__notes__


# ---- point clouds ------------------------------------------------------------------------------

def test_vtk_reads_vtp_one_vertex_per_point(tmp_path):
    points = [(0.0, 0.0, 0.0), (0.1, -0.05, 0.0), (1e-7, 1e21, -0.0)]
    temperature = [20.0, 1.7976931348623157e308, 0.001]
    stress = [-2.5, 5e-324, 1e23]
    path = tmp_path / "fibres.vtp"
    brasquel.write_vtp(str(path), points,
                       [brasquel.PointScalar("T", temperature), brasquel.PointScalar(ODD_NAME, stress)])
    cloud = vtk_read(vtk.vtkXMLPolyDataReader, path)
    assert (cloud.GetNumberOfPoints(), cloud.GetNumberOfVerts()) == (3, 3)
    verts = vtk_to_numpy(cloud.GetVerts().GetConnectivityArray()).tolist()
    offsets = vtk_to_numpy(cloud.GetVerts().GetOffsetsArray()).tolist()
    assert (verts, offsets) == ([0, 1, 2], [0, 1, 2, 3])
    assert bits(vtk_to_numpy(cloud.GetPoints().GetData())) == bits(points)
    assert cloud.GetPointData().GetScalars().GetName() == "T"
    assert bits(vtk_array(cloud.GetPointData(), "T")) == bits(temperature)
    assert bits(vtk_array(cloud.GetPointData(), ODD_NAME)) == bits(stress)


@pytest.mark.parametrize("value, text", [(1e-7, "0.0000001"), (1.0, "1"), (-0.0, "-0"),
                                         (1e21, "1000000000000000000000"), (math.nan, "NaN"),
                                         (-math.inf, "-inf")])
def test_document_number_forms(value, text):
    doc = brasquel.vtp_string([(0.0, 0.0, value)], [brasquel.PointScalar("v", [value])])
    assert f"\n          0 0 {text}\n" in doc
    assert f"\n          {text} \n" in doc


def test_string_paths_write_what_they_get():
    doc = brasquel.vtp_string([(0.0, 0.0, 0.0)], [brasquel.PointScalar("T", [1.0, math.inf])])
    assert "\n          1 inf \n" in doc


# ---- the checks of the write paths -------------------------------------------------------------

def overflowed_results(m):
    """A combination of a combination by finite factors whose displacements would pass the largest
    double: refused by the combination itself, so no result that is not finite reaches a writer (the
    writers' own refusal of such vectors is checked on the engine side)."""
    return m.solve().combine([(1, 1.7e308)]).combine([(0, 1.7e308)])


OVERFLOWED = "combine: the displacement dx of node 2 passes the largest finite number"


def check_cases():
    cloud = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)]

    def vtp(points, fields):
        return lambda path: brasquel.write_vtp(path, points, [brasquel.PointScalar(*f) for f in fields])

    def moved_node(path):
        m = frame()
        results = m.solve()
        m.add_node(0.0, math.nan, 1.0)
        m.write_vtu(results, path)

    def overflowed_vector(suffix):
        def run(path):
            m = frame()
            getattr(m, f"write_{suffix}")(overflowed_results(m), path)
        return run

    return [
        ("point", vtp([(0.0, 0.0, 0.0), (0.0, math.nan, 1.0)], []),
         "model error: point 1 has a non-finite coordinate [0.0, NaN, 1.0]"),
        ("point exponent form", vtp([(1e-5, 1.5e20, math.inf)], []),
         "model error: point 0 has a non-finite coordinate [1e-5, 1.5e20, inf]"),
        ("model point", moved_node, "model error: point 4 has a non-finite coordinate [0.0, NaN, 1.0]"),
        ("vector vtu", overflowed_vector("vtu"), OVERFLOWED),
        ("vector xdmf", overflowed_vector("xdmf"), OVERFLOWED),
        ("length before values", vtp(cloud, [("T", [math.nan, 1.0, 2.0])]),
         "model error: scalar field 'T' has 3 values but there are 2 points"),
        ("values", vtp(cloud, [("T", [1.0, 2.0]), ("S", [1.0, -math.inf])]),
         "model error: scalar field 'S' has a non-finite value"),
        ("name", vtp(cloud, [("T\x07", [math.nan])]),
         "model error: scalar field 'T\\u{7}' has a name with a control character that XML cannot carry"),
    ]


@pytest.mark.parametrize("what, write, message", check_cases(), ids=[c[0] for c in check_cases()])
def test_check_failures_write_nothing(tmp_path, what, write, message):
    old = tmp_path / "old.out"
    old.write_text("old")
    with pytest.raises(ValueError) as info:
        write(str(old))
    assert str(info.value) == message
    assert old.read_text() == "old"
    with pytest.raises(ValueError):
        write(str(tmp_path / "new.out"))
    assert not (tmp_path / "new.out").exists()


def test_overflowed_results_never_reach_the_string_form():
    m = frame()
    with pytest.raises(ValueError) as info:
        m.vtu_string(overflowed_results(m))
    assert str(info.value) == OVERFLOWED


def test_unwritable_path_is_a_write_error(solved, tmp_path):
    m, results = solved
    path = tmp_path / "missing" / "m.vtu"
    with pytest.raises(ValueError) as info:
        m.write_vtu(results, str(path))
    assert str(info.value) == f"write error: {path}: No such file or directory"


# ---- PointScalar -------------------------------------------------------------------------------

@pytest.mark.parametrize("name, values, text", [
    ("T", [1.0, 2.0, 3.0], 'PointScalar(name="T", n=3)'),
    ('say "hi"', [1.0], 'PointScalar(name="say \\"hi\\"", n=1)'),
    ("a\\b", [], 'PointScalar(name="a\\\\b", n=0)'),
    ("t\tr\rn\nz\0", [0.0], 'PointScalar(name="t\\tr\\rn\\nz\\0", n=1)'),
    ("bell\x07c1\x85", [0.0, 0.0], 'PointScalar(name="bell\\u{7}c1\\u{85}", n=2)'),
])
def test_point_scalar_repr(name, values, text):
    assert repr(brasquel.PointScalar(name, values)) == text


def test_point_scalar_refuses_a_string_of_values():
    with pytest.raises(TypeError):
        brasquel.PointScalar("T", "123")


def test_no_cell_read_back(solved, tmp_path):
    """Nodes without bars: VTK reads the .vtu and meshio the .xdmf (each the reader that copes)."""
    _, results = solved
    nodes = brasquel.Model()
    for x in (0.0, LENGTH, 5.0):
        nodes.add_node(x, 0.0, 0.0)
    nodes.write_vtu(results, str(tmp_path / "n.vtu"))
    nodes.write_xdmf(results, str(tmp_path / "n.xdmf"))
    assert 'Dimensions="0 2"' in (tmp_path / "n.xdmf").read_text()
    grid = vtk_read(vtk.vtkXMLUnstructuredGridReader, tmp_path / "n.vtu")
    assert (grid.GetNumberOfPoints(), grid.GetNumberOfCells()) == (3, 0)
    assert bits(vtk_array(grid.GetPointData(), "disp_case1")) == bits(expected_disp(results, 0)[:3])
    mesh = meshio.read(tmp_path / "n.xdmf")
    assert len(mesh.points) == 3
    assert bits(mesh.point_data["disp_case1"]) == bits(expected_disp(results, 0)[:3])


@pytest.mark.parametrize("points, scalars, error, text", [
    ([(0.0, 0.0)], [], ValueError, "expected a sequence of length 3 (got 2)"),
    ("xyz", [], TypeError, "Can't extract `str` to `Vec`"),
    ([(0.0, 0.0, 0.0)], [(0.0,)], TypeError, "is not an instance of 'PointScalar'"),
])
def test_vtp_argument_kinds(tmp_path, points, scalars, error, text):
    for call in (lambda: brasquel.vtp_string(points, scalars),
                 lambda: brasquel.write_vtp(str(tmp_path / "c.vtp"), points, scalars)):
        with pytest.raises(error) as info:
            call()
        assert text in str(info.value)
    assert not (tmp_path / "c.vtp").exists()


@pytest.mark.parametrize("callable_, shown", [
    (brasquel.PointScalar, "(name, values)"),
    (brasquel.vtp_string, "(points, scalars)"),
    (brasquel.write_vtp, "(path, points, scalars)"),
    (brasquel.Model().vtu_string, "(results)"),
    (brasquel.Model().write_vtu, "(results, path)"),
    (brasquel.Model().write_xdmf, "(results, path)"),
])
def test_argument_names_and_order(callable_, shown):
    assert str(inspect.signature(callable_)) == shown
