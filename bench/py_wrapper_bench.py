"""What the Python wrappers of the second-order and uplift solves cost on the benchmark bridge:
the Model method against the engine call alone (timed in C++ by the test companion module).

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/py_wrapper_bench.py [target_dofs] [repeats] [second_order|uplift]
"""

import math
import subprocess
import sys
import time

import _brasquel_probe as probe


def timed(call):
    t0 = time.perf_counter()
    call()
    return time.perf_counter() - t0


def run_per_size(script, child, default_targets, after_each=None):
    """The command line of a per-size benchmark: `script [target ...] [--repeats N]` runs
    `child(target, repeats)` in a fresh interpreter for each target, so that each peak RSS is that
    size's, then `after_each(target)` when given."""
    args = sys.argv[1:]
    repeats = 3
    if "--repeats" in args:
        k = args.index("--repeats")
        repeats = int(args[k + 1])
        del args[k:k + 2]
    if args and args[0] == "--child":
        child(int(args[1]), repeats)
        return
    for target in [int(a) for a in args] or default_targets:
        print(f"target {target} free DOFs")
        subprocess.run([sys.executable, script, "--child", str(target), "--repeats", str(repeats)], check=True)
        if after_each is not None:
            after_each(target)


def best_interleaved(engine_seconds, wrapped_seconds, repeats):
    """Best engine and wrapped times of `repeats` rounds. Interleaved, which side goes first
    alternating, so that a change of machine load strikes both sides alike."""
    engine, wrapped = math.inf, math.inf
    for i in range(repeats):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            if side == 0:
                engine = min(engine, engine_seconds())
            else:
                wrapped = min(wrapped, wrapped_seconds())
    return engine, wrapped


def main():
    target = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0e5
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    only = sys.argv[3] if len(sys.argv) > 3 else None
    # the engine side of "second_order" uses the same tolerances
    runs = (("second_order", False, "solve_second_order", {"tol_rel_du": 1e-10, "tol_rel_res": 1e-8}),
            ("uplift", True, "solve_uplift", {}))
    for what, unilateral, method, options in runs:
        if only is not None and what != only:
            continue
        model = probe.bench_bridge(target, unilateral)
        nodes = len(probe.model_record(model)["nodes"])
        engine, wrapped = best_interleaved(lambda: probe.engine_time(model, what),
                                           lambda: timed(lambda: getattr(model, method)(**options)), repeats)
        print(f"{method}: {6 * nodes} DOF, engine {engine:.3f} s, from Python {wrapped:.3f} s, "
              f"wrapper {100.0 * (wrapped - engine) / engine:+.1f} %")


if __name__ == "__main__":
    main()
