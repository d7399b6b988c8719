"""The cycle chemistry for pandas DataFrames, as ``korvela-calc`` does it for files.

Each function takes a DataFrame whose columns carry ``korvela-calc``'s names
(``nh3_ppb``, ``n2h4_ppb``, ``co2_ppb``, ``na_ppb``, ``cl_ppb``, ``so4_ppb``,
``temperature_c``, ``ph`` or ``ph25``, ``sc_us_cm``, ``cc_us_cm``,
``dcc_us_cm``) and returns a copy with the command's computed columns and an
``error`` column appended, so that::

    korvela.frame.sample(pd.read_csv("plant.csv"))

holds what ``korvela-calc sample --csv plant.csv`` writes, column for column.
``columns={"sc_us_cm": "10LAB01CQ001"}`` reads a quantity from a column named
otherwise, a historian's tag say; a quantity the command does not read, or a
header the frame lacks, raises KeyError with the command's words. Text cells
(pandas keeps a column as text when one cell is "Bad Input") are read by the
command's own code: their decimal sign is decided as a file's is, by the
cells ("0,5584" means a decimal comma), or by ``decimal=","`` or ``"."``.
As in a file, an empty (NaN) amount counts as 0, an empty temperature as 25
and an empty DCC as not measured (``cl_ppb`` is then NaN: not known). A row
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

__all__ = ["sample", "dose", "from_conductivity", "check", "compensate", "map_partitions"]

# How korvela-calc treats an input without a value, by its catalogue.
_REQUIRED = 0  # the row is missing
_FALLBACK = 1  # an empty cell takes the fallback
_MEASURED = 2  # empty: not measured, passed on as NaN


def _is_text(cells):
    """Whether pandas kept the column as something other than numbers."""
    return cells.dtype.kind not in "iuf"


def _text(cells):
    """A column's cells as the strings a file would hold; missing ones empty."""
    return cells.astype(object).where(cells.notna(), "").astype(str).tolist()


def _column(frame, name, kind, fallback, columns, error, decimal, texts, command):
    """The column ``name`` as float64, read as ``korvela-calc`` reads the
    file's column, and a reason in ``error`` for every cell that cannot be
    used."""
    header = columns.get(name, name)
    if header not in frame.columns:
        if kind == _REQUIRED:
            raise KeyError(f"{command} needs a column {header}")
        return np.full(len(frame), fallback if kind == _FALLBACK else np.nan)
    cells = frame[header]
    if header in texts:
        # Text, as pandas leaves a column with a state word in it, or a
        # decimal comma it was not told of: read cell by cell by the
        # command's own code.
        values, _, where, why = _korvela.read_cells(name, kind, fallback, texts[header], decimal)
        for i, reason in zip(where, why):
            if error[i] == "":
                error[i] = reason
        return values
    values = cells.to_numpy(dtype=np.float64, na_value=np.nan)
    empty = np.isnan(values)
    if empty.any():
        # An empty cell, read by the same code, gives the fallback or the
        # reason the command gives.
        filled, _, _, why = _korvela.read_cells(name, kind, fallback, [""], decimal or "")
        if why:
            _fill(error, empty, why[0])
        else:
            values = np.where(empty, filled[0], values)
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


def _run(frame, command, calculate, fields, columns, decimal, at25=False):
    """Reads the inputs of ``command`` (korvela-calc's catalogue) from
    ``frame``, runs ``calculate`` over them and appends its outputs, named as
    the command names them, from the result's ``fields`` in order."""
    columns = dict(columns or {})
    problem = _korvela.mapping_problem(command, columns, [str(c) for c in frame.columns])
    if problem:
        raise KeyError(problem)
    inputs, outputs = _korvela.columns(command, at25)
    texts = {}
    for name, _, _ in inputs:
        header = columns.get(name, name)
        if header in frame.columns and _is_text(frame[header]):
            texts[header] = _text(frame[header])
    if decimal is None:
        # The frame's text cells decide, as a file's cells do.
        decimal = _korvela.decide_decimal([(h, cells) for h, cells in texts.items()])
    error = np.full(len(frame), "", dtype=object)
    values = [_column(frame, name, kind, fallback, columns, error, decimal, texts, command)
              for name, kind, fallback in inputs]
    bad = error != ""
    # Rows already refused go through as NaN so that they are computed as
    # nothing and keep their first reason.
    values = [np.where(bad, np.nan, v) for v in values]
    result = calculate(*values)
    computed = result.error
    error = np.where(bad, error, computed).astype(object)
    figures = {name: getattr(result, field) for name, field in zip(outputs, fields)}
    return _appended(frame, figures, error)


def sample(frame, columns=None, decimal=None):
    """``korvela-calc sample`` over a DataFrame: appends ``ph``, ``sc_us_cm``,
    ``cc_us_cm``, ``dcc_us_cm``, the same at the sample's temperature
    (``sc_t_us_cm``, ``cc_t_us_cm``, ``dcc_t_us_cm``) and ``error``.

    >>> out = korvela.frame.sample(pd.DataFrame({"nh3_ppb": [1000], "cl_ppb": [10]}))
    >>> list(out.columns)  # doctest: +NORMALIZE_WHITESPACE
    ['nh3_ppb', 'cl_ppb', 'ph', 'sc_us_cm', 'cc_us_cm', 'dcc_us_cm', 'sc_t_us_cm', 'cc_t_us_cm',
     'dcc_t_us_cm', 'error']
    >>> round(out.ph[0], 4), round(out.dcc_us_cm[0], 4)
    (9.3831, 0.1377)
    """
    return _run(frame, "sample", korvela.sample, ["ph", "sc", "cc", "dcc", "sc_t", "cc_t", "dcc_t"],
                columns, decimal)


