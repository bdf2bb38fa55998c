"""What a 200-event staging timeline costs from Python: building it with the Timeline builders,
running it with Model.solve_phasage, against the staging engine run alone on the same events
(timed in C++ by the test companion module).

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/phasage_timeline_bench.py [target_dofs] [repeats]
"""

import math
import sys
import time

import brasquel as b
import _brasquel_probe as probe

EVENTS = 200


def timeline(record):
    """All bars and supports cast, then 199 events: loads on a moving bar, dates, etats."""
    bars = [bar["id"] for bar in record["bars"]]
    supports = sorted({s["node"] for s in record["supports"]})
    tl = b.Timeline()
    tl.activate(bars=bars, supports=supports)
    date = 28.0
    for k in range(1, EVENTS):
        if k % 3 == 1:
            loads = b.PhaseLoads()
            loads.bar_uniform(bars[(37 * k) % len(bars)], wz=-10.0)
            loads.bar_concentrated(bars[(53 * k) % len(bars)], 0.4, fz=-25.0)
            tl.charg(loads)
        elif k % 3 == 2:
            date *= 1.05
            tl.date(date)
        else:
            tl.etat(f"e{k}")
    return tl


def timed(call):
    t0 = time.perf_counter()
    out = call()
    return time.perf_counter() - t0, out


def main():
    target = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0e4
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    model = probe.bench_bridge(target, False)
    record = probe.model_record(model)
    law = b.Concrete("ec2", 40.0)
    build, tl = timed(lambda: timeline(record))
    assert tl.event_count() == EVENTS
    # interleaved, which side goes first alternating; best of each
    engine, wrapped = math.inf, math.inf
    for i in range(repeats):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            if side == 0:
                engine = min(engine, probe.phasage_engine_time(model, law, 28.0, tl))
            else:
                wrapped = min(wrapped, timed(lambda: model.solve_phasage(law, 28.0, tl))[0])
    print(f"{EVENTS}-event timeline on {6 * len(record['nodes'])} DOF: built from Python in {1e3 * build:.2f} ms; "
          f"engine {engine:.3f} s, solve_phasage {wrapped:.3f} s, wrapper {100.0 * (wrapped - engine) / engine:+.1f} %")


if __name__ == "__main__":
    main()
