"""The cycle chemistry of power-plant water-steam cycles, for numpy arrays.

The same chemistry as ``korvela-calc``: water holding ammonia (NH3),
hydrazine (N2H4) and carbon dioxide (CO2), with the sodium (Na), chloride (Cl)
and sulfate (SO4) that a leak brings, as an ideal dilute solution. Amounts are
in ppb (µg/L; salts as the ions), conductivities in µS/cm at 25 °C and
temperatures in °C from 0 to 100.

Every function takes scalars, lists or arrays of any shape and broadcasts them
as a numpy ufunc does; each result is a float64 array of the broadcast shape
(a plain number for scalar arguments). An element the command would refuse
does not raise: its figures are NaN and ``error`` holds the command's reason,
which is empty for every element computed. The work runs in compiled code
without the GIL, on every core.

For pandas DataFrames with ``korvela-calc``'s column names, see
``korvela.frame``.
"""

from collections import namedtuple

import numpy as np

from . import _korvela

__version__ = _korvela.__version__
# How far a measured pH may be from the calculated one and still be ok, as
# korvela-calc check and the windows take it unless told otherwise.
PH_TOLERANCE = _korvela.PH_TOLERANCE

__all__ = ["sample", "dose", "from_conductivity", "check", "compensate", "SampleResult",
           "DoseResult", "ConductivityResult", "CheckResult", "CompensateResult", "__version__"]

SampleResult = namedtuple("SampleResult", ["ph", "ph25", "sc", "cc", "dcc", "sc_t", "cc_t",
                                           "dcc_t", "error"])
SampleResult.__doc__ = """What ``sample`` gives: the pH at the sample's temperature (``ph``)
and at 25 °C (``ph25``); specific, cation and degassed cation conductivity
at 25 °C in µS/cm (``sc``, ``cc``, ``dcc``) and at the sample's temperature
(``sc_t``, ``cc_t``, ``dcc_t``); the reason for each refused element
(``error``, empty where computed)."""

DoseResult = namedtuple("DoseResult", ["nh3", "sc", "cc", "dcc", "sc_t", "cc_t", "dcc_t", "ph",
                                       "ph25", "error"])
DoseResult.__doc__ = """What ``dose`` gives: the ammonia dose in ppb (``nh3``); SC, CC and
DCC of the dosed water at 25 °C and at the sample's temperature in µS/cm;
its pH at the sample's temperature (``ph``) and at 25 °C (``ph25``); the
reason for each refused element (``error``, empty where computed)."""

ConductivityResult = namedtuple("ConductivityResult",
                                ["nh3", "co2", "cl", "ph", "ph_shortcut", "ph_t", "error"])
ConductivityResult.__doc__ = """What ``from_conductivity`` gives: ammonia, carbon dioxide and the
strong acids as their equivalent of chloride, in ppb (``nh3``, ``co2``,
``cl``); the pH at 25 °C (``ph``); the analysers' shortcut pH
(``ph_shortcut``, NaN where SC - CC/3 is not positive); the pH at the SC's
temperature (``ph_t``, the 25 °C pH where the readings are 25 °C values); the
reason for each refused element (``error``, empty where computed)."""

CompensateResult = namedtuple("CompensateResult", ["nacl", "hcl", "nh3", "linear", "error"])
CompensateResult.__doc__ = """What ``compensate`` gives: what an analyser compensating as NaCl,
HCl, NH3 or linearly shows at 25 °C for the raw reading, µS/cm; the reason
for each refused element (``error``, empty where computed)."""

CheckResult = namedtuple("CheckResult", ["nh3", "co2", "cl", "ph_calc", "ph_shortcut",
                                         "ph_deviation", "ph_check", "error"])
CheckResult.__doc__ = """What ``check`` gives: ``from_conductivity``'s figures, the calculated
pH as ``ph_calc``, the measured less the calculated pH (``ph_deviation``,
NaN where no pH was measured) and its verdict against the tolerance
(``ph_check``: "ok", "high", "low", or "" with nothing to judge); the reason
for each refused element (``error``, empty where computed)."""


def _numbers(name, value):
    """``value`` as a float64 array, or TypeError if it does not hold numbers."""
    if value is None:
        raise TypeError(f"{name}: a number is needed, not None")
    array = np.asarray(value)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{name}: numbers are needed, not an array of {array.dtype}")
    return array.astype(np.float64, copy=False)


