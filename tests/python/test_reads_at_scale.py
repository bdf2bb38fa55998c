"""A read by bar or node id costs about the same on a model of 1,000 bars and on one of 64,000:
the `Results` reads, and the RESU blocks and GET lines of a converted deck (strict, and lenient,
where a RESU block becomes prints in the script). A scan of the bars at every read costs tens of
microseconds per read on the large model, and a table of the model built for every block
milliseconds per block. Costs are CPU seconds of the calling thread, the least of runs made in turn
with their twins, so that a busy machine slows every run alike and a pause in one is dropped."""

import random
import time

import brasquel

SMALL, LARGE = 1_000, 64_000


def beam(bars):
    m = brasquel.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(bars + 1)]
    mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    ids = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx ry rz")
    for node in nodes[10::10]:
        m.support(node, "dy dz")
    case = m.load_case()
    for bar in ids[::3]:
        case.bar_uniform(bar, wz=-1.0)
    return m, nodes, ids


def least_cpu(runs, rounds):
    """The least CPU seconds of each of `runs` (callables) over `rounds` rounds, one run of each in
    turn."""
    best = [float("inf")] * len(runs)
    for _ in range(rounds):
        for k, run in enumerate(runs):
            start = time.thread_time()
            run()
            best[k] = min(best[k], time.thread_time() - start)
    return best


def reads_of(bars):
    """A pass of the four reads over 1,000 random ids of a solved beam, and its count."""
    m, nodes, ids = beam(bars)
    res = m.solve()
    rng = random.Random(1)
    sample = [(ids[rng.randrange(len(ids))], nodes[rng.randrange(len(nodes))]) for _ in range(1000)]

    def run():
        for bar, node in sample:
            res.bar_force_at(bar, "My", 0.3)
            res.bar_disp_at(bar, "dz", 0.3)
            res.generalized_stress_at(bar, [1.0, 0.0, 0.0, 0.0, 0.0, 0.0], 0.0, 0.3)
            res.node_disp(node, "dz")

    return run, len(sample)


def deck(bars, reads):
    lines = ["OPTION PLANE"] + [f"NOEUD {i} {float(i - 1)} 0" for i in range(1, bars + 2)]
    lines += [f"BARRE {i} {i} {i + 1}" for i in range(1, bars + 1)]
    lines += [f"CARA 1 A {bars} SX 0.5 IZ 0.01", f"CONS 1 A {bars} E 3E7", "APPUI 1 DX DY",
              f"APPUI 2 A {bars + 1} DY", "CHARG 1", f"NOEUD {bars // 2 + 1} FY -10", "FIN", "EXEC CHARG"]
    for k in range(len(reads)):
        lines += reads[k](1 + (k * 7919) % bars)
    return "\n".join(lines) + "\n"


def per_read_us(convert, read, count):
    """Microseconds per read on the small and the large deck: each deck's conversion with `count`
    reads less its conversion without, all four converted in turn, the least of three rounds."""
    texts = [deck(bars, reads) for bars in (SMALL, LARGE) for reads in ([], [read] * count)]
    small_bare, small, large_bare, large = least_cpu([lambda text=text: convert(text) for text in texts], 3)
    return (small - small_bare) / count * 1e6, (large - large_bare) / count * 1e6


def resu_block(bar):
    return ["RESU CHARG 1", f"BARRE {bar} DEPLA CONTRG", f"NOEUD {bar}", "FIN"]


def get_line(bar):
    return [f"GET EFFORT BARRE {bar}"]


def test_results_reads_cost_the_same_on_a_large_model():
    (run_small, count), (run_large, _) = reads_of(SMALL), reads_of(LARGE)
    small, large = (1e6 * seconds / count for seconds in least_cpu([run_small, run_large], 5))
    assert large < 4.0 * small + 5.0, (small, large)


def test_resu_blocks_and_get_cost_the_same_on_a_large_model(tmp_path):
    path = tmp_path / "deck.st1"

    def lenient(text):
        path.write_text(text)
        return brasquel.import_st1_file(str(path))

    for convert, read, count, slack_us in [(brasquel.import_st1, resu_block, 1000, 200.0),
                                           (brasquel.import_st1, get_line, 16000, 20.0),
                                           (lenient, resu_block, 1000, 200.0)]:
        small, large = per_read_us(convert, read, count)
        assert large < 4.0 * max(small, 0.0) + slack_us, (convert.__name__, read.__name__, small, large)
