"""The cycle chemistry of power-plant water-steam cycles, for numpy arrays.

The same chemistry as ``korvela-calc``: water holding ammonia (NH3),
hydrazine (N2H4) and carbon dioxide (CO2), with the sodium (Na), chloride (Cl)
and sulfate (SO4) that a leak brings, with activities at every temperature. Amounts are
in ppb (µg/kg; salts as the ions), conductivities in µS/cm at 25 °C and
temperatures in °C from 0 to 350 (conductivities at the temperature to 100).

Every function takes scalars, lists or arrays of any shape and broadcasts them
as a numpy ufunc does; each result is a float64 array of the broadcast shape
(a plain number for scalar arguments). An element the command would refuse
does not raise: its figures are NaN and ``error`` holds the command's reason,
which is empty for every element computed. The work runs in compiled code
without the GIL, on every core.

For pandas DataFrames with ``korvela-calc``'s column names, see
``korvela.frame``.
"""

from __future__ import annotations

import contextlib
import math
import numbers
import os
import warnings
from typing import (Any, Generic, Iterator, Literal, Mapping, NamedTuple, Optional, TypeVar, Union,
                    cast, overload)

import numpy as np
import numpy.typing as npt
from numpy.typing import ArrayLike

from . import _arguments, _korvela

__version__: str = _korvela.__version__
# How far a measured pH may be from the calculated one and still be ok, as
# korvela-calc check and the windows take it unless told otherwise.
PH_TOLERANCE: float = _korvela.PH_TOLERANCE
# The check's verdicts; ``ph_check`` holds these words (or "" with nothing to
# judge) in a fixed-width string array, or a Categorical of them for Series.
VERDICTS: tuple[str, ...] = _korvela.VERDICTS
# The check's findings, the worst of each row: "none" (nothing above its
# normal value) first, then what the readings diagnose ("strong_acid",
# "air_in_leakage", "ph_meter_fault", ...), as ``finding`` holds them.
FINDINGS: tuple[str, ...] = _korvela.FINDINGS
# The words ``compensation=`` takes, each with the name the windows' menus
# show: readings at 25 °C (the default), raw, or compensated by an analyser
# algorithm; "linear:A" takes A %/°C.
COMPENSATIONS: tuple[tuple[str, str], ...] = _korvela.COMPENSATIONS
# The linear compensation's coefficient where none is given, %/°C.
DEFAULT_ALPHA: float = _korvela.DEFAULT_ALPHA



class KorvelaWarning(UserWarning):
    """What korvela-calc says on its standard error of a run that still
    computes: a temperature not used, no measured pH, rows refused."""


class ColumnError(KeyError, ValueError):
    """A column asked for or needed that the frame or the file lacks: a
    KeyError as pandas raises for a missing column, and a ValueError as for
    a file that does not hold what is asked, so that either is caught alike
    from reading a file and from checking a frame."""

    def __str__(self) -> str:
        # The sentence, not a KeyError's quoted repr of it.
        return str(self.args[0]) if self.args else ""


@contextlib.contextmanager
def threads(count: Optional[int]) -> Iterator[None]:
    """At most ``count`` cores for korvela's work inside the ``with`` block
    (None: all of them), as the environment variable KORVELA_THREADS sets for
    the whole process; where several limits hold, the lowest applies.

    >>> with korvela.threads(2):
    ...     r = korvela.sample(nh3=[500, 1000], temperature=60)
    """
    if count is None:
        yield
        return
    if isinstance(count, bool) or not isinstance(count, numbers.Integral):
        raise TypeError(f"threads: a whole number of 1 or more, not {type(count).__name__}")
    limit = _korvela.ThreadLimit(int(count))
    try:
        yield
    finally:
        del limit


def _threads_from_environment() -> Any:
    given = os.environ.get("KORVELA_THREADS", "").strip()
    if not given:
        return None
    if not given.isdigit():
        raise ValueError(f"KORVELA_THREADS: a whole number of 1 or more, not {given!r}")
    return _korvela.ThreadLimit(int(given), "KORVELA_THREADS")


_PROCESS_THREADS = _threads_from_environment()


__all__ = ["sample", "dose", "from_conductivity", "check", "compensate", "SampleResult",
           "DoseResult", "ConductivityResult", "CheckResult", "CompensateResult",
           "PH_TOLERANCE", "VERDICTS", "FINDINGS", "COMPENSATIONS", "DEFAULT_ALPHA",
           "KorvelaWarning", "ColumnError", "threads", "Compensation", "CompensationWord",
           "Linear", "Reading", "AgentWord", "Agent", "Floats", "Words",
           "Reasons", "Scalar", "Numbers", "PhAt", "__version__"]

