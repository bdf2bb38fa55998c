"""The railway wrappers from Python: Model.hslm_resonance_sweep on a span of about 500 free DOFs
(HSLM-A1, 2000 steps per crossing, 50 speeds), and Model.moving_convoy_force at 2000 steps with
the peak memory of the Python rows. Compare the sweep with bench/railway_bench.cpp's engine time.

    PYTHONPATH=build/python python3 bench/railway_wrapper_bench.py [bars] [speeds]
"""

import resource
import sys
import time

import brasquel


def span(bars, length=30.0):
    m = brasquel.Model()
    nodes = [m.add_node(length * i / bars, 0.0, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=3.0e10, rho=2500.0)
    sec = m.add_section(sx=4.0, ix=1.0, iy=2.0, iz=8.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz")
    return m, [(n, length * i / bars) for i, n in enumerate(nodes)]


def main():
    bars = int(sys.argv[1]) if len(sys.argv) > 1 else 84
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    m, path = span(bars)
    free = 6 * (bars + 1) - 6
    axles = [(o, -1000.0 * p) for o, p in brasquel.hslm_a(1)[0]]
    speeds = [40.0 + 2.0 * i for i in range(count)]
    mid_dz = 2 + 6 * (bars // 2 - 1) + 2
    t0 = time.perf_counter()
    m.hslm_resonance_sweep(path, axles, [], 2, mid_dz, speeds, (0.0, 1e-4), nsteps_per_crossing=2000)
    print(f"hslm_resonance_sweep: {free} free DOF, {count} speeds, 2000 steps: {time.perf_counter() - t0:.3f} s")
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    t0 = time.perf_counter()
    rows = m.moving_convoy_force(path, axles, [], 80.0, 2, -axles[-1][0], 0.003, 2000)
    elapsed = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"moving_convoy_force: {len(rows)} rows x {len(rows[0])} DOF: {elapsed:.3f} s, "
          f"peak RSS +{(after - before) / 1024:.1f} MB")


if __name__ == "__main__":
    main()
