import importlib.util

import pytest

import brasquel


@pytest.fixture
def model():
    return brasquel.Model()


@pytest.fixture
def probe():
    """The test companion module that reads a Model's record (built with the C++ tests)."""
    if importlib.util.find_spec("_brasquel_probe") is None:
        pytest.skip("the test companion module is built only with BRQ_TESTS=ON")
    import _brasquel_probe

    return _brasquel_probe