# How the analysers compensated their readings, as compensation= takes it:
# a word of korvela.COMPENSATIONS (None or "25": the readings are 25 °C
# values; "none": raw; "linear" at 2 %/°C), ("linear", A) at A %/°C, or a
# mapping of "sc", "cc" and "dcc" to these, each analyser its own (the
# command's text, "sc=nacl,cc=linear:2.5", is read too).
CompensationWord = Literal["25", "none", "nacl", "hcl", "nh3", "linear"]
Linear = tuple[Literal["linear"], float]
Reading = Literal["sc", "cc", "dcc"]
Compensation = Union[CompensationWord, Linear,
                     Mapping[Reading, Union[CompensationWord, Linear]]]
# What conditions the water, as agent= takes it: one agent, or a blend by
# mass, {"ethanolamine": 5, "nh3": 1} (the command's text,
# "ethanolamine=5,nh3=1", is read too).
AgentWord = Literal["nh3", "morpholine", "ethanolamine", "dimethylamine"]
Agent = Union[AgentWord, Mapping[AgentWord, float]]

# The types of a result's fields follow the arguments: for numbers, a float
# for each figure and a str for each word and reason; for arrays and lists,
# these arrays of the broadcast shape; for pandas Series, Series on the
# aligned index (words as Categoricals).
Floats = npt.NDArray[np.float64]
Words = npt.NDArray[np.int8]  # the words as their categorical codes
Reasons = npt.NDArray[np.object_]
# One number, as the scalar form of every function takes it.
Scalar = Union[float, np.floating[Any], np.integer[Any]]
# What the functions take: numbers, lists, numpy arrays, pandas Series.
Numbers = Union[npt.ArrayLike, Any]
# The paths limits= takes.
Path = Union[str, os.PathLike[str]]
# Where the measured pH was taken: at 25 °C or at the readings' temperature.
PhAt = Literal["25", "temperature"]

# Each function is overloaded twice: numbers give a result of floats and
# str, anything else one of arrays (Series, which pandas leaves untyped, give
# Any). A number is ArrayLike too, so the two overlap and the first that fits
# is taken; mypy's warning of the overlap is silenced on the first.
_F = TypeVar("_F")  # a figure: float, Floats or a Series
_W = TypeVar("_W")  # a word: str, Words or a Series
_E = TypeVar("_E")  # a reason: str, Reasons or a Series


class SampleResult(NamedTuple, Generic[_F, _E]):
    """What ``sample`` gives: the pH at the sample's temperature (``ph``)
    and at 25 °C (``ph25``); neutral water's pH at the sample's temperature
    (``ph_neutral``: pH 5.9 is alkaline at 300 °C); specific, cation and
    degassed cation conductivity at 25 °C in µS/cm (``sc``, ``cc``, ``dcc``)
    and at the sample's temperature (``sc_t``, ``cc_t``, ``dcc_t``, NaN above
    100 °C, where no analyser cell measures); where a constant's fit is used
    beyond its range, the end of that range in °C (``extrapolated_above``,
    NaN where every fit holds); the reason for each refused element
    (``error``, empty where computed)."""

    ph: _F
    ph25: _F
    ph_neutral: _F
    sc: _F
    cc: _F
    dcc: _F
    sc_t: _F
    cc_t: _F
    dcc_t: _F
    extrapolated_above: _F
    error: _E


class DoseResult(NamedTuple, Generic[_F, _E]):
    """What ``dose`` gives: the ammonia dose in ppb (``nh3``); SC, CC and
    DCC of the dosed water at 25 °C and at the sample's temperature in µS/cm;
    its pH at the sample's temperature (``ph``) and at 25 °C (``ph25``),
    neutral water's at the sample's temperature (``ph_neutral``); the
    amines dosed with ``agent=`` (``morpholine``, ``ethanolamine``,
    ``dimethylamine``, ppb: 0 where the agent holds none, as ``nh3``); where
    a fit is used beyond its range, the end of that range in °C
    (``extrapolated_above``, NaN where every fit holds); the reason for each
    refused element (``error``, empty where computed)."""

    nh3: _F
    sc: _F
    cc: _F
    dcc: _F
    sc_t: _F
    cc_t: _F
    dcc_t: _F
    ph: _F
    ph25: _F
    ph_neutral: _F
    morpholine: _F
    ethanolamine: _F
    dimethylamine: _F
    extrapolated_above: _F
    error: _E


