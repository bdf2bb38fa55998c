"""The README's code blocks and the scripts of examples/ run as they stand, so the front page cannot
drift from the module."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

import brasquel

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
BLOCKS = re.findall(r"^```python\n(.*?)^```$", README, flags=re.S | re.M)
EXAMPLES = sorted((ROOT / "examples").glob("*.py"))


def test_every_family_has_a_block():
    families = re.findall(r"^### (.+)$", README[README.index("## What it does, family by family"):], flags=re.M)
    assert len(BLOCKS) >= len(families) > 0


@pytest.mark.parametrize("index", range(len(BLOCKS)))
def test_readme_block_runs(index, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    exec(compile(BLOCKS[index], f"README.md block {index + 1}", "exec"), {"__name__": "readme"})
    assert capsys.readouterr().out.strip()


@pytest.mark.parametrize("script", EXAMPLES, ids=[p.name for p in EXAMPLES])
def test_example_runs(script, tmp_path):
    # The script runs in a scratch folder and imports the module under test, wherever it was found.
    module_dir = str(pathlib.Path(brasquel.__file__).resolve().parent)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip()
