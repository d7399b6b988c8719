# The compiled module's interface, for type checkers; korvela/__init__.py and
# korvela/frame.py are the API people use.
from typing import Any, Callable, Optional, Sequence

import numpy as np
import numpy.typing as npt

__version__: str
PH_TOLERANCE: float

_Floats = npt.NDArray[np.float64]
# Figures, then the refused elements' indices and reasons.
_Run = tuple[tuple[_Floats, ...], list[int], list[str]]

def sample(shape: Sequence[int], inputs: Sequence[_Floats]) -> _Run: ...
def dose(shape: Sequence[int], inputs: Sequence[_Floats], at25: bool) -> _Run: ...
def from_conductivity(shape: Sequence[int], inputs: Sequence[_Floats], compensation: str) -> _Run: ...
def compensate(shape: Sequence[int], inputs: Sequence[_Floats], alpha: float) -> _Run: ...
def check(shape: Sequence[int], inputs: Sequence[_Floats], tolerance: float, compensation: str) -> _Run: ...
def columns(command: str,
            dose_at25: bool = ...) -> tuple[list[tuple[str, int, float]], list[str]]: ...
def mapping_problem(command: str, columns: dict[str, str], header: list[str]) -> str: ...
def run_frame(
    command: str, dose_at25: bool, rows: int,
    inputs: Sequence[Optional[npt.NDArray[Any]]], decimal: str, tolerance: float,
    compensation: str, temperature: float, alpha: float, na: Any = ...,
    meanwhile: Optional[Callable[[], Any]] = ...,
) -> tuple[list[Optional[_Floats]], tuple[list[int], list[str]], Optional[npt.NDArray[np.int8]],
           Any]: ...
def deviation_quantiles(deviations: _Floats) -> tuple[float, float]: ...