class ConductivityResult(NamedTuple, Generic[_F, _E]):
    """What ``from_conductivity`` gives: ammonia, carbon dioxide and the
    strong acids as their equivalent of chloride, in ppb (``nh3``, ``co2``,
    ``cl``); the pH at 25 °C (``ph``); the analysers' shortcut pH
    (``ph_shortcut``, NaN where SC - CC/3 is not positive); the pH at the SC's
    temperature (``ph_t``, the 25 °C pH where the readings are 25 °C values);
    with ``agent=``, the amines it gives (``morpholine``, ``ethanolamine``,
    ``dimethylamine``, ppb: 0 where the agent holds none, as ``nh3``); the
    reason for each refused element (``error``, empty where computed)."""

    nh3: _F
    co2: _F
    cl: _F
    ph: _F
    ph_shortcut: _F
    ph_t: _F
    morpholine: _F
    ethanolamine: _F
    dimethylamine: _F
    error: _E


class CompensateResult(NamedTuple, Generic[_F, _E]):
    """What ``compensate`` gives: what an analyser compensating as NaCl,
    HCl, NH3 or linearly shows at 25 °C for the raw reading, µS/cm; the
    reason for each refused element (``error``, empty where computed)."""

    nacl: _F
    hcl: _F
    nh3: _F
    linear: _F
    error: _E


class CheckResult(NamedTuple, Generic[_F, _W, _E]):
    """What ``check`` gives: ``from_conductivity``'s figures, the calculated
    pH as ``ph_calc``, the measured less the calculated pH (``ph_deviation``,
    NaN where no pH was measured) and its verdict against the tolerance
    (``ph_check``: "ok", "high", "low", "fault" for a pH no working meter
    shows, or "" with nothing to judge); the worst finding against the
    plant's action levels (``finding``, one of ``FINDINGS``) and its
    ``action_level`` (0 normal, else 1 to 3); apart from the water, the
    instrument finding that matters most (``instrument``: "ph_meter_fault",
    "ph_meter_frozen", "analyser_range", "dcc_analyser", "sodium_analyser",
    or "none"), which has no action level. The words are a str for one
    element, Categoricals for Series (missing with nothing to judge), and for
    arrays their categorical codes, int8 places in ``VERDICTS`` and
    ``FINDINGS`` (-1 with nothing to judge), a byte an element:
    ``np.array(korvela.VERDICTS + ("",))[r.ph_check]`` gives the words.
    The amines of ``agent=`` as for ``ConductivityResult``. The reason for
    each refused element (``error``, empty where computed)."""

    nh3: _F
    co2: _F
    cl: _F
    ph_calc: _F
    ph_shortcut: _F
    ph_deviation: _F
    ph_check: _W
    finding: _W
    action_level: _F
    instrument: _W
    morpholine: _F
    ethanolamine: _F
    dimethylamine: _F
    error: _E



def _as_series(result: Any, index: Any) -> Any:
    """Each figure of ``result`` as a Series on ``index``, named by its field."""
    import pandas as pd

    columns = {}
    for field, values in result._asdict().items():
        if field in _WORDS:
            values = pd.Categorical.from_codes(values, categories=list(_WORDS[field]))
        columns[field] = pd.Series(values, index=index, name=field)
    return type(result)(**columns)


# The figures given as words, each with the words its codes stand for.
_WORDS: dict[str, tuple[str, ...]] = {"ph_check": VERDICTS, "finding": FINDINGS,
                                      "instrument": FINDINGS}


# The amines an agent may hold besides ammonia, which the results carry.
_AMINES: tuple[str, ...] = _korvela.AMINES


