"""What the Python wrappers of the time integration and the linear buckling cost on the bridge
frame of bench/bridge_frame.hpp: Model.time_history (1,000 steps of free vibration from
u0 = 1e-3, the rows made in Python) and Model.buckling_loads against the engine calls alone
(timed in C++ by the test companion module), with the peak RSS of the process. Compare with
build-bench/bench/dynamics_bench.

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/time_history_wrapper_bench.py [target_dofs ...] [--repeats N]
One child process per size, so that each peak RSS is that size's.
"""

import resource

from py_wrapper_bench import best_interleaved, run_per_size, timed


def peak_rss_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def child(target, repeats):
    import _brasquel_probe as probe

    model = probe.modal_bench_bridge(target)
    n = len(model.seismic_force(2, [0.0])[0])

    def wrapped_time_history():
        model.time_history(0.01, [[0.0] * n for _ in range(1001)], u0=[1e-3] * n)

    engine, wrapped = best_interleaved(lambda: probe.engine_time(model, "time_history"),
                                       lambda: timed(wrapped_time_history), repeats)
    print(f"time_history: {n} free DOFs, 1000 steps: engine {engine:.3f} s, from Python {wrapped:.3f} s "
          f"({100.0 * (wrapped - engine) / engine:+.1f} %), peak RSS {peak_rss_mb():.0f} MB")
    loaded = probe.bench_bridge(float(target), False)
    engine, wrapped = best_interleaved(lambda: probe.engine_time(loaded, "buckling"),
                                       lambda: timed(loaded.buckling_loads), repeats)
    print(f"buckling_loads: bridge of about {target} DOFs: engine {engine:.3f} s, from Python {wrapped:.3f} s "
          f"({100.0 * (wrapped - engine) / engine:+.1f} %)")


def main():
    run_per_size(__file__, child, [1000, 4000])


if __name__ == "__main__":
    main()
