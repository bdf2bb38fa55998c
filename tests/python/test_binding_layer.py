"""The binding layer: argument binding, conversions, access flags and the call boundary."""

import gc
import sys
import threading
import time
from fractions import Fraction

import pytest

import brasquel


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda m: m.add_node(1, 2), "add_node() missing 1 required argument: 'z'"),
        (lambda m: m.add_node(), "add_node() missing 3 required arguments: 'x', 'y', 'z'"),
        (lambda m: m.add_node(1, 2, 3, 4), "add_node() takes at most 3 positional arguments (4 given)"),
        (lambda m: m.add_node(1, 2, 3, w=4), "add_node() got an unexpected keyword argument 'w'"),
        (lambda m: m.add_node(1, 2, 3, x=4), "add_node() got multiple values for argument 'x'"),
        (lambda m: m.add_material(**{"e": 1.0}), "add_material() got an unexpected keyword argument 'e'"),
    ],
)
def test_binding_errors_come_before_conversion(model, probe, call, message):
    with pytest.raises(TypeError) as err:
        call(model)
    assert str(err.value) == message
    assert not hasattr(err.value, "__notes__")
    assert probe.model_record(model)["nodes"] == []


def test_binding_error_wins_over_a_bad_value(model):
    # "a" would fail its conversion, but the unknown keyword is reported first
    with pytest.raises(TypeError, match="unexpected keyword argument 'q'"):
        model.add_node("a", 0, 0, q=1)


def test_omitted_is_not_none(probe):
    assert probe.optional(1.0) == (1.0, 2.5, None, True)
    assert probe.optional(1.0, c=None) == (1.0, 2.5, None, True)
    assert probe.optional(1.0, 4, 3) == (1.0, 4.0, 3.0, False)
    with pytest.raises(TypeError) as err:
        probe.optional(1.0, None)
    assert err.value.__notes__ == ["while processing 'b'"]


class Indexable:
    def __index__(self):
        return 7


class Floatable:
    def __float__(self):
        return 2.5


@pytest.mark.parametrize(
    "kind, value, expected",
    [
        ("i64", 2**63 - 1, 2**63 - 1),
        ("i64", -(2**63), -(2**63)),
        ("i64", True, 1),
        ("i64", Indexable(), 7),
        ("u64", 2**64 - 1, 2**64 - 1),
        ("u8", 255, 255),
        ("i8", -128, -128),
        ("i8", 127, 127),
        ("f64", 3, 3.0),
        ("f64", Floatable(), 2.5),
        ("f64", Indexable(), 7.0),
        ("bool", False, False),
        ("char", "\u00e9", 0xE9),
        ("list", (1, 2.5), [1.0, 2.5]),
        ("list", [], []),
        ("array3", range(3), [0.0, 1.0, 2.0]),
        ("dict", {"a": 1}, [("a", 1.0)]),
        ("int_list", range(3), [0, 1, 2]),
        ("pair", (4, "dz"), (4, "dz")),
    ],
)
def test_conversions_accept(probe, kind, value, expected):
    assert probe.convert(kind, value) == expected


