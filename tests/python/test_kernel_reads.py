"""A static solve, a soil solve, the modal analyses and a flutter sweep under valgrind: neither the
module nor the OpenBLAS kernels it calls read or write outside a live block of memory or branch on
a byte never written, under the SSE2 kernels (Prescott: their dsymv reads past its output vector),
the AVX2 ones (Haswell, Zen) and the AMD families' (Bulldozer to Excavator: their dgemm reads past
its output matrix, which the nonsymmetric eigenvectors' back substitution ends at the end of its
workspace). Skipped where valgrind is not installed."""

import os
import shutil
import subprocess
import sys
import textwrap
import xml.etree.ElementTree as ET

import pytest

VALGRIND = shutil.which("valgrind")

# A column with a beam off its top, clamped at the foot, with a load at the tip: 6 free DOF per
# bar. 2 bars make 12 DOF (the tridiagonal reduction in one unblocked call), 7 bars 42 (a panel
# of the blocked reduction first, its workspace last in the decomposition's without vectors).
SCRIPT = textwrap.dedent(
    """
    import brasquel

    def frame(n_bars):
        m = brasquel.Model()
        nodes = [m.add_node(0.0, 0.0, 0.0)]
        for i in range(1, n_bars + 1):
            up = min(i, (n_bars + 1) // 2)
            nodes.append(m.add_node(4.0 * (i - up), 0.0, 3.0 * up))
        mat = m.add_material(E=2.1e11, rho=7850.0)
        sec = m.add_section(sx=0.01, ix=1e-5, iy=1e-4, iz=2e-4)
        for a, b in zip(nodes, nodes[1:]):
            m.add_bar(a, b, sec, mat)
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.load_case().nodal_force(nodes[-1], fz=-1e3)
        return m

    def grid(nx, ny):
        m = brasquel.Model()
        ids = {(i, j): m.add_node(4.0 * i, 3.0 * j, 0.0) for i in range(nx + 1) for j in range(ny + 1)}
        mat = m.add_material(E=2.1e11, rho=7850.0)
        sec = m.add_section(sx=0.01, ix=1e-5, iy=1e-4, iz=2e-4)
        for (i, j), n in ids.items():
            if i < nx:
                m.add_bar(n, ids[i + 1, j], sec, mat)
            if j < ny:
                m.add_bar(n, ids[i, j + 1], sec, mat)
        for corner in ((0, 0), (nx, 0), (0, ny), (nx, ny)):
            m.support(ids[corner], "dx dy dz rx ry rz")
        return m

    def bed(n_bars):
        m = brasquel.Model()
        nodes = [m.add_node(0.5 * i, 0.0, 0.0) for i in range(n_bars + 1)]
        mat = m.add_material(E=3e10)
        sec = m.add_section(sx=1.0, ix=0.1, iy=0.1, iz=0.1)
        for a, b in zip(nodes, nodes[1:]):
            m.add_bar(a, b, sec, mat)
        m.support(nodes[0], "dx dy rx rz")
        case = m.load_case()
        for k, n in enumerate(nodes[1:], 1):
            m.support(n, "dy rx rz")
        for k, n in enumerate(nodes):
            m.elastic_support(n, kz=2.5e7)
            m.soil_spring(n, "dz", 0.0, float("inf"))
            case.nodal_force(n, fz=(-1e5 if k < 0.7 * len(nodes) else 0.0) + (2e5 if k == n_bars else 0.0))
        return m

    def flutter_of_one_mode():
        # The divergence check takes the eigenvectors of a matrix of the modes' order: odd here.
        m = brasquel.Model()
        mat = m.add_material(E=1e6, nu=0.2)
        sec = m.add_section(sx=0.01, ix=1.0, iy=1.0, iz=1.0)
        nodes = [m.add_node(0.0, 0.0, 10.0), m.add_node(1.0, 0.0, 10.0)]
        m.add_bar(nodes[0], nodes[1], sec, mat)
        for n in nodes:
            m.support(n, "dx dy ry rz")
            m.elastic_support(n, kz=355.0, krx=178.0)
        modes = m.modal_analysis([(n, [100.0] * 3 + [12.5] * 3) for n in nodes])
        wind = brasquel.WindField(brasquel.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0),
                                  default_aero=brasquel.aero_section_constant(2.0, 0.0, 0.0, 0.0))
        try:
            m.flutter_speed(modes, wind, brasquel.AeroDerivatives.flat_plate(), 0.005,
                            brasquel.FlutterSweep(1.0, 40.0, 5), [0])
        except ValueError as e:
            assert "no flutter" in str(e)

    for n_bars in (2, 7):
        m = frame(n_bars)
        assert len(m.modal_frequencies()) == 6 * n_bars
        assert m.modal_analysis().n_modes() == 6 * n_bars
        tangent = m.tangent_of_case(m.solve(), 0)
        assert m.modal_analysis_on_state(tangent).n_modes() == 6 * n_bars
    # Supernodes of the sparse factorisation that take updates from their descendants.
    assert frame(30).solve().node_disp(31, "dz") < 0
    assert len(grid(3, 2).modal_frequencies()) == 6 * 8
    bed(40).solve_plastic_soil()
    flutter_of_one_mode()
    print("analysed")
    """
)

# Memory errors that involve the module or OpenBLAS (in the faulting stack or in the stack that
# allocated the block): the dynamic loader's own reads of its strings are not ours to judge, and
# blocks the interpreter keeps until its exit are no error.
OURS = ("brasquel", "libopenblas")


def kernels():
    """The kernel forced in the environment, else the SSE2 one and, where AVX2 is present, two AVX2
    ones and the four AMD families' whose dgemm reads past its output matrix."""
    forced = os.environ.get("OPENBLAS_CORETYPE")
    if forced:
        return [forced]
    with open("/proc/cpuinfo") as cpuinfo:
        avx2 = " avx2" in cpuinfo.read()
    amd = ["Bulldozer", "Piledriver", "Steamroller", "Excavator"]
    return ["Prescott"] + (["Haswell", "Zen"] + amd if avx2 else [])


def our_errors(xml_file):
    """(kind, first frames) of each error whose stacks name the module or OpenBLAS."""
    found = []
    for error in ET.parse(xml_file).getroot().iter("error"):
        if error.findtext("kind").startswith("Leak_"):
            continue
        frames = [(frame.findtext("fn") or "?", frame.findtext("obj") or "") for frame in error.iter("frame")]
        if any(tag in obj for _, obj in frames for tag in OURS):
            found.append((error.findtext("kind"), [fn for fn, _ in frames[:4]]))
    return found


@pytest.mark.skipif(VALGRIND is None, reason="valgrind is not installed")
@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="valgrind cannot run a sanitized process")
@pytest.mark.parametrize("kernel", kernels())
def test_solves_modal_analyses_and_flutter_read_only_live_memory(kernel, tmp_path):
    xml_file = tmp_path / "valgrind.xml"
    env = dict(os.environ, OPENBLAS_CORETYPE=kernel)
    done = subprocess.run(
        [VALGRIND, "--xml=yes", f"--xml-file={xml_file}", "--num-callers=24", sys.executable, "-c", SCRIPT],
        env=env, capture_output=True, text=True, timeout=900)
    # Valgrind decodes no AVX-512 instruction: forced, the SkylakeX kernels end the run there.
    if done.returncode != 0 and "Unrecognised instruction" in done.stderr:
        pytest.skip(f"valgrind cannot run the {kernel} kernels")
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["analysed"]
    assert our_errors(xml_file) == []
