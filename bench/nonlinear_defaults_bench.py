"""Iterations and time of the nonlinear solves under their default options on the benchmark
models: the co-rotational Newton on the deck grillage of grillage_deck.hpp (its dead load lumped at
the girder nodes, 10 substeps) and on the deck-loaded bridge of bridge_frame.hpp, and the P-Delta
iteration on that bridge. Timings on a shared machine are noisy.

Run after `make build` (BRQ_TESTS=ON builds the companion module that holds the bridge):
    PYTHONPATH=build/python python3 bench/nonlinear_defaults_bench.py [grillage spans] [bridge DOF]
"""

import sys
import time

import _brasquel_probe as probe
from compare_nonlinear import brasquel_frame, grillage_frame


def grillage(spans):
    frame = grillage_frame(spans)
    return brasquel_frame(frame), frame.dofs


def timed(what, call):
    t0 = time.perf_counter()
    try:
        result = call()
    except ValueError as e:
        print(f"{what}: {e} ({time.perf_counter() - t0:.1f} s)")
        return None
    return result, time.perf_counter() - t0


def main():
    spans = int(sys.argv[1]) if len(sys.argv) > 1 else 6
    target = float(sys.argv[2]) if len(sys.argv) > 2 else 2.4e5

    m, dofs = grillage(spans)
    out = timed("grillage solve_nonlinear(substeps=10)", lambda: m.solve_nonlinear(substeps=10))
    if out:
        r, t = out
        print(f"grillage, {spans} spans, {dofs} DOF: solve_nonlinear(substeps=10) {r.iterations} iterations, "
              f"{t:.1f} s\n  residual trace (each substep's entry first): "
              + " ".join(f"{x:.1e}" for x in r.residual_trace))

    bridge = probe.bench_bridge(target, False)
    dofs = 6 * len(probe.model_record(bridge)["nodes"])
    out = timed("bridge solve_nonlinear()", bridge.solve_nonlinear)
    if out:
        r, t = out
        print(f"bridge, {dofs} DOF: solve_nonlinear() {r.iterations} iterations, {t:.1f} s")

    bridge = probe.bench_bridge(2.0e5, False)
    dofs = 6 * len(probe.model_record(bridge)["nodes"])
    out = timed("bridge solve_second_order()", bridge.solve_second_order)
    if out:
        so, t = out
        last = so.trace()[-1]
        print(f"bridge, {dofs} DOF: solve_second_order() {so.iterations} iterations, {t:.1f} s "
              f"(last rel_du {last[0]:.3e}, rel_res {last[1]:.3e})")


if __name__ == "__main__":
    main()
