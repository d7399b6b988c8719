"""Historian exports read as korvela-calc reads them, into DataFrames, and
results written as it writes them; the reading and writing are the
command's own compiled code."""

from __future__ import annotations

import datetime
import codecs
import errno
import logging
import os
import sys
import tempfile
from typing import Any, Callable, Mapping, Optional, Union

import numpy as np
import pandas as pd

from korvela import _arguments, _korvela

# The column of a frame read from an export that keeps, row by row, the cells
# of its number columns that hold no number, as written ("10LAB01CQ001: Bad
# Input"): a state word is not lost to a NaN, and the check reads it as the
# command does.
STATES = "states"
# Where a line was no row of the header (more fields than it names), the
# states end in the reason the command refuses such a line for.
_ROW_ERROR = "error: "

Progress = Union[None, bool, Callable[[int, int], Any]]

logger = logging.getLogger("korvela")


def _in_notebook() -> bool:
    return "ipykernel" in sys.modules


def progress_reporter(progress: Progress, what: str,
                      unit: str = "bytes") -> Optional[Callable[[int, int], None]]:
    """What ``progress=`` asks for: the caller's function of (done, total),
    or with True a bar on standard error where a terminal or a notebook shows
    one; the ``korvela`` logger hears it at DEBUG either way, counted in
    ``unit``."""
    shown: list[int] = [-1]

    def bar(done: int, total: int) -> None:
        percent = 100 if total <= 0 else min(100, done * 100 // total)
        if percent != shown[0]:
            shown[0] = percent
            sys.stderr.write(f"\r{what}: {percent:3d} %" + ("\n" if percent == 100 else ""))
            sys.stderr.flush()

    def report(done: int, total: int) -> None:
        logger.debug("%s: %d of %d %s", what, done, total, unit)
        if callable(progress):
            progress(done, total)
        elif progress is True and (sys.stderr.isatty() or _in_notebook()):
            bar(done, total)

    if progress is None or progress is False:
        return None if not logger.isEnabledFor(logging.DEBUG) else report
    if progress is not True and not callable(progress):
        raise TypeError(f"progress: True, False, None or a function of (done, total), not "
                        f"{type(progress).__name__}")
    return report


def _zone_of(handed: dict[str, Any]) -> Any:
    if handed["fixed_offset"] is not None:
        offset = datetime.timedelta(seconds=handed["fixed_offset"])
        return datetime.timezone.utc if not offset else datetime.timezone(offset, handed["zone"])
    return handed["zone"]


def _index_of(handed: dict[str, Any]) -> pd.Index:
    nanoseconds = handed["times"]  # int64, NaT where a row has none
    if nanoseconds is None:
        return pd.RangeIndex(handed["rows"])
    index = pd.DatetimeIndex(nanoseconds.view("M8[ns]"), name=handed["time_column"] or None)
    if handed["wall_clock"]:
        return index  # wall-clock times as written: no zone was named
    index = index.tz_localize("UTC")
    zone = _zone_of(handed)
    return index if zone is None else index.tz_convert(zone)


# What a category of the states column stands for: the (header, text) of each
# cell that held no number, and the reason its line was refused, if it was.
StateParts = tuple[tuple[tuple[str, str], ...], Optional[str]]


def _states_of(handed: dict[str, Any]) -> tuple[Optional[pd.Categorical], dict[str, StateParts]]:
    """The states column people read ("A: Bad Input; B: Over Range"), and
    what each of its words stands for, kept as the reader gave it so that
    the check takes the cells without reading the words back."""
    rows, where, texts = handed["cells"]
    if not len(rows) and not handed["broken"]:
        return None, {}
    names = handed["names"]
    cells: dict[int, list[tuple[str, str]]] = {}
    refused: dict[int, str] = {}
    for row, column, text in zip(rows.tolist(), where.tolist(), texts):
        cells.setdefault(row, []).append((names[column], text))
    for row, why in handed["broken"]:
        refused[row] = why
    categories: dict[str, int] = {}
    parts: dict[str, StateParts] = {}
    codes = np.full(handed["rows"], -1, dtype=np.int32)
    # In the order the rows first said something, cells before refusals, as
    # the categories have always been numbered.
    for row in list(cells) + [row for row in refused if row not in cells]:
        held = tuple(cells.get(row, ()))
        why = refused.get(row)
        said = [f"{header}: {text}" for header, text in held]
        if why is not None:
            said.append(f"{_ROW_ERROR}{why}")
        word = "; ".join(said)
        codes[row] = categories.setdefault(word, len(categories))
        parts[word] = (held, why)
    return pd.Categorical.from_codes(codes, categories=list(categories)), parts


def frame_of(handed: dict[str, Any]) -> pd.DataFrame:
    """The DataFrame of what read_export handed over: its number columns as
    the one float64 block they came in, text columns and the states put in
    their places, the rows' times as the index."""
    names, kinds = handed["names"], handed["kinds"]
    numbered = [name for name, kind in zip(names, kinds) if kind == "number"]
    frame = pd.DataFrame(handed["numbers"].T, columns=numbered, index=_index_of(handed),
                         copy=False)
    position = 0
    for i, (name, kind) in enumerate(zip(names, kinds)):
        if kind == "text":
            frame.insert(position, name, handed["texts"][i], allow_duplicates=True)
        if kind != "time":
            position += 1
    states_column = _states_name(names)
    states, parts = _states_of(handed)
    if states is not None:
        frame.insert(len(frame.columns), states_column, states, allow_duplicates=True)
    frame.attrs["korvela"] = {
        "header_lines": handed["header_lines"], "decimal": handed["decimal"],
        "dayfirst": handed["dayfirst"], "time_column": handed["time_column"],
        "zone": handed["zone"], "states": states_column, "state_parts": parts}
    return frame


def _rows(count: int) -> str:
    return f"{count:,} row" + ("" if count == 1 else "s")


def notes_of(handed: dict[str, Any]) -> list[str]:
    """What the reading found that a chemist should hear."""
    notes = []
    count, first, before = handed["skipped"]
    if count:
        hours = before / 3600
        offset = f"UTC{'+' if hours >= 0 else '-'}{int(abs(hours)):02d}:{int(abs(before) % 3600 / 60):02d}"
        day = pd.Timestamp(first, unit="s").strftime("%Y-%m-%d")
        notes.append(f"{count} times do not exist in {handed['zone']} (the clock skipped them on "
                     f"{day}): is the file on standard time all year? Read it with "
                     f'zone="{offset}"')
    if handed["untimed"] is not None:
        column, first = handed["untimed"]
        notes.append(f'{column}: "{first}" is no time korvela reads, so the column is kept as '
                     f"text and the rows have no times")
    outside = handed["times_outside"]
    if outside:
        notes.append(f"{handed['time_column']}: {_rows(outside)} with a time beyond the years "
                     f"pandas can hold (1677 to 2262), taken as NaT")
    unread, first = handed["times_unread"]
    if unread:
        notes.append(f'{handed["time_column"]}: {_rows(unread)} with a time that does not read '
                     f'(the first: "{first}"), taken as NaT')
    if handed["broken"]:
        broken = len(handed["broken"])
        lines = f"{broken:,} {'line is' if broken == 1 else 'lines are'}"
        notes.append(f"{lines} no row of the header: the {_states_name(handed['names'])} column "
                     f"says why")
    return notes


def codec_of(encoding: Any) -> str:
    """The Python codec ``encoding=`` names, one the reader can read: it looks
    for separators, signs and digits among the file's bytes, so they must be
    written as ASCII writes them (UTF-8, cp1252, latin-1; not UTF-16)."""
    if not isinstance(encoding, str):
        raise TypeError(f'encoding: a name such as "utf-8" or "cp1252", not '
                        f"{type(encoding).__name__}")
    try:
        name = codecs.lookup(encoding).name
    except LookupError:
        raise ValueError(_korvela.unknown_encoding("encoding", encoding)) from None
    ascii_ = "0123456789 \t\r\n;,.:+-/\"ABCXYZabcxyz"
    try:
        same = ascii_.encode(name) == ascii_.encode("ascii")
    except (UnicodeError, LookupError):
        same = False
    if not same:
        raise ValueError(_korvela.not_ascii_encoding("encoding", encoding))
    return name


def read_export(path: Any, columns: Optional[Mapping[str, str]], zone: Optional[str],
                decimal: Optional[str], dayfirst: Optional[bool], progress: Progress,
                start: int = 0, end: int = -1,
                encoding: str = "utf-8") -> tuple[pd.DataFrame, list[str]]:
    """The frame of an export, or of the lines starting in [start, end), and
    the notes of its reading. The file's text is ``encoding``'s, a codec's
    name ``codec_of`` gave."""
    if decimal is not None and not isinstance(decimal, str):
        raise TypeError(f'decimal: "," or ".", not {type(decimal).__name__}')
    if zone is not None and not isinstance(zone, str):
        raise TypeError(f'zone: a name such as "Europe/Berlin" or "UTC+01:00", not '
                        f"{type(zone).__name__}")
    mapping = _arguments.columns_of(columns)
    if os.path.isdir(path):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fspath(path))
    check_not_compressed(path)
    if not os.path.isfile(path):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), os.fspath(path))
    handed = _korvela.read_export(
        os.fspath(path), mapping, decimal or "", -1 if dayfirst is None else int(bool(dayfirst)),
        zone or "", progress_reporter(progress, f"reading {os.path.basename(os.fspath(path))}"),
        start, end, encoding)
    return frame_of(handed), notes_of(handed)


