"""Historian exports on a Dask cluster, read and written partition by
partition as ``korvela-calc`` reads and writes a file, with every decision
(the decimal sign, the order of slashed dates, the columns' kinds) taken once
from the file's start, never by a partition on its own::

    export = korvela.dask.read("historian-2026.csv", tags, zone="Europe/Berlin")
    checked = korvela.dask.check(export, columns=tags, keep_input=False, threads=1)
    korvela.dask.to_csv(checked, "checked-*.csv", sep=";", decimal=",")

Each partition holds the lines of about ``blocksize`` bytes of the file; a
worker's memory grows with that, not with the file. Dask is imported only
when these functions are called.
"""

from __future__ import annotations

import os
from typing import Any, Mapping, NamedTuple, Optional, Union

import pandas as pd

import korvela
from korvela import _arguments, _combined, _files, _korvela, _said, _sources

__all__ = ["read", "check", "to_csv", "summary"]

# Dask's own default for read_csv: partitions of a size a worker reads in
# well under a second and holds many times over.
DEFAULT_BLOCKSIZE = "64MB"


# How much of a partition's start, and of a file's end, is read to find
# their first and last times when the partitions are planned: many rows of
# any historian's export.
_PROBE = 1 << 16


class _File(NamedTuple):
    """One export as the partitions read it: where it is, its size, and
    what its own start decided."""
    source: _sources.Source
    size: int
    decimal: str
    dayfirst: Optional[bool]


class _Plan(NamedTuple):
    """How every partition is read, the same for all."""
    columns: dict[str, str]
    zone: Optional[str]
    dayfirst: Optional[bool]
    threads: Optional[int]
    encoding: str
    meta: pd.DataFrame
    source: Optional[tuple[str, list[str]]]


def _read(file: _File, start: int, end: int, plan: _Plan) -> pd.DataFrame:
    with korvela.threads(plan.threads):
        frame, _ = _files.read_export(
            _sources.local_path(file.source), plan.columns, plan.zone, file.decimal,
            file.dayfirst if plan.dayfirst is None else plan.dayfirst, None, start, end,
            plan.encoding)
    return frame


def _part(file: _File, start: int, end: int, plan: _Plan,
          bounds: Optional[tuple[Any, Any, bool]]) -> pd.DataFrame:
    """The lines of the file that start in [start, end), as ``read`` lays
    them out, every partition with the same columns; with known divisions,
    refused where a time lies outside the partition's (lower, upper, the
    last partition's upper bound held too)."""
    frame = _read(file, start, end, plan)
    column = _files.states_column_of(frame)
    if column not in frame.columns:
        frame[column] = _no_states(len(frame))
    if bounds is not None:
        _within(frame, file, start, bounds)
    where = None if plan.source is None else \
        (plan.source[0], plan.source[1].index(file.source.name), plan.source[1])
    return _combined.conformed(frame, plan.meta, where)


def _within(frame: pd.DataFrame, file: _File, start: int, bounds: tuple[Any, Any, bool]) -> None:
    lower, upper, last = bounds
    times = frame.index
    if not isinstance(times, pd.DatetimeIndex) or not len(times):
        return
    known = times[~times.isna()]
    beyond = (known < lower) | ((known > upper) if last else (known >= upper))
    if beyond.any():
        raise ValueError(
            f"{file.source.name}: the time {known[beyond][0]} in the lines from byte {start} "
            f"lies outside {lower} to {upper}, where the partitions were planned by each one's "
            "first time: its times do not increase. Read it with calculate_divisions=False")


def _no_states(rows: int) -> pd.Categorical:
    """A states column of a partition whose cells all hold numbers: of text
    categories, as the others', so that partitions concatenate."""
    return pd.Categorical([None] * rows, categories=pd.Index([], dtype=object))


def _wall_clock(head: pd.DataFrame) -> bool:
    return isinstance(head.index, pd.DatetimeIndex) and head.index.tz is None


