"""Step counts whose size cannot be counted in 64 bits are refused naming the argument and its
value, never wrapped round to a small size; counts that can be counted but not held keep the
out-of-memory refusal naming what was being built."""

import pytest

import brasquel as b

LARGEST = 2**64 - 1


def cantilever():
    """One bar from node 1 (clamped) to node 2 (free): six free DOFs."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(4.0, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4), m.add_material(2e8, 0.2, rho=2.5))
    m.support(1, "dx dy dz rx ry rz")
    return m


PATH = [(1, 0.0), (2, 4.0)]
AXLE = [(0.0, -10.0)]

# Each call with its count, the refusal's prefix and the engine's word for the count.
CALLS = {
    "harmonic_force": (lambda m, n: m.harmonic_force(2, 2, 1.0, 3.0, 0.01, n),
                       "harmonic force failed: assembly error: unsupported: harmonic_force_history: nsteps"),
    "moving_convoy_force": (lambda m, n: m.moving_convoy_force(PATH, AXLE, [], 10.0, 2, 0.0, 0.01, n),
                            "moving convoy force failed: assembly error: unsupported: moving_convoy_force_history: "
                            "nsteps"),
    "hslm_resonance_sweep": (lambda m, n: m.hslm_resonance_sweep(PATH, AXLE, [], 2, 2, [10.0], nsteps_per_crossing=n),
                             "HSLM resonance sweep failed: assembly error: unsupported: hslm_resonance_sweep_dynamic: "
                             "nsteps_per_crossing"),
}

# nsteps + 1 wraps to zero rows; 2^63 and 2^62 rows are counted but times six DOFs wrap.
WRAPPING = [LARGEST, 2**63, 2**62, LARGEST // 6]


@pytest.mark.parametrize("count", WRAPPING)
@pytest.mark.parametrize("call", CALLS)
def test_a_count_whose_size_wraps_is_refused_naming_it(call, count):
    make, head = CALLS[call]
    name = head.rsplit(" ", 1)[-1]
    with pytest.raises(ValueError) as caught:
        make(cantilever(), count)
    assert str(caught.value) == (f"{head} {count} is too large: {name} + 1 force rows of 6 free DOFs pass the largest "
                                 "64-bit count")


@pytest.mark.parametrize("call", CALLS)
def test_small_counts_still_build_their_rows(call):
    make, _ = CALLS[call]
    out = make(cantilever(), 4)
    # Five rows of the six free DOFs, or one (speed, peak) pair for the sweep.
    assert len(out) == (1 if call == "hslm_resonance_sweep" else 5)


def test_the_largest_count_that_does_not_wrap_is_an_allocation_that_fails():
    # (2^64 - 1) // 6 - 1 steps: their rows and values are counted, no memory holds them.
    count = LARGEST // 6 - 1
    with pytest.raises(MemoryError) as caught:
        cantilever().harmonic_force(2, 2, 1.0, 3.0, 0.01, count)
    assert str(caught.value) == f"out of memory building {count + 1} force rows of 6 free DOFs"


@pytest.mark.parametrize("count", [LARGEST, 2**63])
def test_a_convoy_no_memory_holds_fails_before_copying_a_vehicle(count):
    v = b.Vehicle("bc", [(0.0, [(-1.0, 3.0), (1.0, 3.0)]), (4.5, [(-1.0, 6.0), (1.0, 6.0)])])
    with pytest.raises(MemoryError) as caught:
        b.Convoy.repeated(v, 15.0, count)
    assert str(caught.value) == f"out of memory building a convoy of {count} vehicles"
    assert b.Convoy.repeated(v, 15.0, 2).to_pattern() == ([(0.0, 6.0), (4.5, 12.0), (15.0, 6.0), (19.5, 12.0)], [])