def _run(calculate, fields, named, *extra):
    """Broadcasts the named arguments, runs ``calculate`` over them, and
    shapes its figures and refusals into ``fields``."""
    arrays = [_numbers(name, value) for name, value in named]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join(f"{name} {a.shape}" for (name, _), a in zip(named, arrays) if a.ndim)
        raise ValueError(f"the arguments' shapes do not broadcast together: {shapes}") from None
    n = int(np.prod(shape, dtype=np.int64))
    # A scalar stays one value; an array is spread to the broadcast shape and
    # laid out flat, without a copy where it already is.
    flat = [a.reshape(1) if a.size == 1 else
            np.ascontiguousarray(np.broadcast_to(a, shape)).reshape(-1) for a in arrays]
    figures, where, why = calculate(n, flat, *extra)
    error = np.full(n, "", dtype=object)
    if where:
        error[np.asarray(where, dtype=np.intp)] = why
    if shape == ():
        return fields(*(float(f[0]) for f in figures), str(error[0]))
    return fields(*(f.reshape(shape) for f in figures), error.reshape(shape))


def __getattr__(name):
    # korvela.frame brings pandas in, so it is loaded when first asked for.
    if name == "frame":
        import importlib

        return importlib.import_module(".frame", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def sample(nh3, n2h4=0, co2=0, na=0, cl=0, so4=0, temperature=25):
    """The pH of samples at their temperature, and their conductivities at 25 °C.

    nh3, n2h4, co2: ammonia (0 to 2.5E8), hydrazine and carbon dioxide
        (0 to 1E9), ppb.
    na, cl, so4: sodium, chloride and sulfate, ppb of the ions (0 to 1E9).
    temperature: of the sample, °C (0 to 100).

    Returns a SampleResult of ``ph``, ``ph25``, ``sc``, ``cc``, ``dcc``,
    ``sc_t``, ``cc_t``, ``dcc_t`` and ``error``, as ``korvela-calc sample``
    gives them.

    >>> r = korvela.sample([1000, 2000], n2h4=50, co2=200, cl=10, temperature=60)
    >>> r.ph.round(4), r.dcc.round(4)
    (array([8.3609, 8.5671]), array([0.1377, 0.1377]))
    """
    named = [("nh3", nh3), ("n2h4", n2h4), ("co2", co2), ("na", na), ("cl", cl), ("so4", so4),
             ("temperature", temperature)]
    return _run(_korvela.sample, SampleResult, named)


def dose(ph=None, n2h4=0, co2=0, na=0, cl=0, so4=0, temperature=25, *, ph25=None):
    """The ammonia that brings water to a target pH.

    ph: the target pH at the sample's temperature; or, instead,
    ph25: the target pH at 25 °C, as plant guidelines state it.
    n2h4, co2: hydrazine and carbon dioxide in the water, ppb.
    na, cl, so4: sodium, chloride and sulfate, ppb of the ions.
    temperature: of the sample, °C (0 to 100).

    Returns a DoseResult of ``nh3`` (0 where the water is there without
    ammonia), ``sc``, ``cc``, ``dcc``, ``sc_t``, ``cc_t``, ``dcc_t``, ``ph``,
    ``ph25`` and ``error``, as ``korvela-calc dose`` gives them.

    >>> r = korvela.dose(ph25=9.4, co2=200, temperature=60)
    >>> round(r.nh3), round(r.ph, 4)
    (1260, 8.4342)
    """
    if (ph is None) == (ph25 is None):
        raise TypeError("dose takes its target from ph or from ph25 (at 25 °C), one of them")
    target = ("ph", ph) if ph25 is None else ("ph25", ph25)
    named = [target, ("n2h4", n2h4), ("co2", co2), ("na", na), ("cl", cl), ("so4", so4),
             ("temperature", temperature)]
    return _run(_korvela.dose, DoseResult, named, ph25 is not None)


def _readings(sc, cc, dcc, n2h4, na, temperature, sc_temperature, cc_temperature,
              dcc_temperature):
    def t(value):
        return np.nan if value is None else value

    return [("sc", sc), ("cc", cc), ("dcc", np.nan if dcc is None else dcc), ("n2h4", n2h4),
            ("na", na)], [("temperature", t(temperature)), ("sc_temperature", t(sc_temperature)),
                          ("cc_temperature", t(cc_temperature)),
                          ("dcc_temperature", t(dcc_temperature))]


def from_conductivity(sc, cc, dcc=None, n2h4=0, na=0, *, compensation="25", temperature=None,
                      sc_temperature=None, cc_temperature=None, dcc_temperature=None):
    """The amounts and pH that an analyser panel's conductivities imply.

    sc, cc: specific and cation conductivity, µS/cm.
    dcc: degassed cation conductivity, µS/cm; None, or NaN for an element,
        where it was not measured.
    n2h4: hydrazine, ppb. na: sodium measured, ppb.
    compensation: how the analysers turned what they measured into the
        readings, as ``korvela-calc --compensation`` takes it: "25" (the
        readings are 25 °C values, the default), "none" (raw at the
        temperature), "nacl", "hcl", "nh3", "linear" or "linear:A"; or
        "sc=...,cc=...,dcc=..." each.
    temperature: of the sample in the cells, °C, needed for compensated
        readings; sc_temperature, cc_temperature, dcc_temperature: each
        analyser's own, where it differs.

    The compensation is undone first, then the strong acids come from DCC
    (as their equivalent of chloride), carbon dioxide from CC with them,
    ammonia from SC with everything else. Returns a ConductivityResult of
    ``nh3``, ``co2``, ``cl``, ``ph``, ``ph_shortcut``, ``ph_t`` and
    ``error``, as ``korvela-calc from-conductivity`` gives them.

    >>> r = korvela.from_conductivity(6.4455, 0.5584, dcc=0.1377, n2h4=50)
    >>> round(r.nh3), round(r.co2, 1), round(r.cl, 2), round(r.ph, 4)
    (1000, 200.0, 10.0, 9.3261)
    """
    readings, temperatures = _readings(sc, cc, dcc, n2h4, na, temperature, sc_temperature,
                                       cc_temperature, dcc_temperature)
    return _run(_korvela.from_conductivity, ConductivityResult, readings + temperatures,
                str(compensation))


def compensate(reading, temperature, alpha=2.0):
    """What each analyser algorithm shows at 25 °C for a raw conductivity.

    reading: the raw conductivity at the temperature, µS/cm.
    temperature: of the sample in the cell, °C (0 to 100).
    alpha: the linear compensation's coefficient, %/°C.

    Returns a CompensateResult of ``nacl``, ``hcl``, ``nh3``, ``linear`` and
    ``error``, as ``korvela-calc compensate`` gives them.

    >>> r = korvela.compensate(3.0, 45)
    >>> round(r.nacl, 3), round(r.hcl, 3), round(r.linear, 3)
    (2.048, 2.351, 2.143)
    """
    return _run(_korvela.compensate, CompensateResult,
                [("reading", reading), ("temperature", temperature)], float(alpha))


def check(sc, cc, dcc=None, n2h4=0, na=0, ph=None, tolerance=PH_TOLERANCE, *,
          compensation="25", temperature=None, sc_temperature=None, cc_temperature=None,
          dcc_temperature=None):
    """The analyser check: what the conductivities imply, against the pH the
    panel's own meter measured.

    sc, cc, dcc, n2h4, na, compensation and the temperatures: as for
        ``from_conductivity``.
    ph: the measured pH at 25 °C (0 to 14); None, or NaN for an element,
        where none was measured.
    tolerance: how far, in pH, the measured pH may be from the calculated one
        and still be "ok".

    Returns a CheckResult, as ``korvela-calc check`` gives its columns.

    >>> r = korvela.check(6.4455, 0.5584, dcc=0.1377, n2h4=50, ph=9.45)
    >>> round(r.ph_calc, 4), round(r.ph_deviation, 3), r.ph_check
    (9.3261, 0.124, 'high')
    """
    tolerance = float(tolerance)
    if not tolerance >= 0:
        raise ValueError("tolerance: a pH difference of 0 or more is needed")
    readings, temperatures = _readings(sc, cc, dcc, n2h4, na, temperature, sc_temperature,
                                       cc_temperature, dcc_temperature)
    named = readings + [("ph", np.nan if ph is None else ph)] + temperatures
    # The module gives each verdict as 1, -1, 0 or NaN; people read words.
    r = _run(_korvela.check, CheckResult, named, tolerance, str(compensation))
    verdict = np.asarray(r.ph_check, dtype=np.float64)
    said = np.select([verdict > 0, verdict < 0, verdict == 0], ["high", "low", "ok"], "")
    return r._replace(ph_check=str(said) if verdict.ndim == 0 else said.astype(object))