def _edge_time(frame: pd.DataFrame, first: bool) -> Any:
    """The first (or last) time of a frame's rows; None where it has none."""
    times = frame.index
    if not isinstance(times, pd.DatetimeIndex):
        return None
    known = times[~times.isna()]
    return None if not len(known) else known[0] if first else known[-1]


def _divisions(files: list[_File], parts: list[tuple[int, int, int]], plan: _Plan
               ) -> tuple[Optional[list[Any]], list[tuple[int, int, int]], str]:
    """The partitions' divisions (each one's first time and the last file's
    last), the partitions that hold rows, and where there are none, why."""
    firsts: list[Any] = []
    kept: list[tuple[int, int, int]] = []
    why = ""
    ends: dict[int, Any] = {}
    for k, start, end in parts:
        head = _read(files[k], start, min(end, start + _PROBE), plan)
        if not len(head) and end - start <= _PROBE and not (k, start) == parts[0][:2]:
            continue  # no line starts there: no partition
        kept.append((k, start, end))
        firsts.append(_edge_time(head, True))
    for k, file in enumerate(files):
        ends[k] = _edge_time(_read(file, max(0, file.size - _PROBE), file.size, plan), False)
    if any(t is None for t in firsts) or any(t is None for t in ends.values()):
        return None, kept, "a partition's first lines or a file's last hold no time"
    for (k, _, _), (j, _, _), t, u in zip(kept, kept[1:], firsts, firsts[1:]):
        # A file's last time must come before the next file's first.
        if not t < u or (k != j and not ends[k] < u):
            return None, kept, (f"the times of {files[j].source.name} do not increase"
                                if k == j else f"{files[j].source.name} does not begin after "
                                f"{files[k].source.name} ends")
    last = ends[kept[-1][0]]
    if last < firsts[-1]:
        return None, kept, f"the times of {files[kept[-1][0]].source.name} do not increase"
    return firsts + [last], kept, ""


