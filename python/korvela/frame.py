"""The cycle chemistry for pandas DataFrames, as ``korvela-calc`` does it for files.

Each function takes a DataFrame whose columns carry ``korvela-calc``'s names
(``nh3_ppb``, ``n2h4_ppb``, ``co2_ppb``, ``na_ppb``, ``cl_ppb``, ``so4_ppb``,
``temperature_c``, ``ph`` or ``ph25``, ``sc_us_cm``, ``cc_us_cm``,
``dcc_us_cm``) and returns a copy, with the frame's index, holding the
command's computed columns and an ``error`` column after its own, so that::

    korvela.frame.sample(pd.read_csv("plant.csv"))

holds what ``korvela-calc sample --csv plant.csv`` writes, column for column;
``df.korvela.sample()`` is the same. ``columns={"sc_us_cm": "10LAB01CQ001"}``
reads a quantity from a column named otherwise, a historian's tag say; a
quantity the command does not read, or a header the frame lacks, raises
KeyError with the command's words.

Columns may hold numbers (float, int, or pandas' nullable ``Float64`` and
``Int64``, whose ``pd.NA`` is an empty cell) or text: a historian export read
with ``dtype=str``, or a column pandas kept as text for one "Bad Input". The
whole columns go to compiled code, which reads every cell as the command reads
a file's: its decimal sign decided as a file's is, by the cells ("0,5584"
means a decimal comma), or by ``decimal=","`` or ``"."``. As in a file, an
empty amount counts as 0, an empty temperature as 25 and an empty DCC as not
measured (``cl_ppb`` is then NaN: not known). A row without a value it needs
(empty, or a historian's state word such as "Bad Input", or a spreadsheet
marker such as "#NV") says ``missing: sc_us_cm (Bad Input)``; a cell that is
not a number says so. Either is the row's ``error``. Boolean columns raise
TypeError. A computed column whose name the frame already has gets ".1"
appended, as ``pd.read_csv`` names a repeated column.

The check's verdict, ``ph_check``, is a Categorical of "ok", "high", "low"
and "fault" (a pH no working meter shows, or a frozen meter), missing where there is nothing to
judge; ``finding`` is a Categorical of ``korvela.FINDINGS``, the worst finding
against the plant's action levels, with its ``action_level``; apart from
it ``instrument``, of the same categories, a dead or frozen meter or an
analyser in doubt or out of range, which has no action level.
``summary(result)`` gives the command's summary of a result.

For Dask, ``map_partitions(korvela.frame.check, ddf, ...)`` runs a function
over every partition with the ``meta`` Dask needs; Dask is imported only then.
"""

from __future__ import annotations

import math
import numbers
from typing import Any, Callable, Mapping, Optional

import numpy as np
import numpy.typing as npt
import pandas as pd

import korvela
from korvela import _arguments, _combined, _files, _korvela, _said, _sources
from korvela._files import STATES, Progress

__all__ = ["read", "to_csv", "sample", "dose", "from_conductivity", "check", "compensate", "summary",
           "map_partitions", "VERDICTS", "FINDINGS", "STATES", "KorvelaAccessor"]

# The check's verdicts and findings, in the order of their categories.
VERDICTS: tuple[str, ...] = korvela.VERDICTS
FINDINGS: tuple[str, ...] = korvela.FINDINGS
_WORDS: dict[str, tuple[str, ...]] = {"ph_check": VERDICTS, "finding": FINDINGS,
                                      "instrument": FINDINGS}

Columns = Optional[Mapping[str, str]]


def _frame(frame: Any, function: str) -> pd.DataFrame:
    """``frame`` if it is a DataFrame; TypeError naming what is needed."""
    if isinstance(frame, pd.DataFrame):
        return frame
    if isinstance(frame, pd.Series):
        raise TypeError(f"korvela.frame.{function} needs a DataFrame, not a Series: "
                        f"series.to_frame() makes one, or korvela.{function.replace('-', '_')} "
                        "takes Series as arrays")
    raise TypeError(f"korvela.frame.{function} needs a pandas DataFrame, not "
                    f"{type(frame).__name__}")


