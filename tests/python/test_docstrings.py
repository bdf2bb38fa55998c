"""Every public callable documents its text signature, so that `inspect.signature` works."""

import inspect

import pytest

import brasquel

CLASSES = [getattr(brasquel, n) for n in brasquel.__all__ if isinstance(getattr(brasquel, n), type)]
FUNCTIONS = [getattr(brasquel, n) for n in brasquel.__all__ if inspect.isbuiltin(getattr(brasquel, n))]
METHODS = [
    (cls, name, raw)
    for cls in CLASSES
    for name, raw in vars(cls).items()
    if not name.startswith("__") and inspect.isroutine(getattr(cls, name))
]


def check_documented(callable_, self_param):
    """The docstring began with "name(...)\\n--\\n\\n" (the interpreter then gives the text
    signature apart) and text follows it."""
    text = callable_.__text_signature__
    assert text is not None, callable_
    assert text.startswith("($self") == self_param, text
    assert callable_.__doc__
    names = [p.split("=")[0].strip() for p in text.strip("()").split(",") if p.strip()]
    names = [n for n in names if n != "$self"]
    shown = [p for p in inspect.signature(callable_).parameters if p != "self"]
    assert shown == names


@pytest.mark.parametrize("function", FUNCTIONS, ids=lambda f: f.__name__)
def test_functions(function):
    check_documented(function, self_param=False)


@pytest.mark.parametrize("cls, name, raw", METHODS, ids=[f"{cls.__name__}-{name}" for cls, name, _ in METHODS])
def test_methods(cls, name, raw):
    method = getattr(cls, name)
    assert method.__name__ == name
    check_documented(method, self_param=not isinstance(raw, staticmethod))


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_classes(cls):
    # A class either documents its constructor's signature or refuses instantiation.
    assert cls.__doc__
    if cls.__text_signature__ is None:
        with pytest.raises(TypeError):
            cls()
    else:
        check_documented(cls, self_param=False)


def test_the_surface_is_all_covered():
    assert len(CLASSES) >= 20 and len(FUNCTIONS) >= 2 and len(METHODS) >= 60
