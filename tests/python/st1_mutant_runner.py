"""Worker of the ST1 mutation test: converts and runs many decks in this one process.

Reads a JSON list of mutants ({"mode": "lenient" or "strict", "deck": text}) from the file named by
its argument and writes one JSON line per mutant, in order, as soon as the mutant is done:
{"stage": "convert", "compile", "run" or "ran", "error": exception name or null, "message": ...,
"nan": the printed line that shows a nan or an inf, or null}. A lenient deck is converted from the file
deck.st1 of the working directory."""

import contextlib
import io
import json
import os
import re
import sys

import brasquel

NONFINITE = re.compile(r"(?<![\w'\"])-?(?:nan|inf)(?![\w'\"])")


def outcome(stage, error=None, nan=None):
    return {"stage": stage, "error": type(error).__name__ if error else None,
            "message": str(error)[:300] if error else None, "nan": nan}


def one(mutant, path):
    try:
        if mutant["mode"] == "strict":
            script = brasquel.import_st1(mutant["deck"])
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(mutant["deck"])
            script = brasquel.import_st1_file(path)
    except BaseException as e:  # noqa: BLE001 - every exception is an outcome to report
        return outcome("convert", e)
    try:
        code = compile(script, "converted.py", "exec")
    except BaseException as e:  # noqa: BLE001
        return outcome("compile", e)
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            exec(code, {"__name__": "converted"})
        stage, error = "ran", None
    except BaseException as e:  # noqa: BLE001
        stage, error = "run", e
    text = printed.getvalue()
    found = NONFINITE.search(text)
    nan = None
    if found:
        start = text.rfind("\n", 0, found.start()) + 1
        end = text.find("\n", found.end())
        nan = text[start:end if end >= 0 else len(text)][:200]
    return outcome(stage, error, nan)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        mutants = json.load(f)
    path = os.path.abspath("deck.st1")
    for mutant in mutants:
        sys.stdout.write(json.dumps(one(mutant, path)) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