def _number(name: str, value: Any) -> float:
    """``value`` as a float; TypeError if it is not one number."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name}: one number is needed, not {type(value).__name__}")
    return float(value)


def _cells(header: str, cells: pd.Series) -> Any:
    """A column as the compiled code takes it: float64 numbers (NaN where
    empty), or its cells as objects."""
    if isinstance(cells, pd.DataFrame):
        raise KeyError(f"the frame has more than one column {header}")
    kind = cells.dtype.kind
    if kind == "b":
        raise TypeError(f"{header}: numbers or text are needed, not booleans ({cells.dtype})")
    if kind in "mMcV":
        # Every cell of it would be refused alike: the column is what is wrong.
        raise TypeError(f"{header}: numbers or text are needed, not a column of {cells.dtype}")
    if cells.dtype == np.float64:
        # The frame's own numbers, read in place: a copy of every input
        # column would double what a check of a large frame needs.
        return np.ascontiguousarray(cells.to_numpy(copy=False))
    if kind in "iuf":
        return np.ascontiguousarray(cells.to_numpy(dtype=np.float64, na_value=np.nan))
    return cells.to_numpy(dtype=object)


def _texts(cells: pd.Series) -> list[str]:
    """A column's cells as text, empty where there is none."""
    texts: list[str] = cells.astype(object).where(cells.notna(), "").astype(str).tolist()
    return texts


def _nanoseconds(times: Any) -> npt.NDArray[np.int64]:
    """datetime64 times as their nanoseconds since 1970 (UTC where they carry
    a zone, else on their own clock), NaT where there is none: the index's
    own integers, no copy of them."""
    nanoseconds: npt.NDArray[np.int64] = pd.DatetimeIndex(times).asi8
    return nanoseconds


def _times(frame: pd.DataFrame, time: Optional[str]) -> Optional[npt.NDArray[Any]]:
    """The rows' times, for the check to tell a frozen pH meter: integer
    nanoseconds of datetime64, else float seconds read from text;
    from the column ``time`` names, else the frame's DatetimeIndex, else the
    column korvela-calc would read them from; None where there are none."""
    if time is None and isinstance(frame.index, pd.DatetimeIndex):
        return _nanoseconds(frame.index)
    if len(frame) == 0:
        return None
    if time is not None:
        if time not in frame.columns:
            raise KeyError(f"time: the frame has no column {time}")
        column = frame[time]
        if isinstance(column, pd.DataFrame):
            raise KeyError(f"time: the frame has more than one column {time}")
        if column.dtype.kind == "M":
            return _nanoseconds(column)
        first = _texts(column.iloc[:1])
        seconds = _korvela.read_times([str(time)], first, column.to_numpy(dtype=object),
                                      None, pd.NA)
        if seconds is None:
            raise ValueError(f'time: {time} holds no times korvela reads (its first cell: '
                             f'"{first[0]}"); it reads the dates korvela-calc reads, or '
                             "datetime64: pd.to_datetime reads slashed dates in the order "
                             "you give it")
        return seconds
    headers = [str(c) for c in frame.columns]
    first = _texts(frame.iloc[0].astype(object))
    found = _korvela.time_column(headers, first)
    if found is None:
        return None
    date, time_of_day = found
    if frame.iloc[:, date].dtype.kind == "M":
        return _nanoseconds(frame.iloc[:, date])
    return _korvela.read_times(
        headers, first, frame.iloc[:, date].to_numpy(dtype=object),
        None if time_of_day is None else frame.iloc[:, time_of_day].to_numpy(dtype=object), pd.NA)


def _appended(out: pd.DataFrame, figures: dict[str, Any]) -> pd.DataFrame:
    """``out``, a copy of the frame, with the figures after its own columns.
    The figures' arrays become the result's columns as they are: set one by
    one, pandas would copy each, and a check of ten million rows would need
    its result twice over."""
    taken = set(out.columns)
    labelled = {}
    for name, values in figures.items():
        label = name
        while label in taken:
            label += ".1"
        taken.add(label)
        labelled[label] = values
    computed = pd.DataFrame(labelled, index=out.index, copy=False)
    if len(out.columns) == 0:
        return computed
    result = pd.concat([out, computed], axis=1, copy=False)
    result.attrs = out.attrs
    return result


