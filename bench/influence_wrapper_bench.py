"""What the Python influence wrappers cost: Model.influence_line over 1,000 load nodes of the
benchmark bridge against the engine call alone, and InfluenceLine.moving_load_extreme (with its
order check) on a 10^5-sample line, 30 axles and 10^5 steps against the native query.

Run after `make build` (BRQ_TESTS=ON builds the companion module):
    PYTHONPATH=build/python python3 bench/influence_wrapper_bench.py [target_dofs] [repeats]
"""

import math
import sys
import time

import _brasquel_probe as probe


def timed(call):
    t0 = time.perf_counter()
    call()
    return time.perf_counter() - t0


def best_of(repeats, engine, wrapped):
    """Interleaved, the side that goes first alternating; best of each."""
    e, w = math.inf, math.inf
    for i in range(repeats):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            if side == 0:
                e = min(e, engine())
            else:
                w = min(w, timed(wrapped))
    return e, w


def report(what, engine, wrapped):
    print(f"{what}: engine {engine:.4f} s, from Python {wrapped:.4f} s, "
          f"wrapper {100.0 * (wrapped - engine) / engine:+.2f} %")


def main():
    target = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0e4
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    model = probe.bench_bridge(target, False)
    record = probe.model_record(model)
    nodes = [n["id"] for n in record["nodes"]][:1000]
    bar = record["bars"][0]["id"]
    engine, wrapped = best_of(repeats, lambda: probe.influence_engine_time(model, nodes, bar),
                              lambda: model.influence_line("bar_force", nodes, bar=bar))
    report(f"influence_line, {len(nodes)} load nodes, {6 * len(record['nodes'])} DOF", engine, wrapped)

    n = 100_000
    xs = [0.01 * i for i in range(n)]
    line = probe.make_influence_line(xs, [math.sin(x / 37.0) for x in xs])
    axles = [(0.7 * k, 10.0 + k) for k in range(30)]
    engine, wrapped = best_of(repeats, lambda: probe.moving_load_engine_time(line, axles, n),
                              lambda: line.moving_load_extreme(axles, n))
    report(f"moving_load_extreme, {n} samples, {len(axles)} axles, {n} steps", engine, wrapped)


if __name__ == "__main__":
    main()
