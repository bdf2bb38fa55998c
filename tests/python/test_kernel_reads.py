"""The modal analyses under valgrind: neither the module nor the OpenBLAS kernels it calls read or
write outside a live block of memory, under the SSE2 kernels (Prescott: their dsymv reads past its
output vector) and the AVX2 ones (Haswell, Zen). Skipped where valgrind is not installed."""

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

    for n_bars in (2, 7):
        m = frame(n_bars)
        assert len(m.modal_frequencies()) == 6 * n_bars
        assert m.modal_analysis().n_modes() == 6 * n_bars
        tangent = m.tangent_of_case(m.solve(), 0)
        assert m.modal_analysis_on_state(tangent).n_modes() == 6 * n_bars
    print("analysed")
    """
)

# Memory errors that involve the module or OpenBLAS (in the faulting stack or in the stack that
# allocated the block): the dynamic loader's own reads of its strings are not ours to judge, and
# blocks the interpreter keeps until its exit are no error.
OURS = ("brasquel", "libopenblas")


def kernels():
    """The kernel forced in the environment, else the SSE2 one and, where AVX2 is present, two AVX2 ones."""
    forced = os.environ.get("OPENBLAS_CORETYPE")
    if forced:
        return [forced]
    with open("/proc/cpuinfo") as cpuinfo:
        avx2 = " avx2" in cpuinfo.read()
    return ["Prescott"] + (["Haswell", "Zen"] if avx2 else [])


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
def test_modal_analyses_read_only_live_memory(kernel, tmp_path):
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