def _run(frame: pd.DataFrame, command: str, columns: Columns, decimal: Optional[str], *,
         tolerance: float = math.nan, compensation: Optional[korvela.Compensation] = None,
         temperature: Optional[float] = None, alpha: Optional[float] = None,
         limits: Any = None, ph_at: str = "25",
         times: Optional[npt.NDArray[Any]] = None, agent: Optional[korvela.Agent] = None,
         keep_input: bool = True, threads: Optional[int] = None,
         meter: Optional[tuple[Any, Any]] = None,
         stands: Optional[list[Any]] = None, progress: Progress = None) -> pd.DataFrame:
    """Runs ``command`` (korvela-calc's catalogue) over ``frame``'s columns and
    appends its outputs, named as the command names them, and ``error``; with
    ``keep_input=False`` they alone, on the frame's index, and no copy of it.
    ``meter``: the meter's stands before and after the frame's rows (a Dask
    partition's neighbours'), for the check; ``stands``, where given, gets
    the frame's own first and last."""
    mapping = _arguments.columns_of(columns)
    common = math.nan if temperature is None else _number("temperature", temperature)
    at25, headers, notes = _korvela.fit_header(
        command, mapping, [str(c) for c in frame.columns],
        _arguments.compensation_text(compensation), common, str(ph_at),
        _arguments.agent_text(agent))
    for note in notes:
        _said.warn(note)
    if decimal is not None and not isinstance(decimal, str):
        raise TypeError(f'decimal: "," or ".", not {type(decimal).__name__}')
    # A frame read from an export keeps its file's decimal sign, and the
    # cells that held no number in its states column.
    decimal = decimal or frame.attrs.get("korvela", {}).get("decimal") or None
    written, unread = _files.states_of_rows(frame, headers)
    _, figures = _korvela.columns(command, at25, _arguments.agent_text(agent))
    # The frame's columns by their text: an integer label is read as its digits.
    labels = {str(c): c for c in frame.columns}
    cells = [None if header is None else _cells(header, frame[labels[header]])
             for header in headers]
    # The copy the result is made of, and its error column, are made while the
    # rows are computed: the copy takes a reference to every cell.
    with korvela.threads(threads):
        computed, (where, why), (out, error), said, edges, facts = _korvela.run_frame(
            command, at25, len(frame), cells, decimal or "", tolerance,
            _arguments.compensation_text(compensation), common,
            korvela.DEFAULT_ALPHA if alpha is None else alpha,
            _arguments.limits_path(limits), str(ph_at), pd.NA,
            lambda: (frame.copy() if keep_input else pd.DataFrame(index=frame.index),
                     np.full(len(frame), "", dtype=object)), times,
            _arguments.agent_text(agent), written, unread, headers, meter,
            _files.progress_reporter(progress, command, "rows"))
    if stands is not None:
        stands.extend(edges)
    for note in said:
        _said.warn(note)
    if where:
        error[np.asarray(where, dtype=np.intp)] = why
        refused = _korvela.count_outcomes(np.asarray(why, dtype=object))["refused"]
        if refused:
            _said.warn(f"{refused} of {len(frame)} rows refused: their error cells say why")
    named = {}
    for (name, _, shown), values in zip(figures, computed):
        if shown:
            named[name] = pd.Categorical.from_codes(values, categories=list(_WORDS[name])) \
                if name in _WORDS else values
    named["error"] = error
    result = _appended(out, named)
    # What the summary says of the run beside its counts, kept with the
    # result: the header lines under an export's header are the file's.
    facts["header_lines"] = list(frame.attrs.get("korvela", {}).get("header_lines", []))
    result.attrs[_said.RUN] = facts
    return result


