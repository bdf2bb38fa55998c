"""Work that grows no faster than it must: the CQC double sum without its n x n matrix, the
periodogram by a fast transform for every record length, and an allocation the machine cannot
hold raised as MemoryError naming what was being built."""

import math
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import brasquel as b

MEMORY_CHILD = textwrap.dedent(
    """
    import resource, sys
    import brasquel as b
    n = int(sys.argv[1])
    omegas = [1.0 + 0.01 * k for k in range(n)]
    vals = [1.0 / (1.0 + k) for k in range(n)]
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    b.cqc(vals, omegas, 0.05)
    print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
    """
)


def test_cqc_needs_no_correlation_matrix():
    # 5,000 modes held a 200 MB matrix; the sum itself needs a few vectors.
    grown_kib = int(subprocess.run([sys.executable, "-c", MEMORY_CHILD, "5000"], capture_output=True, text=True,
                                   check=True).stdout)
    assert grown_kib < 20 * 1024


def numpy_periodogram(x, dt):
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x)) ** 2 / n
    factor = np.full(len(spectrum), 2.0 * dt)
    factor[0] = dt
    if n % 2 == 0:
        factor[-1] = dt
    return np.arange(len(spectrum)) / (n * dt), factor * spectrum


@pytest.mark.parametrize("n", [72_000, 72_073])  # one hour at 20 Hz; a prime length
def test_periodogram_of_a_long_record_is_fast_and_right(n):
    rng = np.random.default_rng(n)
    x = (np.sin(0.3 * np.arange(n)) + rng.standard_normal(n)).tolist()
    start = time.process_time()
    pairs = b.periodogram(x, 0.05)
    assert time.process_time() - start < 10.0  # CPU seconds: the direct sum took about a minute; milliseconds now
    freqs, expected = numpy_periodogram(np.array(x), 0.05)
    got = np.array(pairs)
    assert got.shape == (n // 2 + 1, 2)
    assert np.array_equal(got[:, 0], freqs)
    assert np.max(np.abs(got[:, 1] - expected)) <= 1e-12 * expected.sum()


def test_allocation_beyond_the_machine_is_a_memory_error():
    m = b.Model()
    a, c = m.add_node(0.0, 0.0, 0.0), m.add_node(1.0, 0.0, 0.0)
    m.add_bar(a, c, m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), m.add_material(E=1.0, rho=1.0))
    m.support(a, "dx dy dz rx ry rz")
    m.support(c, "dy dz rx ry rz")
    rows = f"out of memory building {2**62 + 1} force rows of 1 free DOFs"
    for call in (lambda: m.harmonic_force(c, 0, 1.0, 1.0, 0.1, 2**62),
                 lambda: m.moving_convoy_force([(a, 0.0), (c, 1.0)], [(0.0, 1.0)], [], 1.0, 0, 0.0, 0.1, 2**62)):
        with pytest.raises(MemoryError) as caught:
            call()
        assert str(caught.value) == rows
    assert math.isfinite(m.harmonic_force(c, 0, 1.0, 1.0, 0.1, 3)[3][0])
