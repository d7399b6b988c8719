#!/usr/bin/env bash
# The wheel as a data team builds and uses it: built offline from a copy of
# the sources with Debian's own setuptools, wheel and pybind11, installed into
# a fresh virtual environment that sees Debian's numpy and pandas, imported
# from another folder without PYTHONPATH, known to pip and importlib.metadata
# at korvela-calc's version, and typed for mypy.
# Usage: wheel_test.sh SOURCE_DIR KORVELA_CALC
set -euo pipefail
source=$1
calc=$2
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/src"
cp -r "$source"/{pyproject.toml,setup.py,setup.cfg,CMakeLists.txt,COPYING,calc,cycle,csv,table,trend,python} \
    "$work/src/"
# A copy without git, as an archive git makes it: its commit stamped where
# export-subst puts it, so the wheel is known by the same version.
if git -C "$source" rev-parse HEAD >/dev/null 2>&1; then
    git -C "$source" rev-parse HEAD >"$work/src/python/commit.txt"
fi
(cd "$work/src" && env -u PYTHONPATH "$python" -m pip wheel --no-build-isolation --no-deps \
    --no-index -q -w "$work/dist" .)

version=$("$calc" --version | awk '{print $2}')
if git -C "$source" rev-parse HEAD >/dev/null 2>&1; then
    [[ $version == *+g$(git -C "$source" rev-parse HEAD | cut -c1-7) ]] ||
        { echo "korvela-calc $version does not name the commit"; exit 1; }
fi
tag=$("$python" -c 'import sys; print(f"cp{sys.version_info[0]}{sys.version_info[1]}")')
wheels=("$work"/dist/*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "not one wheel: ${wheels[*]}"; exit 1; }
wheel=$(basename "${wheels[0]}")
[[ $wheel == korvela-$version-$tag-$tag-linux_*.whl ]] || { echo "wheel named $wheel"; exit 1; }
contents=$("$python" -m zipfile -l "${wheels[0]}")
for file in korvela/py.typed korvela/_korvela.pyi korvela/frame.py; do
    grep -q "$file" <<<"$contents" || { echo "the wheel lacks $file"; exit 1; }
done

"$python" -m venv --system-site-packages "$work/venv"
venv=$work/venv/bin/python
env -u PYTHONPATH "$venv" -m pip install -q --no-index "${wheels[0]}"
listed=$(env -u PYTHONPATH "$venv" -m pip list 2>/dev/null)
awk -v v="$version" '$1 == "korvela" && $2 == v { found = 1 } END { exit !found }' <<<"$listed" ||
    { echo "pip does not list korvela $version"; exit 1; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u PYTHONPATH VENV="$work/venv" VERSION="$version" "$venv" - <<'PYEOF'
import importlib.metadata
import os

import pandas as pd

import korvela

assert korvela.__file__.startswith(os.environ["VENV"]), korvela.__file__
assert importlib.metadata.version("korvela") == os.environ["VERSION"] == korvela.__version__
assert round(korvela.sample(1000, 50, 200).ph, 4) == 9.3277
out = pd.DataFrame({"sc_us_cm": ["6,4455"], "cc_us_cm": ["0,5584"], "ph": ["9,45"]}).korvela.check()
assert out["ph_check"].tolist() == ["high"], out
PYEOF

# What a user's script sees: the types of the functions and results. Each
# function below returns a field as the type its arguments give; a field
# typed Any, or typed the other way, fails --strict.
cat >typed.py <<'PYEOF'
import numpy as np
import numpy.typing as npt

import korvela


def calculated(sc: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    return korvela.check(sc, 0.5584, ph=9.45).ph_calc


def verdicts(sc: list[float]) -> npt.NDArray[np.int8]:
    return korvela.check(sc, 0.5584, ph=9.45).ph_check


def reasons(nh3: npt.NDArray[np.float64]) -> npt.NDArray[np.object_]:
    return korvela.sample(nh3).error


def one_ph(nh3: float) -> float:
    return korvela.sample(nh3, temperature=60).ph


def one_verdict() -> str:
    return korvela.check(6.4455, 0.5584, ph=9.45, temperature=40,
                         compensation={"sc": "nacl", "cc": ("linear", 2.5)}).ph_check


result: korvela.CheckResult[float, str, str] = korvela.check(6.4455, 0.5584, ph=9.45)
dosed: korvela.DoseResult[korvela.Floats, korvela.Reasons] = korvela.dose(ph25=[9.4, 9.6])
print(calculated(np.array([6.4455])), verdicts([6.4455]), reasons(np.array([1000.0])),
      round(one_ph(1000.0), 4), one_verdict(), result.ph_check, dosed.nh3.round())
PYEOF
cat >wrong.py <<'PYEOF'
import korvela

korvela.check(6.4455, 0.5584, tolerance="0.1")
korvela.dose(ph25=9.4).nh4
korvela.check(6.4455, 0.5584, compensation="nacll")
korvela.sample(1000.0).ph.mean()
text: str = korvela.sample([1000.0]).ph
PYEOF
# The README's numpy examples, as a user copies them.
"$python" - "$source/README.md" >readme.py <<'PYEOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print(re.search(r"### numpy\n.*?```python\n(.*?)```", text, re.S).group(1))
PYEOF
grep -q "korvela.check" readme.py || { echo "no numpy example in the README"; exit 1; }
"$python" -m mypy --python-executable "$venv" --strict --no-incremental typed.py readme.py
env -u PYTHONPATH "$venv" typed.py >/dev/null
if said=$("$python" -m mypy --python-executable "$venv" --no-incremental wrong.py); then
    echo "mypy took wrong.py"; exit 1
fi
# Each line of wrong.py is wrong once: a call no overload takes is its line.
for error in 'wrong.py:3: error: No overload variant of "check" matches' \
    'wrong.py:4: error: "DoseResult\[float, str\]" has no attribute "nh4"' \
    'wrong.py:5: error: No overload variant of "check" matches' \
    'wrong.py:6: error: "float" has no attribute "mean"' \
    'wrong.py:7: error: Incompatible types in assignment (expression has type "ndarray\['; do
    grep -q "$error" <<<"$said" || { echo "mypy did not say $error: $said"; exit 1; }
done
# The package's own code, as strictly (pandas and dask ship no types).
(cd "$work/src/python" && "$python" -m mypy --strict --ignore-missing-imports --no-incremental \
    --cache-dir=/dev/null -p korvela)
# The same wheel on a cluster of fresh environments, this one the client's.
bash "$(dirname "${BASH_SOURCE[0]}")/cluster_test.sh" "$source" "$calc" "${wheels[0]}" "$work/venv"
echo "wheel: $wheel passed"