def read(path: Any, columns: Columns = None, *, zone: Optional[str] = None,
         decimal: Optional[str] = None, dayfirst: Optional[bool] = None,
         encoding: str = "utf-8", progress: Progress = None,
         threads: Optional[int] = None) -> pd.DataFrame:
    """Reads a historian export as ``korvela-calc`` reads it, by the same code:
    its separator, the header lines under its header (PI's "Descriptor",
    "Eng Units", in ``attrs``), the decimal sign decided once from the file's
    cells (or ``decimal=","`` / ``"."``), and the time column in any form the
    command reads. The rows' times are the index: with ``zone`` (a tz
    database name, "Europe/Berlin", or an offset, "UTC+01:00") the instants in
    that zone, the hour a clock repeats in autumn in the file's order; without
    it the wall-clock times as written (times with an offset are UTC).
    Columns the command reads (by name, or as ``columns`` maps a quantity to
    a tag: ``{"sc_us_cm": "10LAB01CQ001"}``) and columns of numbers are
    float64, NaN where a cell holds none; the cells that hold none but are not
    empty ("Bad Input", "Over Range") are kept as written in the ``states``
    column (``"10LAB01CQ001: Bad Input"``), which ``check`` reads them from as
    the command reads the file. Other columns are text. ``dayfirst`` orders
    slashed dates the data do not decide. ``encoding``: the file's text, as
    ``open()`` names it ("cp1252" for a Windows export); text that is not
    refuses the reading, naming the cell, rather than being misread.
    ``progress``: True for a bar, or a
    function of (bytes read, bytes). Ctrl+C stops it within a tenth of a
    second. What the reading finds (times a zone's clock skipped) comes as a
    KorvelaWarning.

    >>> frame = korvela.frame.read("analysers.csv", tags, zone="Europe/Berlin")  # doctest: +SKIP
    >>> korvela.frame.check(frame, tags, keep_input=False)                        # doctest: +SKIP
    """
    codec = _files.codec_of(encoding)
    sources = _sources.sources_of(path)
    if len(sources) == 1:
        with korvela.threads(threads):
            frame, notes = _files.read_export(_sources.local_path(sources[0]), columns, zone,
                                              decimal, dayfirst, progress, encoding=codec)
        for note in notes:
            _said.warn(note)
        return frame
    sizes = [_sources.size_of(source) for source in sources]
    total = sum(sizes)
    report = _files.progress_reporter(progress, f"reading {len(sources)} files")
    frames = []
    for k, source in enumerate(sources):
        # One bar over all the files: each file's bytes after the files before it.
        before = sum(sizes[:k])
        each = None if report is None else \
            (lambda done, _, before=before: report(before + done, total))
        with korvela.threads(threads):
            frame, notes = _files.read_export(_sources.local_path(source), columns, zone,
                                              decimal, dayfirst, each, encoding=codec)
        for note in notes:
            _said.warn(f"{source.name}: {note}")
        frames.append(frame)
    names = [source.name for source in sources]
    for note in _combined.differences(names, frames):
        _said.warn(note)
    return _combined.combined(names, frames)


def to_csv(result: pd.DataFrame, path: Any, *, sep: str = ",", decimal: str = ".",
           index: Optional[bool] = None, encoding: str = "utf-8", progress: Progress = None,
           threads: Optional[int] = None) -> None:
    """Writes a frame as ``korvela-calc`` writes its files: its figures with
    the command's digits (pH to 4 decimals, the other computed figures to 6
    significant digits), other numbers exactly, verdicts and findings as
    their words, missing cells empty, with ``sep`` and ``decimal`` (";" and ","
    for a German export). A DatetimeIndex is the first column (``index=``
    says otherwise), in its zone with its offset, "2026-10-25 02:30:00+01:00",
    so the two passes of a repeated hour stay apart. ``encoding``: of its
    text, as ``read`` takes it ("cp1252" writes back what a Windows export
    read); text it cannot write is refused with its column. The file appears
    whole or not at all: it is written beside ``path`` and renamed once
    complete, so Ctrl+C or a full disk leaves no shorter file that looks
    finished.

    >>> korvela.frame.to_csv(checked, "checked.csv", sep=";", decimal=",")  # doctest: +SKIP
    """
    _frame(result, "to_csv")
    with korvela.threads(threads):
        _files.to_csv(result, path, sep, decimal, index, progress, _files.codec_of(encoding))


def sample(frame: pd.DataFrame, columns: Columns = None,
           decimal: Optional[str] = None, *, threads: Optional[int] = None) -> pd.DataFrame:
    """``korvela-calc sample`` over a DataFrame: appends ``ph``, ``sc_us_cm``,
    ``cc_us_cm``, ``dcc_us_cm``, the same at the sample's temperature
    (``sc_t_us_cm``, ``cc_t_us_cm``, ``dcc_t_us_cm``), ``ph25`` (the pH at
    25 °C) and ``error``.

    >>> out = korvela.frame.sample(pd.DataFrame({"nh3_ppb": [1000], "cl_ppb": [10]}))
    >>> list(out.columns)  # doctest: +NORMALIZE_WHITESPACE
    ['nh3_ppb', 'cl_ppb', 'ph', 'ph_neutral', 'sc_us_cm', 'cc_us_cm', 'dcc_us_cm', 'sc_t_us_cm',
     'cc_t_us_cm', 'dcc_t_us_cm', 'ph25', 'extrapolated_above_c', 'error']
    >>> round(out.ph[0], 4), round(out.dcc_us_cm[0], 4)
    (9.3811, 0.1374)
    """
    return _run(_frame(frame, "sample"), "sample", columns, decimal, threads=threads)


