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
from typing import Any, Mapping, Optional, Union

import pandas as pd

import korvela
from korvela import _arguments, _files, _said, _korvela

__all__ = ["read", "check", "to_csv", "summary"]

# Dask's own default for read_csv: partitions of a size a worker reads in
# well under a second and holds many times over.
DEFAULT_BLOCKSIZE = "64MB"


def _part(path: str, start: int, end: int, columns: dict[str, str], zone: Optional[str],
          decimal: str, dayfirst: Optional[bool], threads: Optional[int],
          encoding: str) -> pd.DataFrame:
    """The lines of ``path`` that start in [start, end), as ``read`` lays
    them out; the states column is always there, so every partition has the
    same columns."""
    with korvela.threads(threads):
        frame, _ = _files.read_export(path, columns, zone, decimal, dayfirst, None, start, end,
                                      encoding)
    column = _files.states_column_of(frame)
    if column not in frame.columns:
        frame[column] = _no_states(len(frame))
    return frame


def _no_states(rows: int) -> pd.Categorical:
    """A states column of a partition whose cells all hold numbers: of text
    categories, as the others', so that partitions concatenate."""
    return pd.Categorical([None] * rows, categories=pd.Index([], dtype=object))


def read(path: Any, columns: Optional[Mapping[str, str]] = None, *, zone: Optional[str] = None,
         decimal: Optional[str] = None, dayfirst: Optional[bool] = None,
         encoding: str = "utf-8", blocksize: Union[int, str] = DEFAULT_BLOCKSIZE,
         threads: Optional[int] = 1) -> Any:
    """``korvela.frame.read`` for a Dask cluster: the export as a Dask
    DataFrame of partitions of about ``blocksize`` bytes each ("64MB", or a
    number of bytes), each a whole number of lines. The decimal sign, the
    order of slashed dates and which columns hold numbers are decided once,
    from the file's start, as the command decides them, and every partition
    is read by that decision; where the start decides no order of slashed
    dates, ``dayfirst=`` is asked for. The rows' times are each partition's
    index, in ``zone``; a partition that begins in the hour a clock repeats
    reads it as the whole file would. ``encoding`` as for ``korvela.frame.read``.
    ``threads``: cores a partition is read
    with (one a Dask worker thread; None for all).
    """
    import dask.dataframe as dd
    from dask.utils import parse_bytes

    path = os.fspath(path)
    size = os.path.getsize(path)
    block = parse_bytes(blocksize) if isinstance(blocksize, str) else int(blocksize)
    if block <= 0:
        raise ValueError("blocksize: a number of bytes above 0, or a size such as \"64MB\"")
    mapping = _arguments.columns_of(columns)
    codec = _files.codec_of(encoding)
    # The file's start decides for all partitions, as it does for the command.
    head, notes = _files.read_export(path, mapping, zone, decimal, dayfirst, None, 0,
                                     min(size, 1 << 20), codec)
    decided = head.attrs["korvela"]
    for note in notes:
        _said.warn(note)
    meta = _part_meta(head)
    starts = list(range(0, max(size, 1), block))
    parts = [(start, min(size, start + block)) for start in starts]
    return dd.from_map(  # type: ignore[attr-defined]
        lambda bounds: _part(path, bounds[0], bounds[1], mapping, zone, decided["decimal"],
                             decided["dayfirst"] if dayfirst is None else dayfirst, threads,
                             codec),
        parts, meta=meta, enforce_metadata=False)


def _part_meta(head: pd.DataFrame) -> pd.DataFrame:
    meta = head.iloc[:0].copy()
    column = _files.states_column_of(head)
    if column not in meta.columns:
        meta[column] = _no_states(0)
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
           threads: Optional[int] = 1) -> list[str]:
    """Writes each partition of a Dask DataFrame with
    ``korvela.frame.to_csv`` (the command's digits, each file whole or not at
    all) to ``pattern`` with its "*" replaced by the partition's number,
    on the workers; the paths written, in order."""
    import dask

    # Refused here, not on every worker.
    codec = _files.codec_of(encoding)
    _files.check_text_options(sep, decimal)
    _files.check_not_compressed(pattern)
    if "*" not in pattern:
        raise ValueError('pattern: a path with one "*", which becomes each partition\'s number')
    width = len(str(max(frame.npartitions - 1, 0)))
    paths = [pattern.replace("*", str(i).zfill(width)) for i in range(frame.npartitions)]

    def write(part: pd.DataFrame, to: str) -> str:
        with korvela.threads(threads):
            _files.to_csv(part, to, sep, decimal, index, None, codec)
        return to

    writes = [dask.delayed(write)(part, to)  # type: ignore[attr-defined]
              for part, to in zip(frame.to_delayed(), paths)]
    return list(dask.compute(*writes))  # type: ignore[attr-defined]


def summary(result: Any) -> dict[str, Any]:
    """``korvela.frame.summary`` of a Dask result: each partition's counts
    and histogram of the deviation, worked out on the workers and summed;
    the same dict as for the whole result in one frame."""
    return _said.dask_summary(result)
