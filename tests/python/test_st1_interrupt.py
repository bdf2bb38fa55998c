"""Ctrl-C stops a long deck conversion: SIGINT sent to a child process 1 s into `import_st1` of a
524k-bar deck raises one KeyboardInterrupt long before the same conversion would end, and the
module converts the next deck as before."""

import json
import signal
import subprocess
import sys
import textwrap
import time

CHILD = textwrap.dedent(
    """
    import json, signal, sys, time
    # A runner started in the background may have set SIGINT to be ignored; Python then installs no
    # handler and Ctrl-C could never reach the conversion.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    import brasquel as b

    N = 524288
    # The bars on their nodes, then passes that move every node again: seconds of interpretation.
    DECK = ("OPTION PLANE\\n" + "".join(f"NOEUD {i} {i} 0\\n" for i in range(1, N + 2))
            + "".join(f"BARRE {i} {i} {i + 1}\\n" for i in range(1, N + 1))
            + f"CARA 1 A {N} SX 0.1 IZ 0.001\\nCONS 1 A {N} E 3E7\\nAPPUI 1 DX DY RZ\\n"
            + f"FAIRE K=1,16 << FAIRE I=1,{N} << NOEUD I I 0 >> >>\\n")
    print("go", flush=True)
    start = time.perf_counter()
    try:
        b.import_st1(DECK)
        outcome = "finished"
    except KeyboardInterrupt:
        outcome = "KeyboardInterrupt"
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    seconds = time.perf_counter() - start
    after = b.import_st1("NOEUD 1 0 0\\nNOEUD 2 1 0\\nBARRE 1 1 2\\n")
    print(json.dumps([outcome, seconds, "bars[1] = m.add_bar(nodes[1], nodes[2]" in after]), flush=True)
    """
)


def start():
    return subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def test_ctrl_c_stops_a_long_deck_conversion():
    # The same conversion runs beside the stopped one as the yardstick: it must still be running at
    # twice the time the stopped one took, whatever the load of the machine. A conversion that never
    # looks for Ctrl-C answers only at its end, with its twin.
    child, twin = start(), start()
    try:
        assert child.stdout.readline() == "go\n", child.stderr.read()
        assert twin.stdout.readline() == "go\n", twin.stderr.read()
        twin_started = time.perf_counter()
        time.sleep(1.0)  # well inside the conversion
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=300)
        assert child.returncode == 0, err
        outcome, seconds, converts_again = json.loads(out)
        time.sleep(max(0.0, twin_started + 2 * seconds - time.perf_counter()))
        twin_ran_on = twin.poll() is None
    finally:
        for process in (child, twin):
            if process.poll() is None:
                process.kill()
                process.wait()
    assert outcome == "KeyboardInterrupt"
    assert seconds > 0.5 and twin_ran_on
    assert converts_again