def _run(command: str, fields: Any, given: dict[str, Any], *, at25: bool = False,
         compensation: Optional[Compensation] = None, alpha: Optional[float] = None,
         tolerance: float = math.nan, limits: Any = None, ph_at: str = "25",
         agent: Any = None) -> Any:
    """Broadcasts the arguments, given by the names of ``korvela-calc
    command``'s columns without their units, runs the command's row code over
    them, and shapes its figures and refusals into ``fields``. Series are
    aligned by label first and give Series on their index."""
    inputs, figures = _korvela.columns(command, at25, _arguments.agent_text(agent))
    named, index = _arguments.aligned([(field, given[field]) for _, field in inputs])
    arrays = [_arguments.numbers_of(name, value) for name, value in named]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join(f"{name} {a.shape}" for (name, _), a in zip(named, arrays) if a.ndim)
        raise ValueError(f"the arguments' shapes do not broadcast together: {shapes}") from None
    n = int(np.prod(shape, dtype=np.int64))
    # A scalar stays one value; an array goes as a view over the broadcast
    # shape, never copied to its full size.
    views = [a.reshape(1) if a.size == 1 else np.broadcast_to(a, shape) for a in arrays]
    computed, (where, why) = _korvela.run_elements(
        command, at25, list(shape), views, _arguments.compensation_text(compensation),
        DEFAULT_ALPHA if alpha is None else float(alpha), tolerance,
        _arguments.limits_path(limits), str(ph_at), _arguments.agent_text(agent))
    by_field: dict[str, Any] = {field: values for (_, field, _), values in zip(figures, computed)}
    # A solute the agent does not hold: none of it, where the element is
    # computed at all.
    if command != "compensate" and "nh3" in fields._fields:
        # One array, read-only, for every solute the agent lacks.
        none_of_it = np.where(~np.isnan(computed[0]), 0.0, np.nan)
        none_of_it.flags.writeable = False
        for field in ("nh3",) + _AMINES:
            if field not in by_field:
                by_field[field] = none_of_it
    result: list[Any] = [by_field[field] for field in fields._fields if field != "error"]
    error = np.full(n, "", dtype=object)
    if where:
        error[np.asarray(where, dtype=np.intp)] = why
    if index is not None:
        if shape != (len(index),):
            raise ValueError(f"a Series broadcasts with scalars and arrays of its length, "
                             f"not to the shape {shape}")
        return _as_series(fields._make([*result, error]), index)
    if shape == ():
        for k, field in enumerate(f for f in fields._fields if f != "error"):
            if field in _WORDS:
                result[k] = np.array(_WORDS[field] + ("",))[result[k]]
        scalar = [f[0].item() for f in result]
        return fields._make([*scalar, str(error[0])])
    return fields._make([*(f.reshape(shape) for f in result), error.reshape(shape)])


def _further(morpholine: Any, ethanolamine: Any, dimethylamine: Any, acetate: Any, formate: Any,
             glycolate: Any, measured: bool = False) -> dict[str, Any]:
    """The amines and organic acids by their columns' names; for readings, one
    not given is NaN, not measured."""
    given = dict(morpholine=morpholine, ethanolamine=ethanolamine, dimethylamine=dimethylamine,
                 acetate=acetate, formate=formate, glycolate=glycolate)
    return {name: np.nan if value is None and measured else value
            for name, value in given.items()}


@overload
def sample(  # type: ignore[misc]
           nh3: Scalar, n2h4: Scalar = ..., co2: Scalar = ..., na: Scalar = ..., cl: Scalar = ...,
           so4: Scalar = ..., temperature: Scalar = ..., *, morpholine: Scalar = ...,
           ethanolamine: Scalar = ..., dimethylamine: Scalar = ..., acetate: Scalar = ...,
           formate: Scalar = ..., glycolate: Scalar = ...) -> SampleResult[float, str]: ...


@overload
def sample(nh3: ArrayLike, n2h4: ArrayLike = ..., co2: ArrayLike = ..., na: ArrayLike = ...,
           cl: ArrayLike = ..., so4: ArrayLike = ..., temperature: ArrayLike = ..., *,
           morpholine: ArrayLike = ..., ethanolamine: ArrayLike = ...,
           dimethylamine: ArrayLike = ..., acetate: ArrayLike = ..., formate: ArrayLike = ...,
           glycolate: ArrayLike = ...) -> SampleResult[Floats, Reasons]: ...


