"""The package's arguments as korvela._korvela takes them: numbers as
float64 arrays, pandas Series aligned on their labels, and limits=,
compensation= and agent= as the command's text. What the words mean and
which are refused is the C++ side's; here only their Python forms are read."""

from __future__ import annotations

import numbers
import os
import sys
from typing import Any, Mapping

import numpy as np
import numpy.typing as npt

from korvela import _korvela


def numbers_of(name: str, value: Any) -> npt.NDArray[np.float64]:
    """``value`` as a float64 array, or TypeError if it does not hold numbers.
    pandas' nullable Float64 and Int64 give NaN for ``pd.NA``, and a numpy
    masked array NaN where it is masked: a value masked out is missing, never
    computed."""
    if value is None:
        raise TypeError(f"{name}: a number is needed, not None")
    if is_pandas(value):
        if value.dtype.kind not in "iuf":
            # Text, as an export read the usual way keeps a column holding
            # one "Bad Input": the frame functions read such cells as the
            # command does, states and decimal commas included.
            text = " of text: korvela.frame (df.korvela) reads such cells as korvela-calc " \
                   "does, or pd.to_numeric(..., errors='coerce') makes numbers of them" \
                if value.dtype.kind in "OSU" else ""
            raise TypeError(f"{name}: numbers are needed, not a Series of {value.dtype}{text}")
        return np.asarray(value.to_numpy(dtype=np.float64, na_value=np.nan), dtype=np.float64)
    if isinstance(value, np.ma.MaskedArray):
        if value.dtype.kind not in "iuf":
            raise TypeError(f"{name}: numbers are needed, not a masked array of {value.dtype}")
        data = np.asarray(value.data, dtype=np.float64)
        mask = np.broadcast_to(np.asarray(value.mask, dtype=bool), data.shape)
        return np.where(mask, np.nan, data)
    array = np.asarray(value)
    if array.dtype.kind not in "iuf":
        text = " of text: pd.to_numeric(..., errors='coerce') or np.asarray(..., float) makes " \
               "numbers of it" if array.dtype.kind in "OSU" else ""
        raise TypeError(f"{name}: numbers are needed, not an array of {array.dtype}{text}")
    return array.astype(np.float64, copy=False)


def columns_of(columns: Any) -> dict[str, str]:
    """``columns=`` as the compiled code takes it: korvela's names to the
    columns they are read from, by their text (a frame's integer label 0 is
    the column "0", as the command would name it); TypeError for anything
    but a mapping of names."""
    if columns is None:
        return {}
    if not isinstance(columns, Mapping):
        raise TypeError(f'columns: a mapping of korvela\'s names to the columns they are read '
                        f'from, such as {{"sc_us_cm": "10LAB01CQ001"}}, not a '
                        f"{type(columns).__name__}")
    mapping = {}
    for name, column in columns.items():
        if not isinstance(name, str):
            raise TypeError(f"columns: the names are korvela's, such as \"sc_us_cm\", not "
                            f"{name!r}")
        if column is None or isinstance(column, (bool, float, list, tuple, dict)):
            raise TypeError(f"columns: {name} is read from a column named by its label, not "
                            f"{column!r}")
        mapping[name] = str(column)
    return mapping


def is_pandas(value: Any) -> bool:
    """Whether ``value`` is a pandas Series or array; pandas is not imported
    for it, since an object of it means pandas is loaded."""
    pd = sys.modules.get("pandas")
    if pd is None:
        return False
    if isinstance(value, pd.DataFrame):
        raise TypeError("a DataFrame is not one quantity: pass its columns, or use "
                        "korvela.frame (df.korvela) for a frame with korvela-calc's columns")
    return isinstance(value, (pd.Series, pd.Index, pd.api.extensions.ExtensionArray))


def aligned(named: list[tuple[str, Any]]) -> tuple[list[tuple[str, Any]], Any]:
    """The named arguments with every pandas Series aligned on the union of
    their labels, as pandas aligns the Series of ``s1 + s2``, repeated labels
    (the hour a clock repeats) included; and that index, or None without a
    Series."""
    pd = sys.modules.get("pandas")
    if pd is None:
        return named, None
    places = [i for i, (_, value) in enumerate(named) if isinstance(value, pd.Series)]
    if not places:
        return named, None
    index = named[places[0]][1].index
    aligned = {places[0]: named[places[0]][1]}
    for place in places[1:]:
        series = named[place][1]
        if series.index.equals(index):
            aligned[place] = series
            continue
        index, left, right = index.join(series.index, how="outer", return_indexers=True)
        aligned = {k: _taken(v, left, index) for k, v in aligned.items()}
        aligned[place] = _taken(series, right, index)
    return [(name, aligned.get(i, value)) for i, (name, value) in enumerate(named)], index


def _taken(series: Any, indexer: Any, index: Any) -> Any:
    """``series`` put on ``index`` by the positions a join gave (-1: a label
    it lacks, missing there); its dtype kept, pandas' NA too."""
    if indexer is None:
        return series.set_axis(index)
    return series.reset_index(drop=True).reindex(indexer).set_axis(index)


def limits_path(limits: Any) -> str:
    """``limits=`` as the C++ side takes it: a path, or "" for the user's own
    limits file (the defaults where there is none)."""
    if limits is None:
        return ""
    if not isinstance(limits, (str, os.PathLike)):
        raise TypeError(f"limits: the path of a limits file is needed, not "
                        f"{type(limits).__name__}")
    return os.fspath(limits)


def compensation_text(compensation: Any) -> str:
    """``compensation=`` as the C++ side takes it: the command's text."""
    def one(how: Any) -> str:
        if isinstance(how, str):
            return how
        if isinstance(how, tuple) and len(how) == 2 and how[0] == "linear" and \
                isinstance(how[1], numbers.Real) and not isinstance(how[1], bool):
            return f"linear:{float(how[1])!r}"
        raise TypeError(f'compensation: a word such as "nacl", ("linear", A) with A %/°C, or '
                        f'a mapping of "sc", "cc" and "dcc" to them, not {how!r}')

    if compensation is None:
        return ""
    if isinstance(compensation, Mapping):
        return ",".join(f"{reading}={one(how)}" for reading, how in compensation.items())
    return one(compensation)


def agent_text(agent: Any) -> str:
    """``agent=`` as the C++ side takes it: "" for ammonia, the default; a
    blend as the command writes it."""
    if agent is None:
        return ""
    if isinstance(agent, Mapping):
        if not agent:
            # Nothing would be ammonia, the default: said rather than guessed.
            raise ValueError('agent: a blend names one agent or more, such as '
                             '{"ethanolamine": 5, "nh3": 1}; {} names none')
        return ",".join(f"{word}={float(part)!r}" for word, part in agent.items())
    if not isinstance(agent, str):
        raise TypeError(f'agent: a word such as "ethanolamine" or a blend such as '
                        f'{{"ethanolamine": 5, "nh3": 1}}, not {type(agent).__name__}')
    return agent


def agent_given(command: str, agent: Any, given: dict[str, Any], default: Any) -> None:
    """ValueError where a solute of the agent is given as an amount too: the
    calculation gives it."""
    text = agent_text(agent)
    if text:
        _korvela.agent_given(command, text,
                             [key for key, value in given.items() if value is not default])