def _states_name(names: list[str]) -> str:
    """The states column's name beside a file's columns: a file with a
    column of that name of its own keeps it, and its states are beside it,
    where check finds them by the frame's attrs."""
    return STATES if STATES not in names else STATES + ".1"


def states_column_of(frame: pd.DataFrame) -> str:
    """The name of the column a read frame keeps its states in."""
    return str(frame.attrs.get("korvela", {}).get("states", STATES))


def states_of_rows(frame: pd.DataFrame,
                   headers: list[Optional[str]]) -> tuple[list[Any], Optional[tuple[Any, Any]]]:
    """From the frame's states column: for each header the check reads, the
    cells its column holds no number in, (rows, texts) or None; and the rows
    its reader refused, (rows, reasons) or None."""
    none: list[Any] = [None] * len(headers)
    column = states_column_of(frame)
    if column not in frame.columns:
        return none, None
    states = frame[column]
    if isinstance(states, pd.DataFrame):
        return none, None
    states = pd.Categorical(states)
    known = sorted({str(c) for c in frame.columns}, key=len, reverse=True)
    wanted = {h for h in headers if h is not None}
    found: dict[str, tuple[list[Any], list[list[str]]]] = {}
    refused: tuple[list[Any], list[list[str]]] = ([], [])
    codes = np.asarray(states.codes)
    # What the reader said each word stands for; a word it did not write (a
    # frame put together otherwise) is read back from its text.
    kept: dict[str, StateParts] = frame.attrs.get("korvela", {}).get("state_parts", {})
    for code, category in enumerate(states.categories):
        parts, why = kept.get(str(category)) or _split_states(str(category), known)
        rows = None
        for header, text in parts:
            if header in wanted:
                rows = np.flatnonzero(codes == code) if rows is None else rows
                entry = found.setdefault(header, ([], []))
                entry[0].append(rows)
                entry[1].append([text] * len(rows))
        if why is not None:
            rows = np.flatnonzero(codes == code) if rows is None else rows
            refused[0].append(rows)
            refused[1].append([why] * len(rows))
    out = [None if asked is None or asked not in found else _in_order(*found[asked])
           for asked in headers]
    return out, _in_order(*refused) if refused[0] else None