@pytest.mark.parametrize(
    "kind, value, exc, message",
    [
        ("i64", 1.0, TypeError, None),
        ("i64", "1", TypeError, None),
        ("i64", None, TypeError, None),
        ("i64", 2**63, OverflowError, None),
        ("u64", -1, OverflowError, None),
        ("u64", 2**64, OverflowError, None),
        ("u8", 256, OverflowError, None),
        ("u8", -1, OverflowError, None),
        ("i8", 128, OverflowError, None),
        ("i8", -129, OverflowError, None),
        ("i8", 2**64, OverflowError, None),
        ("i8", 1.0, TypeError, None),
        ("f64", None, TypeError, None),
        ("f64", "1.0", TypeError, None),
        ("f64", 10**400, OverflowError, None),
        ("bool", 1, TypeError, None),
        ("bool", None, TypeError, None),
        ("char", "ab", ValueError, "expected a string of length 1"),
        ("char", b"a", TypeError, None),
        ("list", "abc", TypeError, "Can't extract `str` to `Vec`"),
        ("list", 3, TypeError, None),
        ("list", [1, None], TypeError, None),
        ("array3", [1, 2], ValueError, "expected a sequence of length 3 (got 2)"),
        ("array3", "abc", TypeError, None),
        ("dict", [("a", 1.0)], TypeError, None),
        ("dict", {"a": "b"}, TypeError, None),
        ("dict", {("a",): 1.0}, TypeError, None),
        ("int_list", "12", TypeError, "Can't extract `str` to `Vec`"),
        ("int_list", [1, 2.0], TypeError, None),
        ("pair", [4, "dz"], TypeError, None),
        ("pair", (4,), ValueError, "expected tuple of length 2, but got tuple of length 1"),
        ("pair", (4, 5), TypeError, None),
    ],
)
def test_conversions_refuse_with_note(probe, kind, value, exc, message):
    with pytest.raises(exc) as err:
        probe.convert(kind, value)
    assert type(err.value) is exc
    if message is not None:
        assert str(err.value) == message
    assert err.value.__notes__ == ["while processing 'value'"]


def test_note_keeps_earlier_notes(probe):
    class Noted:
        def __float__(self):
            exc = ArithmeticError("inner")
            exc.add_note("first")
            raise exc

    with pytest.raises(ArithmeticError) as err:
        probe.convert("f64", Noted())
    assert err.value.__notes__ == ["first", "while processing 'value'"]


@pytest.mark.parametrize(
    "first, second, message",
    [
        ("exclusive", "exclusive", "Already borrowed"),
        ("shared", "exclusive", "Already borrowed"),
        ("exclusive", "shared", "Already mutably borrowed"),
    ],
)
def test_access_conflicts(probe, first, second, message):
    with pytest.raises(RuntimeError) as err:
        probe.access_conflict(first, second, False)
    assert str(err.value) == message
    with pytest.raises(BaseException) as err:
        probe.access_conflict(first, second, True)
    assert not isinstance(err.value, Exception)
    assert str(err.value).startswith(message)


def test_shared_accesses_stack(probe):
    assert probe.access_conflict("shared", "shared", False) == 0


@pytest.mark.parametrize(
    "kind, raised, message",
    [
        ("engine", ValueError, "engine refused: 1.5"),
        ("fault", None, "fault text"),
        # A failed allocation is no fault of the module: MemoryError, naming the call.
        ("alloc", MemoryError, "out of memory in throw"),
        ("logic", None, "logic text"),
        ("other", None, None),
    ],
)
def test_call_boundary(probe, kind, raised, message):
    with pytest.raises(BaseException) as err:
        probe.throw(kind)
    if raised is None:
        assert not isinstance(err.value, Exception)
        assert type(err.value).__mro__[1] is BaseException
    else:
        assert type(err.value) is raised
        assert err.value.__cause__ is None and err.value.__context__ is None
    if message is not None:
        assert str(err.value) == message


@pytest.mark.parametrize("outcome", ["answer", "engine"])
def test_a_stop_set_inside_a_call_is_its_outcome(probe, outcome):
    # The signal handler's KeyboardInterrupt, set when the engine looked for Ctrl-C, ends the call
    # even if a step went past the stop: neither an answer (SystemError) nor an engine error
    # (ValueError) replaces it.
    with pytest.raises(KeyboardInterrupt) as err:
        probe.past_a_stop(outcome)
    assert err.value.__context__ is None


def test_fault_class_is_made_once(probe):
    kinds = set()
    for kind in ("fault", "logic"):
        try:
            probe.throw(kind)
        except BaseException as exc:  # noqa: B036 - the fault is not an Exception
            kinds.add(type(exc))
    assert len(kinds) == 1