def dose(frame: pd.DataFrame, columns: Columns = None,
         decimal: Optional[str] = None, *, agent: Optional[korvela.Agent] = None,
         threads: Optional[int] = None) -> pd.DataFrame:
    """``korvela-calc dose`` over a DataFrame: the target from ``ph`` (at the
    sample's temperature) or ``ph25`` (at 25 °C); appends ``nh3_ppb``,
    ``sc_us_cm``, ``cc_us_cm``, ``dcc_us_cm``, the same at the sample's
    temperature, the pH the target is not given at (``ph25`` for a ``ph``
    target, ``ph`` for a ``ph25`` one), and ``error``. ``agent`` is the
    command's --agent: its solutes' columns (``ethanolamine_ppb``, …) stand
    where ``nh3_ppb`` does.

    >>> out = korvela.frame.dose(pd.DataFrame({"ph25": [9.4], "co2_ppb": [200],
    ...                                        "temperature_c": [60]}))
    >>> round(out.nh3_ppb[0]), round(out.ph[0], 4)
    (1267, 8.4371)
    """
    frame = _frame(frame, "dose")
    return _run(frame, "dose", columns, decimal, agent=agent, threads=threads)


def from_conductivity(frame: pd.DataFrame, columns: Columns = None,
                      decimal: Optional[str] = None, compensation: Optional[korvela.Compensation] = None,
                      temperature: Optional[float] = None, *,
                      agent: Optional[korvela.Agent] = None,
                      threads: Optional[int] = None) -> pd.DataFrame:
    """``korvela-calc from-conductivity`` over a DataFrame: appends
    ``nh3_ppb``, ``co2_ppb``, ``cl_ppb`` (NaN without a DCC: not measured),
    ``ph``, ``ph_shortcut``, ``extrapolated_above_c`` (where a fit is used
    beyond its range, the end of that range) and ``error``. ``compensation`` and
    ``temperature`` are the command's --compensation and --temperature; the
    readings' temperatures are read from ``temperature_c`` and
    ``sc_temperature_c``, ``cc_temperature_c``, ``dcc_temperature_c``.
    ``agent`` is the command's --agent, as for ``dose``.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5]})
    >>> out = korvela.frame.from_conductivity(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC"})
    >>> round(out.nh3_ppb[0]), out.cl_ppb[0], out.error[1]
    (1014, nan, 'missing: sc_us_cm (Bad Input)')
    """
    return _run(_frame(frame, "from_conductivity"), "from-conductivity", columns, decimal,
                compensation=compensation, temperature=temperature, agent=agent,
                threads=threads)