def _in_order(rows_list: list[Any], texts_list: list[list[str]]) -> tuple[Any, list[str]]:
    """Rows gathered category by category, with their texts, by row."""
    where = np.concatenate(rows_list)
    order = np.argsort(where, kind="stable")
    said = [t for part in texts_list for t in part]
    return where[order].astype(np.int64), [said[i] for i in order]


def _split_states(category: str, known: list[str]) -> tuple[list[tuple[str, str]], Optional[str]]:
    """"A: Bad Input; B: Over Range" as [("A", "Bad Input"), ("B", "Over
    Range")], the headers told by the frame's own column names; and the
    reason a line was refused for where the states end in one."""
    parts: list[tuple[str, str]] = []
    rest = category
    while rest:
        if rest.startswith(_ROW_ERROR):
            return parts, rest[len(_ROW_ERROR):]
        header = next((h for h in known if rest.startswith(h + ": ")), None)
        if header is None:
            break
        rest = rest[len(header) + 2:]
        end = len(rest)
        for h in known:
            at = rest.find("; " + h + ": ")
            if at != -1 and at < end:
                end = at
        at = rest.find("; " + _ROW_ERROR)
        if at != -1 and at < end:
            end = at
        parts.append((header, rest[:end]))
        rest = rest[end + 2:] if end < len(rest) else ""
    return parts, None


