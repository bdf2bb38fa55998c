"""What `RcSection.capacity` and `RcSection.solve_state` cost from Python on the 0.3 x 0.6
rectangle of section_properties_bench (1,800 and 7,200 fibres, the same eight bars, the same
actions), against the same engine call on the same object timed in C++ by the test companion
module, interleaved so that a change of machine load strikes both sides alike.

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/rc_section_py_bench.py [repeats]
The engine-only program for the same section: build-bench/bench/section_properties_bench.
"""

import math
import sys
import time

import _brasquel_probe as probe
import brasquel

CHECKS = (("capacity", (-500e3, -100e3, -100e3)), ("solve_state", (-500e3, -60e3, -40e3)))


def section(ny, nz):
    s = brasquel.RcSection()
    s.set_concrete(20e6, 0.002, 0.0035, 2.0, 200e9)
    s.set_concrete_rectangle(0.3, 0.6, ny, nz)
    for y in (-0.1, -0.08, 0.08, 0.1):
        for z in (-0.25, 0.25):
            s.add_rebar(y, z, 3.14159e-4, 434.8e6)
    return s


def wrapped_time(call, action):
    t0 = time.perf_counter()
    call(*action)
    return time.perf_counter() - t0


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    for ny, nz in ((30, 60), (60, 120)):
        s = section(ny, nz)
        for what, action in CHECKS:
            engine, wrapped = math.inf, math.inf
            for i in range(repeats):
                for side in ((0, 1) if i % 2 == 0 else (1, 0)):
                    if side == 0:
                        engine = min(engine, probe.rc_engine_time(s, what, *action))
                    else:
                        wrapped = min(wrapped, wrapped_time(getattr(s, what), action))
            print(f"{ny * nz} fibres, {what}: engine {engine:.4f} s, from Python {wrapped:.4f} s "
                  f"({(wrapped / engine - 1) * 100:+.1f} %), best of {repeats}")


if __name__ == "__main__":
    main()
