"""What a read by bar or node id costs on `Results` as the model grows, and what `Results.envelope`
holds per combination.

Run after `make build`:
    PYTHONPATH=build/python python3 bench/results_reads_bench.py reads [bars ...]
    PYTHONPATH=build/python python3 bench/results_reads_bench.py envelope [combinations ...]

`reads` times `bar_force_at`, `bar_disp_at`, `generalized_stress_at` and `node_disp` on a chain of
bars (10k and 160k by default), each read at 2,000 bar ids spread over the model. `envelope` runs
`Results.envelope` on a 200-bar girder with 8 load cases over random combinations (2,000 and 16,000
by default), each size in a fresh interpreter so that its peak RSS is its own, and prints the
peak's growth during the call per combination.
"""

import random
import resource
import subprocess
import sys
import time

import brasquel as b


def chain(bars, cases=1):
    """A continuous beam of `bars` bars of 1 m on a support every 10 m, each case loading every
    `cases`-th bar and twisting the free end."""
    m = b.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=2.0e8)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    ids = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx ry rz")
    for node in nodes[10::10]:
        m.support(node, "dy dz")
    for k in range(cases):
        case = m.load_case()
        for bar in ids[k::max(1, cases)]:
            case.bar_uniform(bar, wz=-1.0 - k, wy=0.5 * k)
        case.nodal_force(nodes[-1], mx=10.0 * (k + 1))
    return m, nodes, ids


def per_call_us(call, ids, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        for i in ids:
            call(i)
        best = min(best, time.perf_counter() - t0)
    return 1e6 * best / len(ids)


def reads(bars):
    m, nodes, ids = chain(bars)
    t0 = time.perf_counter()
    res = m.solve()
    solve_s = time.perf_counter() - t0
    rng = random.Random(1)
    sample = [ids[rng.randrange(len(ids))] for _ in range(2000)]
    node_sample = [nodes[rng.randrange(len(nodes))] for _ in range(2000)]
    coeffs = [1.0, 0.0, 0.0, 0.0, 2.0, 0.0]
    row = {
        "bar_force_at": per_call_us(lambda i: res.bar_force_at(i, "My", 0.5), sample),
        "bar_disp_at": per_call_us(lambda i: res.bar_disp_at(i, "dz", 0.5), sample),
        "generalized_stress_at": per_call_us(lambda i: res.generalized_stress_at(i, coeffs, 0.0, 0.5), sample),
        "node_disp": per_call_us(lambda n: res.node_disp(n, "dz"), node_sample),
    }
    text = ", ".join(f"{k} {v:.2f} us" for k, v in row.items())
    print(f"{bars} bars (solve {solve_s:.1f} s): {text}", flush=True)


def peak_rss_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def envelope(combos):
    cases = 8
    m, _, _ = chain(200, cases)
    res = m.solve()
    rng = random.Random(2)
    lists = [[(k, rng.uniform(-1.5, 1.5)) for k in range(cases)] for _ in range(combos)]
    before = peak_rss_mb()
    t0 = time.perf_counter()
    env = res.envelope(lists)
    seconds = time.perf_counter() - t0
    grown = peak_rss_mb() - before
    del env
    print(f"{combos} combinations of 8 cases on 200 bars: {seconds:.2f} s, peak RSS +{grown:.1f} MB, "
          f"{1024.0 * grown / combos:.2f} kB per combination", flush=True)


def main():
    args = sys.argv[1:]
    what = args[0] if args else "reads"
    if len(args) >= 3 and args[1] == "--child":
        (reads if what == "reads" else envelope)(int(args[2]))
        return
    sizes = [int(a) for a in args[1:]] or ([10_000, 160_000] if what == "reads" else [2_000, 16_000])
    for size in sizes:
        subprocess.run([sys.executable, __file__, what, "--child", str(size)], check=True)


if __name__ == "__main__":
    main()