def _column_for_writing(name: str, values: Any) -> tuple[Any, ...]:
    """A column as write_csv takes it."""
    dtype = values.dtype
    if isinstance(dtype, pd.CategoricalDtype):
        categorical = pd.Categorical(values)
        return ("codes", np.ascontiguousarray(categorical.codes),
                [str(c) for c in categorical.categories])
    if isinstance(dtype, pd.DatetimeTZDtype) or dtype.kind == "M":
        return _times_for_writing(pd.DatetimeIndex(values))
    if dtype.kind in "iuf":
        format_ = _korvela.output_format(name)
        # float64 is written from the frame's own memory; others are made so.
        numbers = values.to_numpy(copy=False) if dtype == np.float64 else \
            values.to_numpy(dtype=np.float64, na_value=np.nan)
        return ("number", np.ascontiguousarray(numbers),
                format_ if format_ in ("ph", "general") else "exact")
    return ("text", values.to_numpy(dtype=object))


def _times_for_writing(index: pd.DatetimeIndex) -> tuple[Any, ...]:
    """Wall-clock nanoseconds and, for times in a zone, each one's offset in
    seconds: the offset tells the two passes of a repeated hour apart."""
    if index.tz is None:
        return ("time", index.asi8, None)
    local = index.tz_localize(None).asi8
    utc = index.tz_convert("UTC").tz_localize(None).asi8
    offsets = np.where(index.isna(), 0, (local - utc) // 1_000_000_000)
    return ("time", local.astype(np.int64), offsets.astype(np.int64))


# Endings of compressed files, which are read and written as text otherwise.
_COMPRESSED = (".gz", ".bz2", ".xz", ".zst", ".zip")


def check_not_compressed(path: Any) -> None:
    """ValueError for a compressed file by its ending: its bytes are no text
    of any encoding, and a result written under the name would be no gzip."""
    name = os.fspath(path)
    for ending in _COMPRESSED:
        if str(name).lower().endswith(ending):
            raise ValueError(f"{name}: a compressed file ({ending}) is neither read nor written; "
                             f"decompress it first, or give a name without {ending}")


def check_text_options(sep: Any, decimal: Any) -> None:
    """TypeError where the separator or the decimal sign to write is no text."""
    if not isinstance(sep, str) or not isinstance(decimal, str):
        raise TypeError('sep and decimal are text: sep=";", decimal=","')


def to_csv(result: pd.DataFrame, path: Any, sep: str, decimal: str, index: Optional[bool],
           progress: Progress, encoding: str = "utf-8") -> None:
    """Writes ``result`` as ``korvela.frame.to_csv`` says, its text in
    ``encoding``, a codec's name ``codec_of`` gave."""
    check_text_options(sep, decimal)
    check_not_compressed(path)
    header: list[str] = []
    columns: list[tuple[Any, ...]] = []
    write_index = isinstance(result.index, pd.DatetimeIndex) if index is None else bool(index)
    if write_index:
        header.append(str(result.index.name) if result.index.name is not None else "time")
        if isinstance(result.index, pd.DatetimeIndex):
            columns.append(_times_for_writing(result.index))
        else:
            columns.append(_column_for_writing(header[-1], result.index.to_series()))
    for position, name in enumerate(result.columns):
        header.append(str(name))
        columns.append(_column_for_writing(str(name), result.iloc[:, position]))
    _korvela.write_csv(os.fspath(path), header, columns, sep, decimal, pd.NA,
                       progress_reporter(progress, f"writing {os.path.basename(os.fspath(path))}",
                                         "rows"),
                       encoding)
