"""Ctrl-C stops a long deck conversion: SIGINT sent to a child process 1 s into `import_st1` of a
524k-bar deck raises one KeyboardInterrupt long before the same conversion would end, and the
module converts the next deck as before."""

import textwrap

from conftest import INTERRUPT_SCRIPT_HEAD, interrupt_one_of_twins

CHILD = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    N = 524288
    # The bars on their nodes, then passes that move every node again: seconds of interpretation.
    DECK = ("OPTION PLANE\\n" + "".join(f"NOEUD {i} {i} 0\\n" for i in range(1, N + 2))
            + "".join(f"BARRE {i} {i} {i + 1}\\n" for i in range(1, N + 1))
            + f"CARA 1 A {N} SX 0.1 IZ 0.001\\nCONS 1 A {N} E 3E7\\nAPPUI 1 DX DY RZ\\n"
            + f"FAIRE K=1,16 << FAIRE I=1,{N} << NOEUD I I 0 >> >>\\n")
    print("go", flush=True)
    outcome, seconds = outcome_of(lambda: b.import_st1(DECK))
    after = b.import_st1("NOEUD 1 0 0\\nNOEUD 2 1 0\\nBARRE 1 1 2\\n")
    print(json.dumps([outcome, seconds, "bars[1] = m.add_bar(nodes[1], nodes[2]" in after, later_interrupts()]),
          flush=True)
    """
)


def test_ctrl_c_stops_a_long_deck_conversion():
    # A conversion that never looks for Ctrl-C answers only at its end, with its twin.
    (outcome, seconds, converts_again, later), twin_ran_on, cpu_to_answer = interrupt_one_of_twins([CHILD], timeout=300)
    assert outcome == "KeyboardInterrupt" and later == 0
    assert seconds > 0.5 and twin_ran_on
    assert cpu_to_answer < 1.0
    assert converts_again