def sample(nh3: Numbers, n2h4: Numbers = 0, co2: Numbers = 0, na: Numbers = 0, cl: Numbers = 0,
           so4: Numbers = 0, temperature: Numbers = 25, *, morpholine: Numbers = 0,
           ethanolamine: Numbers = 0, dimethylamine: Numbers = 0, acetate: Numbers = 0,
           formate: Numbers = 0, glycolate: Numbers = 0) -> SampleResult[Any, Any]:
    """The pH of samples at their temperature, and their conductivities at 25 °C.

    nh3, n2h4, co2: ammonia (0 to 2.5E8), hydrazine and carbon dioxide
        (0 to 1E9), ppb.
    na, cl, so4: sodium, chloride and sulfate, ppb of the ions (0 to 1E9).
    temperature: of the sample, °C (0 to 350).
    morpholine, ethanolamine, dimethylamine: ppb of the amine; acetate,
        formate, glycolate: ppb of the anion.

    Returns a SampleResult of ``ph``, ``ph25``, ``sc``, ``cc``, ``dcc``,
    ``sc_t``, ``cc_t``, ``dcc_t`` and ``error``, as ``korvela-calc sample``
    gives them.

    >>> r = korvela.sample([1000, 2000], n2h4=50, co2=200, cl=10, temperature=60)
    >>> r.ph.round(4), r.dcc.round(4)
    (array([8.362 , 8.5682]), array([0.1374, 0.1374]))
    """
    given = dict(nh3=nh3, n2h4=n2h4, co2=co2, na=na, cl=cl, so4=so4, temperature=temperature,
                 **_further(morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate))
    return cast("SampleResult[Any, Any]", _run("sample", SampleResult, given))


@overload
def dose(  # type: ignore[misc]
         ph: Optional[Scalar] = ..., n2h4: Scalar = ..., co2: Scalar = ..., na: Scalar = ...,
         cl: Scalar = ..., so4: Scalar = ..., temperature: Scalar = ..., *,
         ph25: Optional[Scalar] = ..., morpholine: Scalar = ..., ethanolamine: Scalar = ...,
         dimethylamine: Scalar = ..., acetate: Scalar = ..., formate: Scalar = ...,
         glycolate: Scalar = ..., agent: Optional[Agent] = ...) -> DoseResult[float, str]: ...


@overload
def dose(ph: Optional[ArrayLike] = ..., n2h4: ArrayLike = ..., co2: ArrayLike = ...,
         na: ArrayLike = ..., cl: ArrayLike = ..., so4: ArrayLike = ...,
         temperature: ArrayLike = ..., *, ph25: Optional[ArrayLike] = ...,
         morpholine: ArrayLike = ..., ethanolamine: ArrayLike = ..., dimethylamine: ArrayLike = ...,
         acetate: ArrayLike = ..., formate: ArrayLike = ..., glycolate: ArrayLike = ...,
         agent: Optional[Agent] = ...) -> DoseResult[Floats, Reasons]: ...


def dose(ph: Optional[Numbers] = None, n2h4: Numbers = 0, co2: Numbers = 0, na: Numbers = 0,
         cl: Numbers = 0, so4: Numbers = 0, temperature: Numbers = 25, *,
         ph25: Optional[Numbers] = None, morpholine: Numbers = 0, ethanolamine: Numbers = 0,
         dimethylamine: Numbers = 0, acetate: Numbers = 0, formate: Numbers = 0,
         glycolate: Numbers = 0, agent: Optional[Agent] = None) -> DoseResult[Any, Any]:
    """The ammonia that brings water to a target pH.

    ph: the target pH at the sample's temperature; or, instead,
    ph25: the target pH at 25 °C, as plant guidelines state it.
    n2h4, co2: hydrazine and carbon dioxide in the water, ppb.
    na, cl, so4: sodium, chloride and sulfate, ppb of the ions.
    temperature: of the sample, °C (0 to 350).
    morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate: as
        for ``sample``, in the water.
    agent: what is dosed: None or "nh3" (ammonia), "morpholine",
        "ethanolamine", "dimethylamine", or a blend by mass such as
        {"ethanolamine": 5, "nh3": 1} (``korvela-calc --agent``'s
        "ethanolamine=5,nh3=1" is read too), dosed in its proportions; the
        result's ``nh3`` and amines give each.

    Returns a DoseResult of ``nh3`` (0 where the water is there without
    ammonia), ``sc``, ``cc``, ``dcc``, ``sc_t``, ``cc_t``, ``dcc_t``, ``ph``,
    ``ph25`` and ``error``, as ``korvela-calc dose`` gives them.

    >>> r = korvela.dose(ph25=9.4, co2=200, temperature=60)
    >>> round(r.nh3), round(r.ph, 4)
    (1267, 8.4371)
    """
    _korvela.check_dose_target(ph is not None, ph25 is not None)
    given = dict(ph=ph, ph25=ph25, n2h4=n2h4, co2=co2, na=na, cl=cl, so4=so4,
                 temperature=temperature,
                 **_further(morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate))
    _arguments.agent_given("dose", agent, dict(morpholine=morpholine, ethanolamine=ethanolamine,
                                     dimethylamine=dimethylamine), 0)
    return cast("DoseResult[Any, Any]",
                _run("dose", DoseResult, given, at25=ph25 is not None, agent=agent))


