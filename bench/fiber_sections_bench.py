"""The fibre-section functions timed from Python on the reinforced-concrete rectangle of
bench/fiber_bench.cpp: the 72-direction interaction curve and the cold full-equilibrium solve at
1,000 and 10,000 fibres. Compare with the native figures of `fiber_bench` (built by `make bench`).

Run after `make build`:
    PYTHONPATH=build/python python3 bench/fiber_sections_bench.py [repeats]
"""

import math
import sys
import time

import brasquel


def rc_rectangle(ny, nz, bars):
    """0.4 m (y) by 0.8 m (z): ny x nz concrete fibres, `bars` bars of 20 mm in two layers."""
    laws = [brasquel.fiber_law_ec2_parabola_rectangle(20e6, 20e6),  # eps_c2 2e-3, eps_cu2 3.5e-3, n 2
            brasquel.fiber_law_ec2_strain_hardening(200e9, 435e6, 1.08, 0.05, 0.045)]
    b, h = 0.4, 0.8
    dy, dz = b / ny, h / nz
    fibers = [(-b / 2 + (i + 0.5) * dy, -h / 2 + (j + 0.5) * dz, dy * dz, 0) for i in range(ny) for j in range(nz)]
    per_layer = bars // 2
    for z in (-0.35, 0.35):
        for k in range(per_layer):
            y = -0.15 + 0.3 * (k / (per_layer - 1) if per_layer > 1 else 0.5)
            fibers.append((y, z, 3.14159e-4, 1))
    return fibers, laws


def best_of(repeats, call):
    best = math.inf
    for _ in range(repeats):
        t0 = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    alphas = [2 * math.pi * i / 72 for i in range(72)]
    n_target = -0.3 * 20e6 * 0.32
    for name, shape in (("1,000", (24, 40, 40)), ("10,000", (80, 124, 80))):
        fibers, laws = rc_rectangle(*shape)
        t = best_of(repeats, lambda: brasquel.fiber_interaction(fibers, laws, n_target, alphas))
        kappa0 = brasquel.fiber_interaction(fibers, laws, n_target, alphas[:1])[0][1]
        print(f"fiber_interaction, 72 directions, {len(fibers)} fibres ({name}): {t:.3f} s "
              f"({1e3 * t / 72:.2f} ms a direction); kappa[0] = {kappa0:.6g}")
        target = brasquel.fiber_resultants(fibers, laws, -4e-4, 1.5e-3, 3e-3)
        reps = 200
        iterations = brasquel.fiber_solve_resultants(fibers, laws, target)[4]

        def solves():
            for _ in range(reps):
                brasquel.fiber_solve_resultants(fibers, laws, target)

        t = best_of(repeats, solves) / reps
        print(f"fiber_solve_resultants, {len(fibers)} fibres ({name}): cold {1e6 * t:.1f} us "
              f"({iterations} iterations)")


if __name__ == "__main__":
    main()
