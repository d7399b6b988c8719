"""Several exports as one frame: each read by its own decisions, what they
decided differently said, their rows in order with the file each came from,
and a Dask partition of one of them laid out as all the others are."""

from __future__ import annotations

from typing import Any, Optional

import numpy as np
import pandas as pd
from pandas.api.types import union_categoricals

from korvela import _files

# The column that names each row's file where several were read.
SOURCE = "source"


def source_name(columns: list[str]) -> str:
    """The source column's name beside the files' own columns."""
    name = SOURCE
    while name in columns:
        name += ".1"
    return name


def _sign(decimal: Optional[str]) -> str:
    return {",": "decimal comma", ".": "decimal point"}.get(decimal or "", "no decimal sign decided")


def _order(dayfirst: Optional[bool]) -> str:
    if dayfirst is None:
        return "no order of slashed dates"
    return "days before months" if dayfirst else "months before days"


def _times(frame: pd.DataFrame) -> str:
    if not isinstance(frame.index, pd.DatetimeIndex):
        return "no times"
    return "wall-clock times" if frame.index.tz is None else "times in a zone or with an offset"


def differences(names: list[str], frames: list[pd.DataFrame]) -> list[str]:
    """What a file decided otherwise than the first, each in a sentence: its
    decimal sign, its order of slashed dates, its lines under the header,
    its columns. Each file is read by its own decisions; these are said, as
    two exports of one unit that disagree are worth a look."""
    notes: list[str] = []
    first, head = names[0], frames[0]
    decided = head.attrs["korvela"]
    columns = [str(c) for c in head.columns if str(c) != decided["states"]]
    for name, frame in zip(names[1:], frames[1:]):
        own = frame.attrs["korvela"]
        said: list[str] = []
        if own["decimal"] != decided["decimal"]:
            said.append(f"{_sign(own['decimal'])} where {first} has a {_sign(decided['decimal'])}"
                        .replace("a no ", "no "))
        if own["dayfirst"] != decided["dayfirst"] and None not in (own["dayfirst"],
                                                                   decided["dayfirst"]):
            said.append(f"{_order(own['dayfirst'])} where {first} has "
                        f"{_order(decided['dayfirst'])}")
        if own["header_lines"] != decided["header_lines"]:
            said.append(f"{len(own['header_lines'])} lines under its header where {first} has "
                        f"{len(decided['header_lines'])}")
        theirs = [str(c) for c in frame.columns if str(c) != own["states"]]
        lacking = [c for c in columns if c not in theirs]
        more = [c for c in theirs if c not in columns]
        if lacking:
            said.append(f"no column {', '.join(lacking)} (empty in its rows)")
        if more:
            said.append(f"columns {first} lacks: {', '.join(more)}")
        if said:
            notes.append(f"{name}: " + "; ".join(said) + " (each file is read as its own start "
                         "decides)")
    return notes


def _refuse_mixed_times(names: list[str], frames: list[pd.DataFrame]) -> None:
    kinds = [_times(frame) for frame in frames]
    for name, kind in zip(names, kinds):
        if kind != kinds[0]:
            raise ValueError(f"{name} has {kind} where {names[0]} has {kinds[0]}: no one index "
                             'holds both; give zone= ("Europe/Berlin", "UTC+01:00") to read '
                             "both in it, or read them apart")


def _states(frames: list[pd.DataFrame], column: str) -> Optional[pd.Categorical]:
    """The files' states as one categorical, each file's words kept."""
    parts = []
    for frame in frames:
        own = _files.states_column_of(frame)
        if own in frame.columns:
            parts.append(pd.Categorical(frame[own]))
        else:
            parts.append(pd.Categorical([None] * len(frame),
                                        categories=pd.Index([], dtype=object)))
    if not any(len(p.categories) for p in parts):
        return None
    return union_categoricals(parts)


def combined(names: list[str], frames: list[pd.DataFrame]) -> pd.DataFrame:
    """The files' rows in order, as one frame: each column where any file has
    it, the states of all, and the file of each row in a categorical source
    column; the attrs say what all files decided alike (a sign they differ
    on is None) and hold every file's header lines once."""
    _refuse_mixed_times(names, frames)
    column = frames[0].attrs["korvela"]["states"]
    states = _states(frames, column)
    kept = [frame.drop(columns=[_files.states_column_of(frame)], errors="ignore")
            for frame in frames]
    timed = isinstance(frames[0].index, pd.DatetimeIndex)
    frame = pd.concat(kept, ignore_index=not timed, copy=False)
    if states is not None:
        frame[column] = states
    codes = np.repeat(np.arange(len(frames), dtype=np.int32), [len(f) for f in frames])
    frame[source_name([str(c) for c in frame.columns])] = pd.Categorical.from_codes(
        codes, categories=names)
    frame.attrs = {"korvela": attrs_of(frames)}
    return frame


def attrs_of(frames: list[pd.DataFrame]) -> dict[str, Any]:
    """The attrs of the files read as one."""
    every = [frame.attrs["korvela"] for frame in frames]
    first = every[0]
    lines: list[str] = []
    parts: dict[str, Any] = {}
    for own in every:
        lines.extend(line for line in own["header_lines"] if line not in lines)
        parts.update(own["state_parts"])

    def common(key: str) -> Any:
        return first[key] if all(own[key] == first[key] for own in every) else None

    return {"header_lines": lines, "decimal": common("decimal"), "dayfirst": common("dayfirst"),
            "time_column": first["time_column"], "zone": first["zone"],
            "states": first["states"], "state_parts": parts}


def conformed(part: pd.DataFrame, meta: pd.DataFrame,
              source: Optional[tuple[str, int, list[str]]]) -> pd.DataFrame:
    """A Dask partition of one of several files laid out as ``meta``: its
    columns in meta's order (empty where the file lacks one, text where
    another file holds text), and, with ``source`` (the column, the file's
    place among the files, the files), its file named in each row."""
    column = _files.states_column_of(meta)
    own = _files.states_column_of(part)
    if own != column and own in part.columns:
        part = part.rename(columns={own: column})
    if source is not None:
        name, place, names = source
        part[name] = pd.Categorical.from_codes(np.full(len(part), place, dtype=np.int32),
                                               categories=names)
    if list(part.columns) != list(meta.columns):
        part = part.reindex(columns=meta.columns)
    for name in meta.columns:
        if part[name].dtype != meta[name].dtype and meta[name].dtype == object:
            part[name] = part[name].astype(object)
    part.attrs = {"korvela": dict(part.attrs.get("korvela", {}), states=column)}
    return part