def _readings(sc: Any, cc: Any, dcc: Any, n2h4: Any, na: Any, temperature: Any,
              sc_temperature: Any, cc_temperature: Any, dcc_temperature: Any) -> dict[str, Any]:
    """The readings by their columns' names; a measurement not given is NaN,
    not made."""
    def absent(value: Any) -> Any:
        return np.nan if value is None else value

    return dict(sc=sc, cc=cc, dcc=absent(dcc), n2h4=n2h4, na=absent(na),
                temperature=absent(temperature),
                sc_temperature=absent(sc_temperature), cc_temperature=absent(cc_temperature),
                dcc_temperature=absent(dcc_temperature))


@overload
def from_conductivity(  # type: ignore[misc]
                      sc: Scalar, cc: Scalar, dcc: Optional[Scalar] = ..., n2h4: Scalar = ...,
                      na: Scalar = ..., *, compensation: Optional[Compensation] = ...,
                      temperature: Optional[Scalar] = ..., sc_temperature: Optional[Scalar] = ...,
                      cc_temperature: Optional[Scalar] = ...,
                      dcc_temperature: Optional[Scalar] = ..., morpholine: Optional[Scalar] = ...,
                      ethanolamine: Optional[Scalar] = ..., dimethylamine: Optional[Scalar] = ...,
                      acetate: Optional[Scalar] = ..., formate: Optional[Scalar] = ...,
                      glycolate: Optional[Scalar] = ...,
                      agent: Optional[Agent] = ...) -> ConductivityResult[float, str]: ...


@overload
def from_conductivity(sc: ArrayLike, cc: ArrayLike, dcc: Optional[ArrayLike] = ...,
                      n2h4: ArrayLike = ..., na: ArrayLike = ..., *,
                      compensation: Optional[Compensation] = ...,
                      temperature: Optional[ArrayLike] = ...,
                      sc_temperature: Optional[ArrayLike] = ...,
                      cc_temperature: Optional[ArrayLike] = ...,
                      dcc_temperature: Optional[ArrayLike] = ...,
                      morpholine: Optional[ArrayLike] = ...,
                      ethanolamine: Optional[ArrayLike] = ...,
                      dimethylamine: Optional[ArrayLike] = ..., acetate: Optional[ArrayLike] = ...,
                      formate: Optional[ArrayLike] = ..., glycolate: Optional[ArrayLike] = ...,
                      agent: Optional[Agent] = ...) -> ConductivityResult[Floats, Reasons]: ...


def from_conductivity(sc: Numbers, cc: Numbers, dcc: Optional[Numbers] = None, n2h4: Numbers = 0,
                      na: Numbers = 0, *, compensation: Optional[Compensation] = None,
                      temperature: Optional[Numbers] = None,
                      sc_temperature: Optional[Numbers] = None,
                      cc_temperature: Optional[Numbers] = None,
                      dcc_temperature: Optional[Numbers] = None,
                      morpholine: Optional[Numbers] = None,
                      ethanolamine: Optional[Numbers] = None,
                      dimethylamine: Optional[Numbers] = None, acetate: Optional[Numbers] = None,
                      formate: Optional[Numbers] = None,
                      glycolate: Optional[Numbers] = None,
                      agent: Optional[Agent] = None) -> ConductivityResult[Any, Any]:
    """The amounts and pH that an analyser panel's conductivities imply.

    sc, cc: specific and cation conductivity, µS/cm.
    dcc: degassed cation conductivity, µS/cm; None, or NaN for an element,
        where it was not measured.
    n2h4: hydrazine, ppb. na: sodium measured, ppb.
    compensation: how the analysers turned what they measured into the
        readings: None (the readings are 25 °C values), one of the words of
        ``korvela.COMPENSATIONS`` ("nacl", "linear" at 2 %/°C, ...),
        ("linear", A) with A %/°C, or each analyser its own,
        {"sc": "nacl", "cc": ("linear", 2.5)}.
    temperature: of the sample in the cells, °C, needed for compensated
        readings; sc_temperature, cc_temperature, dcc_temperature: each
        analyser's own, where it differs.
    morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate:
        measured in the sample, ppb (of the amine, of the anion); None, or
        NaN for an element, where not measured. The organic acids count in
        CC and DCC.
    agent: what conditions the water, as for ``dose``: the SC gives it in
        its proportions (``nh3`` and the amines); ``ph_shortcut``, an
        ammonia formula, is NaN for another agent.

    The compensation is undone first, then the strong acids come from DCC
    (as their equivalent of chloride, beyond the organic acids measured),
    carbon dioxide from CC with them, ammonia from SC with everything else.
    Returns a ConductivityResult of ``nh3``, ``co2``, ``cl``, ``ph``,
    ``ph_shortcut``, ``ph_t`` and ``error``, as ``korvela-calc
    from-conductivity`` gives them.

    >>> r = korvela.from_conductivity(6.4455, 0.5584, dcc=0.1377, n2h4=50)
    >>> round(r.nh3), round(r.co2, 1), round(r.cl, 2), round(r.ph, 4)
    (999, 200.8, 10.03, 9.3239)
    """
    given = _readings(sc, cc, dcc, n2h4, na, temperature, sc_temperature, cc_temperature,
                      dcc_temperature)
    given.update(_further(morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate,
                          measured=True))
    _arguments.agent_given("from-conductivity", agent,
                 dict(morpholine=morpholine, ethanolamine=ethanolamine,
                      dimethylamine=dimethylamine), None)
    return cast("ConductivityResult[Any, Any]",
                _run("from-conductivity", ConductivityResult, given, compensation=compensation,
                     agent=agent))