def check(frame: pd.DataFrame, columns: Columns = None, tolerance: Optional[float] = None,
          decimal: Optional[str] = None, compensation: Optional[korvela.Compensation] = None,
          temperature: Optional[float] = None, *, ph_at: str = "25",
          limits: Any = None, time: Optional[str] = None,
          agent: Optional[korvela.Agent] = None, keep_input: bool = True,
          threads: Optional[int] = None, progress: Progress = None) -> pd.DataFrame:
    """``korvela-calc check`` over a DataFrame, a historian export say:
    appends ``nh3_ppb``, ``co2_ppb``, ``cl_ppb``, ``ph_calc``,
    ``ph_shortcut``, ``ph_deviation``, ``ph_check`` (a Categorical of "ok",
    "high", "low" and "fault", missing with nothing to judge), ``finding``,
    ``action_level``, ``instrument``, ``extrapolated_above_c`` and ``error``. The measured
    pH is read from ``ph``, at
    25 °C unless ``ph_at="temperature"`` (the readings') or a column
    ``ph_temperature_c`` says where; without it there is no deviation.
    ``tolerance`` is how far, in pH, the measured pH may be from the
    calculated one and still be "ok" (None: the limits'); ``limits`` the path
    of the plant's limits file (None: the user's own, else the defaults);
    ``compensation`` and ``temperature`` as for ``from_conductivity``.
    A meter that shows one pH to the last digit for the limits'
    ``ph_frozen_minutes`` while the calculated pH moved by more than
    ``ph_frozen_change`` is frozen from the stand's first row: ``ph_check``
    "fault", ``instrument`` "ph_meter_frozen". The rows' times
    are read from the column ``time`` names, else the frame's DatetimeIndex,
    else the column korvela-calc reads them from; without times no frozen
    meter is looked for. ``agent`` is the command's --agent, as for ``dose``.
    ``keep_input=False`` returns the computed columns alone, on the frame's
    index: no copy of an export of millions of rows. ``progress``: True for
    a bar, or a function of (rows checked, rows), as for ``read``.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5],
    ...                          "DCC": [0.1377, 0.1], "N2H4": [50, 50], "pH": [9.45, 9.3]})
    >>> out = korvela.frame.check(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC",
    ...                                      "dcc_us_cm": "DCC", "n2h4_ppb": "N2H4",
    ...                                      "ph": "pH"})
    >>> out.ph_check.tolist(), out.error[1]
    (['high', nan], 'missing: sc_us_cm (Bad Input)')
    """
    return _check(frame, columns, tolerance, decimal, compensation, temperature, ph_at=ph_at,
                  limits=limits, time=time, agent=agent, keep_input=keep_input, threads=threads,
                  progress=progress)


def _check(frame: pd.DataFrame, columns: Columns = None, tolerance: Optional[float] = None,
           decimal: Optional[str] = None, compensation: Optional[korvela.Compensation] = None,
           temperature: Optional[float] = None, *, ph_at: str = "25",
           limits: Any = None, time: Optional[str] = None,
           agent: Optional[korvela.Agent] = None, keep_input: bool = True,
           threads: Optional[int] = None, meter: Optional[tuple[Any, Any]] = None,
           stands: Optional[list[Any]] = None, progress: Progress = None) -> pd.DataFrame:
    """``check``, with the meter's stands around the frame's rows and its
    own first and last, for a Dask frame's partitions."""
    frame = _frame(frame, "check")
    if tolerance is not None:
        tolerance = _number("tolerance", tolerance)
        _korvela.check_tolerance(tolerance)
    return _run(frame, "check", columns, decimal,
                tolerance=math.nan if tolerance is None else tolerance,
                compensation=compensation, temperature=temperature, limits=limits, ph_at=ph_at,
                times=_times(frame, time), agent=agent, keep_input=keep_input,
                threads=threads, meter=meter, stands=stands, progress=progress)


def compensate(frame: pd.DataFrame, columns: Columns = None, alpha: Optional[float] = None,
               decimal: Optional[str] = None, *, threads: Optional[int] = None) -> pd.DataFrame:
    """``korvela-calc compensate`` over a DataFrame of raw readings
    (``reading_us_cm`` at ``temperature_c``): appends what each analyser
    algorithm shows at 25 °C, ``nacl_us_cm``, ``hcl_us_cm``, ``nh3_us_cm``,
    ``linear_us_cm`` (with ``alpha`` %/°C), and ``error``.

    >>> out = korvela.frame.compensate(pd.DataFrame({"reading_us_cm": [3.0],
    ...                                              "temperature_c": [45]}))
    >>> round(out.nacl_us_cm[0], 3)
    2.044
    """
    return _run(_frame(frame, "compensate"), "compensate", columns, decimal,
                alpha=None if alpha is None else _number("alpha", alpha), threads=threads)


def summary(result: pd.DataFrame) -> dict[str, Any]:
    """What ``korvela-calc`` says of a run on its standard error, for a
    result of these functions (or a part of one): ``rows``, ``computed``,
    ``missing``, ``refused``, ``unsolved`` (an internal error),
    ``out_of_range`` (an analyser beyond its range) and, for a check,
    ``checked`` (rows with a deviation, meter faults apart), the ``median``
    and ``percentile_95`` of the deviation to 1e-4 pH (NaN with none), and how
    many are ``high``, ``low`` and ``faults``.

    >>> readings = pd.DataFrame({"sc_us_cm": [6.4455, 6.4], "cc_us_cm": [0.5584, 0.5],
    ...                          "ph": [9.45, 9.3]})
    >>> korvela.frame.summary(korvela.frame.check(readings))["high"]
    1

    A Dask result is summarised partition by partition, their counts and
    histograms of the deviation summed: the column is never collected.
    """
    if type(result).__module__.startswith("dask."):
        said: dict[str, Any] = _said.dask_summary(result).compute()
        return said
    return _said.merged_summary([_said.summary_parts(_frame(result, "summary"))])


