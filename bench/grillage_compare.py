"""Side-by-side timing of brasquel against OpenSeesPy and SciPy (when installed: `pip install
openseespy scipy`, best in a venv of their own; the comparison only, never a dependency of the
module) on the benchmark grillage (bench/grillage_deck.hpp) and, for the nonlinear solves, on the
building frame of bench/nonlinear_bench.cpp (see compare_nonlinear.py).

Work:
  static  the grillage with `--cases` cases on all cores and on one core: brasquel `solve()`,
          OpenSeesPy (below), SciPy SuperLU factorised once with numpy recovery of the end forces
          and local end displacements of every bar in every case (compare_scipy.py);
  corot   co-rotational Newton, 10 substeps, on the grillage and the bridge frame;
  pdelta  P-Delta on the bridge frame and the building.
Sizes: 10k (grillage 1 span, 17k DOF; frames 10k DOF), 104k (6 spans; 104k), 1m (58 spans; 1M;
needs several GB, not run by default). Every measurement runs in a process of its own (its peak RSS
is reported) and keeps the best of `--repeat` runs; one core means the process pinned to CPU 0
before the module loads. Timings on a shared machine are noisy: the load average is printed.

The deck and the static runners are grillage_model.py's.

OpenSeesPy runs its fastest honest path: BandSPD after RCM numbering, every load pattern defined
first (pattern c active at pseudo-time c only), Linear -factorOnce, one analyze per case. Both use
one BLAS thread; pin the process (taskset -c 0) to time one core. Before printing the times and
their ratio, the mid-span deflections of every girder and span in every case are checked to agree
to 1e-6 of the case's largest one.

Usage (from the repository root, after make build; a python that has openseespy and scipy):
  PYTHONPATH=build/python /tmp/venv-ops/bin/python bench/grillage_compare.py
      [--work static,corot,pdelta] [--size 10k,104k] [--cases 50] [--repeat 3]
      [--tools brasquel,opensees,scipy] [--splits build-bench/bench]
With --splits, the phase splits of brasquel's own benches (grillage_bench, nonlinear_bench from
`make bench`) on the same models follow the table.
"""

import argparse
import json
import os
import resource
import subprocess
import sys

from grillage_model import GIRDERS, Deck, max_relative_gap, run_brasquel, run_opensees

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

SPANS = {"10k": 1, "104k": 6, "1m": 58}
FRAME_DOFS = {"10k": 1.0e4, "104k": 1.04e5, "1m": 1.0e6}
NONLINEAR_FRAMES = {"corot": ("grillage", "bridge"), "pdelta": ("bridge", "building")}
GOALS = {"static": None, "corot": 4.0, "pdelta": 2.0}


def best(runs, key="time"):
    return min(runs, key=lambda r: r[key])


def static_worker(job):
    deck = Deck(SPANS[job["size"]], job["cases"])
    runs = []
    for _ in range(job["repeat"]):
        if job["tool"] == "brasquel":
            _, solved, defl = run_brasquel(deck)
            runs.append({"time": solved, "u": defl})
        elif job["tool"] == "opensees":
            _, solved, defl = run_opensees(deck)
            runs.append({"time": solved, "u": defl})
        else:
            from compare_scipy import run_scipy

            split, defl, _ = run_scipy(deck)
            runs.append({"time": sum(split), "split": split, "u": defl})
    out = best(runs)
    out["dofs"] = deck.stations * GIRDERS * 6
    return out


def nonlinear_worker(job):
    import compare_nonlinear as nl

    frame = nl.FRAMES[job["frame"]](SPANS[job["size"]] if job["frame"] == "grillage" else FRAME_DOFS[job["size"]])
    runs = []
    for _ in range(job["repeat"]):
        if job["tool"] == "brasquel":
            runs.append(nl.ours_corot(frame, 10) if job["work"] == "corot" else nl.ours_pdelta(frame))
        elif job["work"] == "corot":
            runs.append(nl.peer_corot(frame, 10, job["system"]))
        else:
            runs.append(nl.peer_pdelta(frame, job["system"]))
        if "failed" in runs[-1]:
            break
    out = best(runs)
    out["dofs"] = frame.dofs
    return out