def test_classes_made_on_first_need(probe):
    value = probe.make_value(1.5)
    again = probe.make_value(2.5)
    assert type(value) is type(again)
    cls = type(value)
    assert (cls.__name__, cls.__module__) == ("ProbeValue", "brasquel")
    with pytest.raises(TypeError, match="cannot create 'ProbeValue' instances"):
        cls()
    with pytest.raises(TypeError):
        cls.extra = 1  # class objects are immutable
    qualified = type(probe.make_value(0.0, qualified=True))
    assert qualified is not cls and qualified.__module__ == "brasquel"
    with pytest.raises(TypeError, match="cannot create 'brasquel.QualifiedValue' instances"):
        qualified()
    del value, again  # instances release their class reference without harm
    assert type(probe.make_value(3.0)) is cls


def test_class_creation_failure_is_reported_and_not_cached(probe):
    for _ in range(2):
        with pytest.raises(RuntimeError) as err:
            probe.make_broken()
        assert str(err.value) == "An error occurred while initializing class Broken"
        assert err.value.__cause__ is not None


def test_word_error_keeps_embedded_nul(model, probe):
    with pytest.raises(ValueError) as err:
        model.support(1, "dx D\x00Y")
    assert str(err.value) == "unknown DOF 'd\x00y'"
    assert probe.model_record(model)["supports"] == []


def test_arguments_are_borrowed_not_leaked(model):
    gc.collect()  # earlier tests' cyclic garbage must not be freed while counting
    x = 12345.678
    station = {"sx": 1.0}
    before = (sys.getrefcount(x), sys.getrefcount(station), sys.getrefcount(brasquel.Model))
    for _ in range(50):
        model.add_node(x, x, x)
        model.add_section_var_lin(station, station, "y")
        with pytest.raises(TypeError):
            model.add_node(x, x, "z")
        brasquel.Model()
    after = (sys.getrefcount(x), sys.getrefcount(station), sys.getrefcount(brasquel.Model))
    assert after == before


def test_getters_repr_and_static_constructor(probe):
    value = probe.make_value(1.5)
    assert value.value == 1.5 and value.direct == 1.5
    assert repr(value) == "ProbeValue(1.5)"
    with pytest.raises(AttributeError):
        value.value = 2.0
    made = type(value).of(x=2)
    assert type(made) is type(value) and made.value == 2.0
    assert type(value).of.__doc__ == "A value from a float."


def test_instance_arguments(probe, model):
    value = probe.make_value(1.5)
    assert probe.read_value(value) == 1.5

    class Nested:
        def __float__(self):
            return probe.read_value(value)  # a second shared access while the first is held

    assert probe.read_value(value, then=Nested()) == 3.0
    with pytest.raises(TypeError) as err:
        probe.read_value(model)
    assert str(err.value) == "'Model' object is not an instance of 'ProbeValue'"
    assert err.value.__notes__ == ["while processing 'v'"]


def test_keyword_names_match_whole(model, probe):
    # A name with an embedded NUL is not the parameter it spells up to the NUL.
    with pytest.raises(TypeError) as err:
        model.add_node(1, 2, **{"z\x00junk": 3})
    assert str(err.value) == "add_node() got an unexpected keyword argument 'z\x00junk'"
    with pytest.raises(TypeError, match="unexpected keyword argument"):
        brasquel.Model(**{"option\x00": "plane"})
    assert probe.model_record(model)["nodes"] == []


# --- calls from several threads ------------------------------------------------------------------


def run_threads(*targets):
    """Runs each target in its own thread; returns what each raised (None when it did not)."""
    errors = [None] * len(targets)

    def guarded(i, target):
        try:
            target()
        except BaseException as exc:  # the fault exception derives from BaseException
            errors[i] = exc

    threads = [threading.Thread(target=guarded, args=(i, t), daemon=True) for i, t in enumerate(targets)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=30)
        assert not t.is_alive(), "a call waited forever"
    return errors


class Slow:
    """A float whose conversion signals that it runs, then lets other threads run for a while."""

    def __init__(self, value, inside):
        self.value = value
        self.inside = inside

    def __float__(self):
        self.inside.set()
        time.sleep(0.2)
        return self.value