def map_partitions(function: Callable[..., pd.DataFrame], ddf: Any, **options: Any) -> Any:
    """Runs a function of this module over every partition of a Dask
    DataFrame, with the ``meta`` Dask needs to know the result's columns::

        ddf = dask.dataframe.read_csv("historian-*.csv", sep=";", dtype=str,
                                      keep_default_na=False, blocksize="16MB")
        checked = korvela.frame.map_partitions(korvela.frame.check, ddf, decimal=",")
        checked.to_csv("checked-*.csv", sep=";", decimal=",", index=False)
    """
    from dask.dataframe.utils import make_meta  # type: ignore[attr-defined]

    # A frozen meter's stand may cross a partition's border: the check is
    # watched across them, as the command watches a file.
    if function is check:
        import korvela.dask
        return korvela.dask.check(ddf, **options)
    meta = function(make_meta(ddf), **options)  # type: ignore[no-untyped-call]
    return ddf.map_partitions(function, meta=meta, **options)


@pd.api.extensions.register_dataframe_accessor("korvela")
class KorvelaAccessor:
    """``df.korvela.check(...)`` and the others: the functions of
    ``korvela.frame`` on this frame, each with its documentation."""

    def __init__(self, frame: pd.DataFrame) -> None:
        self._frame = frame

    def sample(self, columns: Columns = None, decimal: Optional[str] = None, *,
               threads: Optional[int] = None) -> pd.DataFrame:
        return sample(self._frame, columns, decimal, threads=threads)

    def dose(self, columns: Columns = None, decimal: Optional[str] = None, *,
             agent: Optional[korvela.Agent] = None,
             threads: Optional[int] = None) -> pd.DataFrame:
        return dose(self._frame, columns, decimal, agent=agent, threads=threads)

    def from_conductivity(self, columns: Columns = None, decimal: Optional[str] = None,
                          compensation: Optional[korvela.Compensation] = None,
                          temperature: Optional[float] = None, *,
                          agent: Optional[korvela.Agent] = None,
                          threads: Optional[int] = None) -> pd.DataFrame:
        return from_conductivity(self._frame, columns, decimal, compensation, temperature,
                                 agent=agent, threads=threads)

    def check(self, columns: Columns = None, tolerance: Optional[float] = None,
              decimal: Optional[str] = None, compensation: Optional[korvela.Compensation] = None,
              temperature: Optional[float] = None, *, ph_at: str = "25",
              limits: Any = None, time: Optional[str] = None,
              agent: Optional[korvela.Agent] = None, keep_input: bool = True,
              threads: Optional[int] = None, progress: Progress = None) -> pd.DataFrame:
        return check(self._frame, columns, tolerance, decimal, compensation, temperature,
                     ph_at=ph_at, limits=limits, time=time, agent=agent, keep_input=keep_input,
                     threads=threads, progress=progress)

    def compensate(self, columns: Columns = None, alpha: Optional[float] = None,
                   decimal: Optional[str] = None, *,
                   threads: Optional[int] = None) -> pd.DataFrame:
        return compensate(self._frame, columns, alpha, decimal, threads=threads)

    def summary(self) -> dict[str, Any]:
        return summary(self._frame)

    def to_csv(self, path: Any, *, sep: str = ",", decimal: str = ".",
               index: Optional[bool] = None, encoding: str = "utf-8",
               progress: Progress = None, threads: Optional[int] = None) -> None:
        to_csv(self._frame, path, sep=sep, decimal=decimal, index=index, encoding=encoding,
               progress=progress, threads=threads)


# Each method says what its function says: parameters, units, an example.
for _name in ("sample", "dose", "from_conductivity", "check", "compensate", "summary", "to_csv"):
    getattr(KorvelaAccessor, _name).__doc__ = (
        f"``df.korvela.{_name}(...)`` is ``korvela.frame.{_name}(df, ...)``:\n\n"
        + (globals()[_name].__doc__ or ""))
