"""What the Python wrappers of the modal analysis and the CQC response spectrum cost on the dense
bridge of bench/modal_bench.cpp: Model.modal_analysis and ModalResult.response_spectrum against
the engine calls alone (timed in C++ by the test companion module), and the peak RSS of the
Python process against that of modal_bench, to show that the result is moved, not copied.
Model.modal_frequencies from Python is set beside modal_bench's line for the engine call.

Run after `make build` (BRQ_TESTS=ON builds the companion module), and `make bench` for the C++
reference figures:
    PYTHONPATH=build/python python3 bench/modal_wrapper_bench.py [target_dofs ...] [--repeats N]
One child process per size, so that each peak RSS is that size's.
"""

import os
import re
import resource
import subprocess

from py_wrapper_bench import best_interleaved, run_per_size, timed

CPP_BENCH = os.path.join(os.path.dirname(__file__), "..", "build-bench", "bench", "modal_bench")


def peak_rss_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def child(target, repeats):
    import _brasquel_probe as probe

    model = probe.modal_bench_bridge(target)
    before = peak_rss_mb()
    modal = model.modal_analysis()
    after = peak_rss_mb()
    n = modal.n_modes()
    print(f"{n} free DOFs: peak RSS {before:.0f} MB with the model, {after:.0f} MB after modal_analysis")
    spectrum = probe.modal_bench_spectrum()  # EN 1998-1 elastic, ag 2.943, S 1.2
    runs = (("modal_analysis", "modal", lambda: model.modal_analysis()),
            ("response_spectrum CQC", "cqc", lambda: modal.response_spectrum(1, spectrum, 0.05, "cqc")))
    for name, what, wrapped_call in runs:
        engine, wrapped = best_interleaved(lambda: probe.engine_time(model, what),
                                           lambda: timed(wrapped_call), repeats)
        print(f"  {name:24s} engine {engine:8.3f} s, from Python {wrapped:8.3f} s, "
              f"wrapper {100.0 * (wrapped - engine) / engine:+.1f} %")
    frequencies = min(timed(model.modal_frequencies) for _ in range(repeats))
    print(f"  {'modal_frequencies':24s} from Python {frequencies:8.3f} s (engine: modal_bench's line below)")


def cpp_reference(target):
    if not os.path.exists(CPP_BENCH):
        print("  (modal_bench not built: run `make bench` for the C++ figures)")
        return
    # as many worker threads as this process may use (taskset), as the Python side has
    threads = str(len(os.sched_getaffinity(0)))
    out = subprocess.run([CPP_BENCH, str(target), "--no-eigen", "--threads", threads], capture_output=True, text=True,
                         check=True).stdout
    wanted = r"\s*(modal_analysis \(whole call\)|modal_frequencies|response_spectrum CQC)"
    for line in out.splitlines():
        if re.match(wanted, line) or line.startswith("bridge"):
            print("  modal_bench:", line.strip())


def main():
    run_per_size(__file__, child, [2000, 4000], cpp_reference)


if __name__ == "__main__":
    main()
