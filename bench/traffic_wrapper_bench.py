"""The road-traffic placements from Python on the wavy 10,000-sample line of traffic_bench:
lm1_worst_placement(lane_mode="numbering") on 1000 lanes and lm1_en_worst_placement on 1000
notional lanes, 200 steps, weights cos(0.1 i). Compare with build-bench/bench/traffic_bench's
place_lanes and en_lm1_worst_placement lines at 1000 lanes.

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/traffic_wrapper_bench.py [samples]
"""

import math
import sys
import time

import _brasquel_probe as probe


def wavy_line(samples):
    xs = [400.0 * i / (samples - 1) for i in range(samples)]
    return probe.make_influence_line(xs, [math.sin(x * math.pi / 40.0) * (1.0 + x / 400.0) for x in xs])


def timed(call):
    t0 = time.perf_counter()
    call()
    return time.perf_counter() - t0


def main():
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    il = wavy_line(samples)
    lanes = 1000
    weights = [math.cos(0.1 * i) for i in range(lanes)]
    # the companion module's classes are its own: the carriageway comes from one of its models
    cw = probe.bench_bridge(1000.0, False).add_carriageway([], 3.0 * lanes)
    seconds = timed(lambda: il.lm1_worst_placement(cw, 1, weights, 200, lane_mode="numbering"))
    print(f"lm1_worst_placement numbering: {lanes} lanes, 200 steps: {seconds:.3f} s")
    seconds = timed(lambda: il.lm1_en_worst_placement(3.0 * lanes, 1, weights, 200))
    print(f"lm1_en_worst_placement: {lanes} notional lanes, 200 steps: {seconds:.3f} s")


if __name__ == "__main__":
    main()