def read(path: Any, columns: Optional[Mapping[str, str]] = None, *, zone: Optional[str] = None,
         decimal: Optional[str] = None, dayfirst: Optional[bool] = None,
         encoding: str = "utf-8", blocksize: Union[int, str] = DEFAULT_BLOCKSIZE,
         calculate_divisions: bool = True, threads: Optional[int] = 1) -> Any:
    """``korvela.frame.read`` for a Dask cluster: the export as a Dask
    DataFrame of partitions of about ``blocksize`` bytes each ("64MB", or a
    number of bytes), each a whole number of lines of one file. ``path`` is
    a path, a glob ("historian-2026-*.csv", its files by name) or a list of
    them, or URLs that fsspec reads ("file:///data/h01.csv", "s3://…"); every
    worker reads the files itself, so each must reach them by the same path
    or URL. Where several files are read, a categorical column ``source``
    names each row's. Each file's decimal sign, order of slashed dates and
    which columns hold numbers are decided once, from its own start, as the
    command decides them for that file, and every partition of it is read by
    that decision (where files decide otherwise, a KorvelaWarning says so);
    where the start decides no order of slashed dates, ``dayfirst=`` is
    asked for. The rows' times are each partition's index, in ``zone``; a
    partition that begins in the hour a clock repeats reads it as the whole
    file would. With ``calculate_divisions`` (the default) each partition's
    first time is read as the partitions are planned, so that ``resample``,
    ``loc`` by time and joins know where to look; where those times do not
    increase, a KorvelaWarning says so and the divisions stay unknown, and a
    partition whose rows go back before its first time, found as it is
    read, raises ValueError. Wall-clock times (no ``zone``) go back in
    autumn, so their divisions stay unknown. ``encoding`` as for ``korvela.frame.read``.
    ``threads``: cores a partition is read with (one a Dask worker thread;
    None for all).
    """
    import dask.dataframe as dd
    from dask.utils import parse_bytes

    sources = _sources.sources_of(path)
    block = parse_bytes(blocksize) if isinstance(blocksize, str) else int(blocksize)
    if block <= 0:
        raise ValueError("blocksize: a number of bytes above 0, or a size such as \"64MB\"")
    mapping = _arguments.columns_of(columns)
    codec = _files.codec_of(encoding)
    files: list[_File] = []
    heads: list[pd.DataFrame] = []
    for each in sources:
        size = _sources.size_of(each)
        # Each file's start decides for all its partitions, as it does for the command.
        head, notes = _files.read_export(_sources.local_path(each), mapping, zone, decimal,
                                         dayfirst, None, 0, min(size, 1 << 20), codec)
        decided = head.attrs["korvela"]
        for note in notes:
            _said.warn(note if len(sources) == 1 else f"{each.name}: {note}")
        files.append(_File(each, size, decided["decimal"], decided["dayfirst"]))
        heads.append(head)
    names = [source.name for source in sources]
    if len(sources) > 1:
        for note in _combined.differences(names, heads):
            _said.warn(note)
        meta = _combined.combined(names, [h.iloc[:0] for h in heads])
        # The source column stays the last, after the states.
        source: Optional[tuple[str, list[str]]] = (str(meta.columns[-1]), names)
        meta = _part_meta(meta, len(meta.columns) - 1)
    else:
        meta, source = _part_meta(heads[0], len(heads[0].columns)), None
    plan = _Plan(mapping, zone, dayfirst, threads, codec, meta, source)
    parts = [(k, start, min(file.size, start + block)) for k, file in enumerate(files)
             for start in range(0, max(file.size, 1), block)]
    divisions: Optional[list[Any]] = None
    if calculate_divisions and _wall_clock(heads[0]):
        # A wall clock goes back an hour each autumn: no partition's first
        # time bounds the rows after it.
        _said.warn("the divisions are left unknown: the rows' times are wall-clock times, which "
                   'go back when a clock is set back; zone= ("Europe/Berlin", or "UTC" for a '
                   "file in UTC) gives instants, and known divisions")
    elif calculate_divisions:
        divisions, parts, why = _divisions(files, parts, plan)
        if divisions is None:
            _said.warn(f"the divisions are left unknown: {why}")
    bounds: list[Optional[tuple[Any, Any, bool]]] = [None] * len(parts)
    if divisions is not None:
        bounds = [(divisions[i], divisions[i + 1], i == len(parts) - 1)
                  for i in range(len(parts))]
    return dd.from_map(  # type: ignore[attr-defined]
        lambda part: _part(files[part[0][0]], part[0][1], part[0][2], plan, part[1]),
        list(zip(parts, bounds)), meta=meta, enforce_metadata=False,
        divisions=None if divisions is None else tuple(divisions))


def _part_meta(head: pd.DataFrame, at: int) -> pd.DataFrame:
    """The partitions' layout: the head's columns, with a states column at
    ``at`` where its rows said nothing."""
    meta = head.iloc[:0].copy()
    column = _files.states_column_of(head)
    if column not in meta.columns:
        meta.insert(at, column, _no_states(0))
    return meta


def _part_checked(part: pd.DataFrame, options: dict[str, Any],
                  meter: Optional[tuple[Any, Any]] = None) -> tuple[pd.DataFrame, Any, Any]:
    """A partition checked, and the meter's first and last stands in it."""
    import korvela.frame

    stands: list[Any] = []
    checked = korvela.frame._check(part, meter=meter, stands=stands, **options)
    return checked, stands[0], stands[1]


def _part_judged(part: pd.DataFrame, own: tuple[pd.DataFrame, Any, Any], before: Any,
                 after: Any, options: dict[str, Any]) -> pd.DataFrame:
    """A partition's check, watched again with its neighbours' stands where
    one crosses a border and freezes only as one: rare, so the partition is
    checked twice only then."""
    checked, first, last = own
    limits = _arguments.limits_path(options.get("limits"))
    tolerance = options.get("tolerance")
    tolerance = float("nan") if tolerance is None else float(tolerance)
    crossed = (before is not None and
               _korvela.meter_join_freezes(before, first, limits, tolerance)) or \
        (after is not None and _korvela.meter_join_freezes(last, after, limits, tolerance))
    if not crossed:
        return checked
    return _part_checked(part, options, (before, after))[0]


