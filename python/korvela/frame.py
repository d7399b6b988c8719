"""The cycle chemistry for pandas DataFrames, as ``korvela-calc`` does it for files.

Each function takes a DataFrame whose columns carry ``korvela-calc``'s names
(``nh3_ppb``, ``n2h4_ppb``, ``co2_ppb``, ``na_ppb``, ``cl_ppb``, ``so4_ppb``,
``temperature_c``, ``ph`` or ``ph25``, ``sc_us_cm``, ``cc_us_cm``,
``dcc_us_cm``) and returns a copy with the command's computed columns and an
``error`` column appended, so that::

    korvela.frame.sample(pd.read_csv("plant.csv"))

holds what ``korvela-calc sample --csv plant.csv`` writes, column for column.
``columns={"sc_us_cm": "10LAB01CQ001"}`` reads a quantity from a column named
otherwise, a historian's tag say. As in a file, an empty (NaN) amount counts
as 0, an empty temperature as 25 and an empty DCC as not measured. A row
without a value it needs (empty, or a historian's state word such as "Bad
Input", or a spreadsheet marker such as "#NV") says ``missing: sc_us_cm (Bad
Input)``; a cell that is not a number says so. Either is the row's ``error``. A
computed column whose name the frame already has gets ".1" appended, as
``pd.read_csv`` names a repeated column.

For Dask, ``map_partitions(korvela.frame.sample, ddf)`` runs a function over
every partition with the right ``meta``; Dask is imported only then.
"""

import numpy as np
import pandas as pd

import korvela
from korvela import _korvela

__all__ = ["sample", "dose", "from_conductivity", "check", "map_partitions"]

_OPTIONAL = 0
_REQUIRED = 1
_MEASURED = 2  # empty: not measured, passed on as NaN


def _column(frame, name, columns, kind, fallback, error, command):
    """The column ``name`` as float64, its empty cells filled with ``fallback``
    and a reason in ``error`` for every cell that cannot be used."""
    header = columns.get(name, name)
    if header not in frame.columns:
        if kind == _REQUIRED:
            raise KeyError(f"{command} needs a column {header}")
        return np.full(len(frame), fallback if kind == _OPTIONAL else np.nan)
    cells = frame[header]
    empty = cells.isna().to_numpy()
    if cells.dtype.kind in "iuf":
        values = cells.to_numpy(dtype=np.float64, na_value=np.nan)
        ambiguous = np.zeros(len(cells), dtype=bool)
    else:
        # Text, as pandas leaves a column with a state word in it, or a
        # decimal comma it was not told of: read as the command reads it.
        text = cells.astype(object).where(~empty, "").astype(str).tolist()
        values, status = _korvela.read_numbers(text)
        empty |= status == 1
        ambiguous = status == 3
    for i in np.flatnonzero(np.isnan(values) & ~empty):
        cell = cells.iat[i]
        if ambiguous[i]:
            reason = f"{name}: ambiguous: a thousands separator or a decimal sign?"
        elif not _korvela.is_no_value(str(cell)):
            reason = f"{name}: not a number"
        elif kind == _MEASURED:
            continue
        else:
            reason = f"missing: {name} ({str(cell).strip()})"
        if error[i] == "":
            error[i] = reason
    if kind == _REQUIRED:
        _fill(error, empty, f"missing: {name}")
    elif kind == _OPTIONAL:
        values = np.where(empty, fallback, values)
    return values


def _fill(error, where, reason):
    """Sets ``reason`` where ``where`` holds and no earlier reason stands."""
    error[where & (error == "")] = reason


def _appended(frame, figures, error):
    """``frame`` with the figures and the error column after its own."""
    out = frame.copy()
    for name, values in list(figures.items()) + [("error", error)]:
        label = name
        while label in out.columns:
            label += ".1"
        out[label] = values
    return out


def _run(frame, command, inputs, calculate, outputs, columns):
    columns = dict(columns or {})
    error = np.full(len(frame), "", dtype=object)
    values = [_column(frame, name, columns, kind, fallback, error, command)
              for name, kind, fallback in inputs]
    bad = error != ""
    # Rows already refused go through as NaN so that they are computed as
    # nothing and keep their first reason.
    values = [np.where(bad, np.nan, v) for v in values]
    result = calculate(*values)
    computed = result.error
    error = np.where(bad, error, computed).astype(object)
    figures = {name: getattr(result, field) for name, field in outputs}
    return _appended(frame, figures, error)


_AMOUNTS = [("n2h4_ppb", _OPTIONAL, 0.0), ("co2_ppb", _OPTIONAL, 0.0),
            ("na_ppb", _OPTIONAL, 0.0), ("cl_ppb", _OPTIONAL, 0.0),
            ("so4_ppb", _OPTIONAL, 0.0), ("temperature_c", _OPTIONAL, 25.0)]


