"""Shared pieces of the refusal tables: a number whose conversion calls back, and the check of
one refused call's exception, text and argument note."""

import pytest


class Hook:
    """A number whose conversion runs `action` first."""

    def __init__(self, action):
        self.action = action

    def __float__(self):
        self.action()
        return 0.0


def check_refusal(call, exc, message, note):
    """`call()` raises `exc` with the text `message` (a prefix when it ends in "...", any text when
    None) and the note naming argument `note` (no note when None)."""
    with pytest.raises(exc) as info:
        call()
    text = str(info.value)
    if message is not None and message.endswith("..."):
        assert text.startswith(message[:-3]) and len(text) > len(message), text
    elif message is not None:
        assert text == message
    assert getattr(info.value, "__notes__", []) == ([f"while processing '{note}'"] if note else [])