def check(frame: Any, **options: Any) -> Any:
    """``korvela.frame.check`` over a Dask DataFrame, partition by partition
    on the workers, finding the rows the command finds in the whole file: a
    frozen meter's stand across a partition's border is judged as one, from
    the stands each partition hands to its neighbours. The options are
    ``korvela.frame.check``'s. A stand that spans a whole partition and more
    is judged from the partitions on either side of each border.
    """
    import dask
    import dask.dataframe as dd
    from dask.dataframe.utils import make_meta  # type: ignore[attr-defined]

    import korvela.frame

    meta = korvela.frame.check(make_meta(frame), **options)  # type: ignore[no-untyped-call]
    parts = frame.to_delayed()
    own = [dask.delayed(_part_checked, nout=3)(part, options)  # type: ignore[attr-defined]
           for part in parts]
    judged = []
    for k, part in enumerate(parts):
        before = own[k - 1][2] if k > 0 else None
        after = own[k + 1][1] if k + 1 < len(parts) else None
        judged.append(dask.delayed(_part_judged)(  # type: ignore[attr-defined]
            part, own[k], before, after, options))
    return dd.from_delayed(judged, meta=meta,  # type: ignore[attr-defined]
                           divisions=frame.divisions, verify_meta=False)


def to_csv(frame: Any, pattern: str, *, sep: str = ",", decimal: str = ".",
           index: Optional[bool] = None, encoding: str = "utf-8",
           threads: Optional[int] = 1, compute: bool = True) -> Any:
    """Writes each partition of a Dask DataFrame with
    ``korvela.frame.to_csv`` (the command's digits, each file whole or not at
    all) to ``pattern`` with its "*" replaced by the partition's number,
    on the workers; the paths written, in order. With ``compute=False``, as
    Dask's own writers take it, a Delayed of them: computed with the
    result's ``summary(..., compute=False)`` in one ``dask.compute``, the
    data are checked once for both::

        written, said = dask.compute(korvela.dask.to_csv(checked, "checked-*.csv",
                                                         compute=False),
                                     korvela.dask.summary(checked, compute=False))
    """
    import dask

    # Refused here, not on every worker.
    codec = _files.codec_of(encoding)
    _files.check_text_options(sep, decimal)
    _files.check_not_compressed(pattern)
    if "*" not in pattern:
        raise ValueError('pattern: a path with one "*", which becomes each partition\'s number')
    # The caller's folder, not each worker's own, holds a relative pattern's files.
    pattern = os.path.abspath(os.path.expanduser(os.fspath(pattern)))
    width = len(str(max(frame.npartitions - 1, 0)))
    paths = [pattern.replace("*", str(i).zfill(width)) for i in range(frame.npartitions)]

    def write(part: pd.DataFrame, to: str) -> str:
        with korvela.threads(threads):
            _files.to_csv(part, to, sep, decimal, index, None, codec)
        return to

    writes = [dask.delayed(write)(part, to)  # type: ignore[attr-defined]
              for part, to in zip(frame.to_delayed(), paths)]
    written = dask.delayed(list)(writes)  # type: ignore[attr-defined]
    return written.compute() if compute else written


def summary(result: Any, *, compute: bool = True) -> Any:
    """``korvela.frame.summary`` of a Dask result: each partition's counts
    and histogram of the deviation, worked out on the workers and summed;
    the same dict as for the whole result in one frame, the command's
    --summary-json field for field. With ``compute=False``, a Delayed of it,
    to compute with the result's ``to_csv(..., compute=False)`` in one pass
    over the data."""
    said = _said.dask_summary(result)
    return said.compute() if compute else said
