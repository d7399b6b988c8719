"""What the package says as korvela-calc says it on its standard error: its
notes, as warnings at the caller's line, and a run's summary, from parts
that the frame functions and Dask's partitions work out alike."""

from __future__ import annotations

import os
import sys
import types
import warnings
from typing import Any, Optional

import numpy as np
import pandas as pd

import korvela
from korvela import _korvela


def warn(text: str) -> None:
    """Says what korvela-calc says on its standard error, as a KorvelaWarning
    pointing at the caller's line rather than at this package's."""
    level = 2
    caller: Optional[types.FrameType] = sys._getframe(1)
    here = os.path.dirname(os.path.abspath(__file__))
    while caller is not None and os.path.abspath(caller.f_code.co_filename).startswith(here):
        caller, level = caller.f_back, level + 1
    warnings.warn(text, korvela.KorvelaWarning, stacklevel=level)


# The key of a result's attrs that holds what its run was (the calculation,
# the agent, the tolerance, whether the rows had times, the header lines).
RUN = "korvela_run"

Part = tuple[dict[str, int], Optional[tuple[Any, Any]], dict[str, Any]]


def summary_parts(result: pd.DataFrame) -> Part:
    """A part of a run's summary: its counts, for a check the histogram of
    its deviations in the command's bins, which parts are summed by, and
    what the run was, which they must agree on."""
    if "error" not in result.columns:
        raise KeyError("summary needs a result of korvela.frame, with its error column")
    facts: dict[str, Any] = dict(result.attrs.get(RUN, {}))
    counts: dict[str, int] = dict(rows=len(result))
    counts.update(_korvela.count_outcomes(result["error"].to_numpy(dtype=object)))
    if "ph_deviation" not in result.columns or "ph_check" not in result.columns:
        return counts, None, facts
    counts.update(_korvela.count_verdicts(result["ph_check"].to_numpy(dtype=object)))
    if {"finding", "action_level", "instrument"} <= set(result.columns):
        # Counts by finding and level, summed over the parts as arrays.
        rows, instruments = _korvela.count_findings(
            result["finding"].to_numpy(dtype=object),
            np.ascontiguousarray(result["action_level"].to_numpy(dtype=np.float64,
                                                                 na_value=np.nan)),
            result["instrument"].to_numpy(dtype=object))
        counts["finding_rows"] = rows  # type: ignore[assignment]
        counts["instrument_rows"] = instruments  # type: ignore[assignment]
    deviation = result["ph_deviation"].to_numpy(dtype=np.float64, na_value=np.nan)
    faults = (result["ph_check"] == "fault").to_numpy()
    deviation = np.where(faults, np.nan, deviation)
    counts["checked"] = int(np.count_nonzero(~np.isnan(deviation)))
    return counts, _korvela.deviation_histogram(np.ascontiguousarray(deviation)), facts


def _merged_facts(facts: list[dict[str, Any]]) -> dict[str, Any]:
    """What the parts' runs were, as one run: the rows had times where every
    part's had; the header lines of each file once, in order. Parts of
    different runs (another agent, another tolerance) are no one run: such a
    field is left out rather than one of them given for all."""
    merged: dict[str, Any] = {}
    if not facts:
        return merged
    for field in ("calculation", "agent", "tolerance"):
        values = {repr(part.get(field)) for part in facts}
        if len(values) == 1 and field in facts[0]:
            merged[field] = facts[0][field]
    if all("timed" in part for part in facts):
        merged["timed"] = all(part["timed"] for part in facts)
    if all("header_lines" in part for part in facts):
        lines: list[str] = []
        for part in facts:
            lines.extend(line for line in part["header_lines"] if line not in lines)
        merged["header_lines"] = lines
    return merged


def merged_summary(parts: list[Part]) -> dict[str, Any]:
    """The summary of a run from its parts', its fields in the order of the
    command's --summary-json."""
    said: dict[str, Any] = {}
    for counts, _, _ in parts:
        for key, value in counts.items():
            said[key] = said.get(key, 0) + value
    if "finding_rows" in said:
        said["findings"], said["instruments"] = _korvela.listed_findings(
            said["finding_rows"], said["instrument_rows"])
    said.update(_merged_facts([facts for _, _, facts in parts]))
    kept = [h for _, h, _ in parts if h is not None]
    if kept:
        said["median"], said["percentile_95"] = _korvela.histogram_quantiles(
            np.concatenate([bins for bins, _ in kept]),
            np.concatenate([times for _, times in kept]))
    return {field: said[field] for field in _korvela.summary_fields() if field in said}


def dask_summary(result: Any) -> Any:
    """The summary of a Dask result, a Delayed: each partition's counts and
    histogram of the deviation, worked out on the workers and summed; the
    same dict as for the whole result in one frame."""
    import dask

    parts = [dask.delayed(summary_parts)(part)  # type: ignore[attr-defined]
             for part in result.to_delayed()]
    return dask.delayed(merged_summary)(parts)  # type: ignore[attr-defined]