@overload
def compensate(  # type: ignore[misc]
               reading: Scalar, temperature: Scalar,
               alpha: Optional[float] = ...) -> CompensateResult[float, str]: ...


@overload
def compensate(reading: ArrayLike, temperature: ArrayLike,
               alpha: Optional[float] = ...) -> CompensateResult[Floats, Reasons]: ...


def compensate(reading: Numbers, temperature: Numbers,
               alpha: Optional[float] = None) -> CompensateResult[Any, Any]:
    """What each analyser algorithm shows at 25 °C for a raw conductivity.

    reading: the raw conductivity at the temperature, µS/cm.
    temperature: of the sample in the cell, °C (0 to 100).
    alpha: the linear compensation's coefficient, %/°C; None for
        ``korvela.DEFAULT_ALPHA``.

    Returns a CompensateResult of ``nacl``, ``hcl``, ``nh3``, ``linear`` and
    ``error``, as ``korvela-calc compensate`` gives them.

    >>> r = korvela.compensate(3.0, 45)
    >>> round(r.nacl, 3), round(r.hcl, 3), round(r.linear, 3)
    (2.044, 2.269, 2.143)
    """
    return cast("CompensateResult[Any, Any]",
                _run("compensate", CompensateResult,
                     dict(reading=reading, temperature=temperature), alpha=alpha))


@overload
def check(  # type: ignore[misc]
          sc: Scalar, cc: Scalar, dcc: Optional[Scalar] = ..., n2h4: Scalar = ...,
          na: Optional[Scalar] = ..., ph: Optional[Scalar] = ..., tolerance: Optional[float] = ...,
          *, compensation: Optional[Compensation] = ..., temperature: Optional[Scalar] = ...,
          sc_temperature: Optional[Scalar] = ..., cc_temperature: Optional[Scalar] = ...,
          dcc_temperature: Optional[Scalar] = ..., ph_at: PhAt = ...,
          ph_temperature: Optional[Scalar] = ..., limits: Optional[Path] = ...,
          morpholine: Optional[Scalar] = ..., ethanolamine: Optional[Scalar] = ...,
          dimethylamine: Optional[Scalar] = ..., acetate: Optional[Scalar] = ...,
          formate: Optional[Scalar] = ..., glycolate: Optional[Scalar] = ...,
          agent: Optional[Agent] = ...) -> CheckResult[float, str, str]: ...