def dose(frame, columns=None, decimal=None):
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
    if not has[target] and not (target in columns or "ph25" in columns):
        raise KeyError(f"dose needs a column {columns.get('ph', 'ph')} "
                       "(or ph25 for a target at 25 °C)")

    def calculate(target_ph, *water):
        return korvela.dose(None if at25 else target_ph, *water,
                            ph25=target_ph if at25 else None)

    fields = ["nh3", "sc", "cc", "dcc", "sc_t", "cc_t", "dcc_t"] + (["ph"] if at25 else [])
    return _run(frame, "dose", calculate, fields, columns, decimal, at25=at25)


def _temperatures(temperature, common, *own):
    """The readings' temperature columns, the common one falling back to
    ``temperature`` (korvela-calc's --temperature) where it is NaN."""
    if temperature is not None:
        common = np.where(np.isnan(common), float(temperature), common)
    return dict(temperature=common, sc_temperature=own[0], cc_temperature=own[1],
                dcc_temperature=own[2])


def from_conductivity(frame, columns=None, decimal=None, compensation="25", temperature=None):
    """``korvela-calc from-conductivity`` over a DataFrame: appends
    ``nh3_ppb``, ``co2_ppb``, ``cl_ppb`` (NaN without a DCC: not measured),
    ``ph``, ``ph_shortcut`` and ``error``. ``compensation`` and
    ``temperature`` are the command's --compensation and --temperature; the
    readings' temperatures are read from ``temperature_c`` and
    ``sc_temperature_c``, ``cc_temperature_c``, ``dcc_temperature_c``.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5]})
    >>> out = korvela.frame.from_conductivity(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC"})
    >>> round(out.nh3_ppb[0]), out.cl_ppb[0], out.error[1]
    (1015, nan, 'missing: sc_us_cm (Bad Input)')
    """
    def calculate(sc, cc, dcc, n2h4, na, *temperatures):
        return korvela.from_conductivity(sc, cc, dcc, n2h4, na, compensation=compensation,
                                         **_temperatures(temperature, *temperatures))

    return _run(frame, "from-conductivity", calculate,
                ["nh3", "co2", "cl", "ph", "ph_shortcut"], columns, decimal)


def check(frame, columns=None, tolerance=korvela.PH_TOLERANCE, decimal=None, compensation="25",
          temperature=None):
    """``korvela-calc check`` over a DataFrame, a historian export say:
    appends ``nh3_ppb``, ``co2_ppb``, ``cl_ppb``, ``ph_calc``,
    ``ph_shortcut``, ``ph_deviation``, ``ph_check`` and ``error``. The
    measured pH at 25 °C is read from ``ph``; without it there is no
    deviation. ``compensation`` and ``temperature`` as for
    ``from_conductivity``.

    >>> readings = pd.DataFrame({"SC": [6.4455, "Bad Input"], "CC": [0.5584, 0.5],
    ...                          "DCC": [0.1377, 0.1], "N2H4": [50, 50], "pH": [9.45, 9.3]})
    >>> out = korvela.frame.check(readings, {"sc_us_cm": "SC", "cc_us_cm": "CC",
    ...                                      "dcc_us_cm": "DCC", "n2h4_ppb": "N2H4",
    ...                                      "ph": "pH"})
    >>> out.ph_check.tolist(), out.error[1]
    (['high', ''], 'missing: sc_us_cm (Bad Input)')
    """
    def calculate(sc, cc, dcc, n2h4, na, ph, *temperatures):
        return korvela.check(sc, cc, dcc, n2h4, na, ph, tolerance=tolerance,
                             compensation=compensation,
                             **_temperatures(temperature, *temperatures))

    return _run(frame, "check", calculate,
                ["nh3", "co2", "cl", "ph_calc", "ph_shortcut", "ph_deviation", "ph_check"],
                columns, decimal)


def compensate(frame, columns=None, alpha=2.0, decimal=None):
    """``korvela-calc compensate`` over a DataFrame of raw readings
    (``reading_us_cm`` at ``temperature_c``): appends what each analyser
    algorithm shows at 25 °C, ``nacl_us_cm``, ``hcl_us_cm``, ``nh3_us_cm``,
    ``linear_us_cm`` (with ``alpha`` %/°C), and ``error``.

    >>> out = korvela.frame.compensate(pd.DataFrame({"reading_us_cm": [3.0],
    ...                                              "temperature_c": [45]}))
    >>> round(out.nacl_us_cm[0], 3)
    2.048
    """
    def calculate(reading, temperature):
        return korvela.compensate(reading, temperature, alpha)

    return _run(frame, "compensate", calculate, ["nacl", "hcl", "nh3", "linear"], columns,
                decimal)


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