@pytest.mark.parametrize(
    "holder, other",
    [
        # a builder converts under exclusive access; the other thread's builder and reader wait
        (lambda m, lc, slow: m.add_node(slow, 0, 0), lambda m, lc: m.add_node(5, 0, 0)),
        (lambda m, lc, slow: m.add_node(slow, 0, 0), lambda m, lc: m.add_carriageway([1], 9.0)),
        # a load method converts before it takes the model; a builder converting elsewhere makes
        # the load wait for the model instead of failing with the fault exception
        (lambda m, lc, slow: m.add_material(slow), lambda m, lc: lc.nodal_force(1, fx=2.0)),
        (lambda m, lc, slow: m.add_material(slow), lambda m, lc: lc.id),
    ],
)
def test_another_threads_call_is_waited_for(probe, holder, other):
    m = brasquel.Model()
    m.add_node(0, 0, 0)
    lc = m.load_case()
    inside = threading.Event()

    def second():
        assert inside.wait(10)
        other(m, lc)

    assert run_threads(lambda: holder(m, lc, Slow(1.5, inside)), second) == [None, None]
    record = probe.model_record(m)
    assert record["access"] == 0


class Busy(Fraction):
    """A fraction whose conversion loops, so that the interpreter switches threads inside it."""

    def __float__(self):
        for _ in range(20):
            pass
        return super().__float__()


def test_concurrent_scripts_see_each_call_whole(probe):
    m = brasquel.Model()
    lc = m.load_case()
    count = 300
    start = threading.Barrier(4)

    def build(offset):
        start.wait()
        for k in range(count):
            m.add_node(Busy(offset + k, 3), Fraction(1, 7), 0)
            lc.nodal_force(1, fx=Busy(k, 11))

    switch = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        assert run_threads(*(lambda o=o: build(o) for o in (0, 1000, 2000, 3000))) == [None] * 4
    finally:
        sys.setswitchinterval(switch)
    record = probe.model_record(m)
    assert [n["id"] for n in record["nodes"]] == list(range(1, 4 * count + 1))
    xs = sorted(n["pos"][0] for n in record["nodes"])
    assert xs == sorted(float(Fraction(o + k, 3)) for o in (0, 1000, 2000, 3000) for k in range(count))
    assert len(record["load_cases"][0]["loads"]) == 4 * count
    assert record["access"] == 0


def test_reentry_on_the_same_thread_still_fails_while_others_wait(model):
    class Reenter:
        def __float__(self):
            return float(model.add_node(0, 0, 0))

    assert run_threads(lambda: model.add_node(1, 1, 1))[0] is None
    with pytest.raises(RuntimeError, match="Already borrowed"):
        model.add_node(Reenter(), 0, 0)


def test_a_wait_in_a_cycle_raises_instead_of_blocking(probe):
    # Each thread builds on its model through a conversion hook that builds on the other model:
    # the second to wait would wait forever, so it gets the re-entry error instead.
    first, second = brasquel.Model(), brasquel.Model()
    entered = [threading.Event(), threading.Event()]

    def crossing(mine, other, k):
        class Hook:
            def __float__(self):
                entered[k].set()
                assert entered[1 - k].wait(10)
                time.sleep(0.05)
                other.add_node(0, 0, 0)
                return 1.0

        mine.add_node(Hook(), 0, 0)

    errors = run_threads(lambda: crossing(first, second, 0), lambda: crossing(second, first, 1))
    failed = [e for e in errors if e is not None]
    assert len(failed) == 1
    assert type(failed[0]) is RuntimeError and str(failed[0]) == "Already borrowed"
    assert failed[0].__notes__ == ["while processing 'x'"]
    # the failed call added nothing; the other added its node and one on the failed one's model
    assert [len(probe.model_record(m)["nodes"]) for m in (first, second)] == [1, 1]
    assert all(probe.model_record(m)["access"] == 0 for m in (first, second))