def worker(job):
    if job["cores"] == 1:
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    out = static_worker(job) if job["work"] == "static" else nonlinear_worker(job)
    out["rss_mb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    return out


def spawn(job):
    """Runs one measurement in a process of its own; None when it could not run."""
    proc = subprocess.run([sys.executable, os.path.abspath(__file__), "--worker", json.dumps(job)],
                          capture_output=True, text=True)
    lines = proc.stdout.strip().splitlines()
    if proc.returncode != 0 or not lines:
        tail = (proc.stderr.strip().splitlines() or ["no output"])[-1]
        print(f"  {job['tool']} {job['work']} {job['size']}: {tail}")
        return None
    return json.loads(lines[-1])


def translation_gap(a, b):
    from compare_nonlinear import agreement

    return agreement(a, b)


def iterations_text(run):
    count = sum(run["steps"]) if "steps" in run else run["iterations"]
    text = f"{count}" + (f" ({min(run['steps'])}-{max(run['steps'])}/step)" if "steps" in run else "")
    if "failed" in run:
        return text + f" FAILED {run['failed']}"
    return text + f", {run['time'] / max(1, count):.3f} s/it"


def row(work, what, ours, peer, peer_name, gap_of):
    ratio = peer["time"] / ours["time"] if ours and peer and "failed" not in peer and "failed" not in ours else None
    gap = gap_of(ours["u"], peer["u"]) if ratio else None
    goal = GOALS[work]
    verdict = "" if ratio is None or goal is None else (" goal met" if ratio >= goal else f" goal {goal:g}x missed")
    fmt = lambda r: "failed" if r is None else f"{r['time']:8.3f} s {r['rss_mb']:6.0f} MB"
    its = lambda r, width: "" if work == "static" else f" it {iterations_text(r):<{width}}"
    print(f"  {what:<30} brasquel {fmt(ours)}{its(ours, 16)} | {peer_name:<10} {fmt(peer)}{its(peer, 28)}"
          f" | {'' if ratio is None else f'{ratio:5.2f}x'}{verdict}{'' if gap is None else f' (agree {gap:.1e})'}")


def static_rows(args, size):
    tools = args.tools
    for cores in (0, 1):
        job = {"work": "static", "size": size, "cases": args.cases, "repeat": args.repeat, "cores": cores}
        ours = spawn(dict(job, tool="brasquel")) if "brasquel" in tools else None
        if ours is None:
            continue
        label = f"static {ours['dofs'] / 1000:.0f}k x {args.cases}, {'one core' if cores else 'all cores'}"
        for tool, name in (("opensees", "OpenSeesPy"), ("scipy", "SciPy")):
            if tool in tools:
                peer = spawn(dict(job, tool=tool))
                if peer:
                    row("static", label, ours, peer, name, max_relative_gap)
                    if "split" in peer:
                        split = peer["split"]
                        print("    SciPy split: assembly+loads {:.3f} s, factor {:.3f} s, solve {:.3f} s, "
                              "recovery {:.3f} s; without the assembly {:.3f} s, {:.2f}x brasquel's whole "
                              "solve".format(*split, sum(split[1:]), sum(split[1:]) / ours["time"]))


def nonlinear_rows(args, work, size):
    for frame in NONLINEAR_FRAMES[work]:
        job = {"work": work, "frame": frame, "size": size, "repeat": args.repeat, "cores": 0}
        ours = spawn(dict(job, tool="brasquel"))
        if ours is None:
            continue
        label = f"{work} {frame} {ours['dofs'] / 1000:.0f}k DOF"
        if "opensees" in args.tools:
            peer = spawn(dict(job, tool="opensees", system=args.peer_system))
            if peer:
                row(work, label, ours, peer, "OpenSeesPy", translation_gap)
                one = spawn(dict(job, tool="brasquel", cores=1))
                if one and "failed" not in one and "failed" not in peer:
                    print(f"    brasquel on one core {one['time']:.3f} s ({iterations_text(one)}): "
                          f"OpenSeesPy / brasquel {peer['time'] / one['time']:.2f}x")
        if "failed" in ours:
            print(f"    brasquel: {ours['failed']}")
        elif work == "pdelta":
            print(f"    brasquel last (rel_du, rel_res) {ours['last'][0]:.2e}, {ours['last'][1]:.2e}")


def splits(args):
    """The phase splits of brasquel's own C++ benches on the same models."""
    for size in args.size:
        runs = [["grillage_bench", str(SPANS[size]), str(args.cases)]] if "static" in args.work else []
        if "corot" in args.work:
            runs += [["nonlinear_bench", "corot-grillage", str(SPANS[size])],
                     ["nonlinear_bench", "corot-plain", str(int(FRAME_DOFS[size]))]]
        if "pdelta" in args.work:
            runs.append(["nonlinear_bench", "pdelta", str(int(FRAME_DOFS[size]))])
        for cmd in runs:
            exe = os.path.join(args.splits, cmd[0])
            print(f"\n$ {' '.join(cmd)}")
            out = subprocess.run([exe] + cmd[1:], capture_output=True, text=True)
            print(out.stdout.rstrip() or out.stderr.rstrip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", default="static")
    parser.add_argument("--size", default="104k")
    parser.add_argument("--cases", type=int, default=50)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--tools", default="brasquel,opensees,scipy")
    parser.add_argument("--peer-system", default="BandSPD", help="OpenSeesPy system of the nonlinear solves")
    parser.add_argument("--splits", help="directory of the grillage_bench and nonlinear_bench programs")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        print(json.dumps(worker(json.loads(args.worker))))
        return 0
    args.work, args.size, args.tools = args.work.split(","), args.size.split(","), args.tools.split(",")
    bad = [w for w in args.work if w not in GOALS] + [s for s in args.size if s not in SPANS]
    if bad or args.cases < 1 or args.repeat < 1:
        parser.error(f"unknown work or size {bad}, or cases/repeat below 1")
    print(f"load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} on "
          f"{os.cpu_count()} CPUs (shared machine: times are noisy); best of {args.repeat}")
    print("time = analysis only (model built before the clock), peak RSS of the measuring process; "
          "ratio = peer time / brasquel time")
    for size in args.size:
        for work in args.work:
            if work == "static":
                static_rows(args, size)
            else:
                nonlinear_rows(args, work, size)
    if args.splits:
        splits(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
