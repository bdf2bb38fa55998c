"""What `RcSection.capacity` and `RcSection.solve_state` cost from Python on the 0.3 x 0.6
rectangle of section_properties_bench (1,800 and 7,200 fibres, the same eight bars, the same
actions), to set beside the engine times that program prints.

Run after `make build` and `make bench`:
    PYTHONPATH=build/python python3 bench/rc_section_py_bench.py [repeats]
    build-bench/bench/section_properties_bench
"""

import sys
import time

import brasquel


def section(ny, nz):
    s = brasquel.RcSection()
    s.set_concrete(20e6, 0.002, 0.0035, 2.0, 200e9)
    s.set_concrete_rectangle(0.3, 0.6, ny, nz)
    for y in (-0.1, -0.08, 0.08, 0.1):
        for z in (-0.25, 0.25):
            s.add_rebar(y, z, 3.14159e-4, 434.8e6)
    return s


def best_of(repeats, call):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - t0)
    return best, result


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    for ny, nz in ((30, 60), (60, 120)):
        s = section(ny, nz)
        t_cap, cap = best_of(repeats, lambda: s.capacity(-500e3, -100e3, -100e3))
        t_state, state = best_of(repeats, lambda: s.solve_state(-500e3, -60e3, -40e3))
        print(f"{ny * nz} fibres: capacity (biaxial) {t_cap:.3f} s (N_R = {cap[0]:.0f}), "
              f"solve_state {t_state:.4f} s (eps0 = {state[0]:.3e})  [best of {repeats}]")


if __name__ == "__main__":
    main()
