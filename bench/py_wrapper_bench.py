"""What the Python wrappers of the second-order and uplift solves cost on the benchmark bridge:
the Model method against the engine call alone (timed in C++ by the test companion module).

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/py_wrapper_bench.py [target_dofs] [repeats]
"""

import sys
import time

import _brasquel_probe as probe


def best_of(repeats, call):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        call()
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    target = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0e5
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for what, unilateral, method in (("second_order", False, "solve_second_order"),
                                     ("uplift", True, "solve_uplift")):
        model = probe.bench_bridge(target, unilateral)
        nodes = len(probe.model_record(model)["nodes"])
        engine = min(probe.engine_time(model, what) for _ in range(repeats))
        wrapped = best_of(repeats, getattr(model, method))
        print(f"{method}: {6 * nodes} DOF, engine {engine:.3f} s, from Python {wrapped:.3f} s, "
              f"wrapper {100.0 * (wrapped - engine) / engine:+.1f} %")


if __name__ == "__main__":
    main()