@overload
def check(sc: ArrayLike, cc: ArrayLike, dcc: Optional[ArrayLike] = ..., n2h4: ArrayLike = ...,
          na: Optional[ArrayLike] = ..., ph: Optional[ArrayLike] = ...,
          tolerance: Optional[float] = ..., *, compensation: Optional[Compensation] = ...,
          temperature: Optional[ArrayLike] = ..., sc_temperature: Optional[ArrayLike] = ...,
          cc_temperature: Optional[ArrayLike] = ..., dcc_temperature: Optional[ArrayLike] = ...,
          ph_at: PhAt = ..., ph_temperature: Optional[ArrayLike] = ...,
          limits: Optional[Path] = ..., morpholine: Optional[ArrayLike] = ...,
          ethanolamine: Optional[ArrayLike] = ..., dimethylamine: Optional[ArrayLike] = ...,
          acetate: Optional[ArrayLike] = ..., formate: Optional[ArrayLike] = ...,
          glycolate: Optional[ArrayLike] = ...,
          agent: Optional[Agent] = ...) -> CheckResult[Floats, Words, Reasons]: ...


def check(sc: Numbers, cc: Numbers, dcc: Optional[Numbers] = None, n2h4: Numbers = 0,
          na: Optional[Numbers] = None, ph: Optional[Numbers] = None,
          tolerance: Optional[float] = None, *, compensation: Optional[Compensation] = None,
          temperature: Optional[Numbers] = None, sc_temperature: Optional[Numbers] = None,
          cc_temperature: Optional[Numbers] = None, dcc_temperature: Optional[Numbers] = None,
          ph_at: PhAt = "25", ph_temperature: Optional[Numbers] = None,
          limits: Optional[Path] = None, morpholine: Optional[Numbers] = None,
          ethanolamine: Optional[Numbers] = None, dimethylamine: Optional[Numbers] = None,
          acetate: Optional[Numbers] = None, formate: Optional[Numbers] = None,
          glycolate: Optional[Numbers] = None,
          agent: Optional[Agent] = None) -> CheckResult[Any, Any, Any]:
    """The analyser check: what the conductivities imply, against the pH the
    panel's own meter measured.

    sc, cc, dcc, n2h4, na, compensation, the temperatures, the amines and
        organic acids measured and the agent: as for ``from_conductivity``.
    na: the sodium measured, ppb; None, or NaN for an element, where none was.
    ph: the measured pH (0 to 14); None, or NaN for an element, where none
        was measured.
    tolerance: how far, in pH, the measured pH may be from the calculated one
        and still be "ok"; None for the limits' pH deviation (0.1 unless the
        plant's file says otherwise).
    ph_at: where the pH was measured: "25" (at 25 °C, as meters compensate)
        or "temperature" (at the readings' temperature); ``ph_temperature``
        gives it element by element instead.
    limits: the path of the plant's limits file; None for the user's own
        (``~/.config/korvela/limits.conf``) where there is one, else the
        defaults.

    Returns a CheckResult, as ``korvela-calc check`` gives its columns.

    >>> r = korvela.check(6.4455, 0.5584, dcc=0.1377, n2h4=50, ph=9.45)
    >>> round(r.ph_calc, 4), round(r.ph_deviation, 3), r.ph_check
    (9.3239, 0.126, 'high')
    """
    limit = math.nan
    if tolerance is not None:
        if isinstance(tolerance, (bool, np.bool_)) or not isinstance(tolerance, numbers.Real):
            raise TypeError(f"tolerance: one number, a pH difference, is needed, not "
                            f"{type(tolerance).__name__}")
        limit = float(tolerance)
        _korvela.check_tolerance(limit)
    given = _readings(sc, cc, dcc, n2h4, np.nan if na is None else na, temperature,
                      sc_temperature, cc_temperature, dcc_temperature)
    given["ph"] = np.nan if ph is None else ph
    given["ph_temperature"] = np.nan if ph_temperature is None else ph_temperature
    given.update(_further(morpholine, ethanolamine, dimethylamine, acetate, formate, glycolate,
                          measured=True))
    _arguments.agent_given("check", agent, dict(morpholine=morpholine, ethanolamine=ethanolamine,
                                      dimethylamine=dimethylamine), None)
    if temperature is not None:
        note = _korvela.unused_temperature("check", _arguments.compensation_text(compensation),
                                           str(ph_at))
        if note:
            warnings.warn(note, KorvelaWarning, stacklevel=2)
    return cast("CheckResult[Any, Any, Any]",
                _run("check", CheckResult, given, compensation=compensation,
                     tolerance=limit,
                     limits=limits, ph_at=ph_at, agent=agent))


# With pandas installed, korvela.frame is loaded with the package, so that
# df.korvela is there after "import korvela" whatever was imported first.
try:
    import pandas as _pandas  # noqa: F401
except ImportError:
    pass
else:
    from . import frame  # noqa: E402