def sample(frame, columns=None):
    """``korvela-calc sample`` over a DataFrame: appends ``ph``, ``sc_us_cm``,
    ``cc_us_cm``, ``dcc_us_cm`` and ``error``.

    >>> out = korvela.frame.sample(pd.DataFrame({"nh3_ppb": [1000], "cl_ppb": [10]}))
    >>> list(out.columns)
    ['nh3_ppb', 'cl_ppb', 'ph', 'sc_us_cm', 'cc_us_cm', 'dcc_us_cm', 'error']
    >>> round(out.ph[0], 4), round(out.dcc_us_cm[0], 4)
    (9.3831, 0.1377)
    """
    inputs = [("nh3_ppb", _OPTIONAL, 0.0)] + _AMOUNTS
    return _run(frame, "sample", inputs, korvela.sample,
                [("ph", "ph"), ("sc_us_cm", "sc"), ("cc_us_cm", "cc"), ("dcc_us_cm", "dcc")],
                columns)


def dose(frame, columns=None):
    """``korvela-calc dose`` over a DataFrame: the target from ``ph`` (at the
    sample's temperature) or ``ph25`` (at 25 °C); appends ``nh3_ppb``,
    ``sc_us_cm``, ``cc_us_cm``, ``dcc_us_cm``, for a ``ph25`` target ``ph``,
    and ``error``.

    >>> out = korvela.frame.dose(pd.DataFrame({"ph25": [9.4], "co2_ppb": [200],
    ...                                        "temperature_c": [60]}))
    >>> round(out.nh3_ppb[0]), round(out.ph[0], 4)
    (1260, 8.4342)
    """
    columns = dict(columns or {})
    has = {name: columns.get(name, name) in frame.columns for name in ("ph", "ph25")}
    if has["ph"] and has["ph25"]:
        raise KeyError("dose takes its target from ph or from ph25 (at 25 °C), not from both")
    at25 = has["ph25"] and not has["ph"]
    target = "ph25" if at25 else "ph"
    if not has[target]:
        raise KeyError(f"dose needs a column {columns.get('ph', 'ph')} "
                       "(or ph25 for a target at 25 °C)")

    def calculate(target_ph, *water):
        return korvela.dose(None if at25 else target_ph, *water,
                            ph25=target_ph if at25 else None)

    outputs = [("nh3_ppb", "nh3"), ("sc_us_cm", "sc"), ("cc_us_cm", "cc"), ("dcc_us_cm", "dcc")]
    if at25:
        outputs.append(("ph", "ph"))
    return _run(frame, "dose", [(target, _REQUIRED, 0.0)] + _AMOUNTS, calculate, outputs,
                columns)


# What from-conductivity and check read from an analyser panel.
_READINGS = [("sc_us_cm", _REQUIRED, 0.0), ("cc_us_cm", _REQUIRED, 0.0),
             ("dcc_us_cm", _MEASURED, np.nan), ("n2h4_ppb", _OPTIONAL, 0.0),
             ("na_ppb", _OPTIONAL, 0.0)]


def from_conductivity(frame, columns=None):
    """``korvela-calc from-conductivity`` over a DataFrame: appends
    ``nh3_ppb``, ``co2_ppb``, ``cl_ppb``, ``ph``, ``ph_shortcut`` and
    ``error``.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5]})
    >>> out = korvela.frame.from_conductivity(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC"})
    >>> round(out.nh3_ppb[0]), out.error[1]
    (1015, 'missing: sc_us_cm (Bad Input)')
    """
    return _run(frame, "from-conductivity", _READINGS, korvela.from_conductivity,
                [("nh3_ppb", "nh3"), ("co2_ppb", "co2"), ("cl_ppb", "cl"), ("ph", "ph"),
                 ("ph_shortcut", "ph_shortcut")],
                columns)


def check(frame, columns=None, tolerance=0.1):
    """``korvela-calc check`` over a DataFrame, a historian export say:
    appends ``nh3_ppb``, ``co2_ppb``, ``cl_ppb``, ``ph_calc``,
    ``ph_shortcut``, ``ph_deviation``, ``ph_check`` and ``error``. The
    measured pH at 25 °C is read from ``ph``; without it there is no
    deviation.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5],
    ...                          "DCC": [0.1377, 0.1], "N2H4": [50, 50], "pH": [9.45, 9.3]})
    >>> out = korvela.frame.check(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC",
    ...                                      "dcc_us_cm": "DCC", "n2h4_ppb": "N2H4",
    ...                                      "ph": "pH"})
    >>> out.ph_check.tolist(), out.error[1]
    (['high', ''], 'missing: sc_us_cm (Bad Input)')
    """
    inputs = _READINGS + [("ph", _MEASURED, np.nan)]

    def calculate(*values):
        return korvela.check(*values, tolerance=tolerance)

    return _run(frame, "check", inputs, calculate,
                [("nh3_ppb", "nh3"), ("co2_ppb", "co2"), ("cl_ppb", "cl"),
                 ("ph_calc", "ph_calc"), ("ph_shortcut", "ph_shortcut"),
                 ("ph_deviation", "ph_deviation"), ("ph_check", "ph_check")],
                columns)


def map_partitions(function, ddf, **options):
    """Runs a function of this module over every partition of a Dask
    DataFrame, with the ``meta`` Dask needs to know the result's columns::

        ddf = dask.dataframe.read_csv("historian-*.csv")
        checked = korvela.frame.map_partitions(korvela.frame.sample, ddf)
        checked.to_parquet("checked/")
    """
    from dask.dataframe.utils import make_meta

    meta = function(make_meta(ddf), **options)
    return ddf.map_partitions(function, meta=meta, **options)
