# The compiled module's interface, for type checkers; korvela/__init__.py and
# korvela/frame.py are the API people use.
from typing import Any, Callable, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str
PH_TOLERANCE: float
VERDICTS: tuple[str, ...]
FINDINGS: tuple[str, ...]
COMPENSATIONS: tuple[tuple[str, str], ...]
DEFAULT_ALPHA: float

_Floats = npt.NDArray[np.float64]
_Codes = npt.NDArray[np.int8]
# Every figure (the codes of a word's: the check's verdict and finding), and
# the refused elements' indices and reasons.
_Run = tuple[list[Union[_Floats, _Codes]], tuple[list[int], list[str]]]

def run_elements(command: str, dose_at25: bool, shape: Sequence[int],
                 inputs: Sequence[_Floats], compensation: str, alpha: float,
                 tolerance: float, limits: str, ph_at: str, agent: str = ...) -> _Run: ...
def columns(command: str, dose_at25: bool = ...,
            agent: str = ...) -> tuple[list[tuple[str, str]], list[tuple[str, str, bool]]]: ...
def fit_header(command: str, columns: dict[str, str], header: list[str],
               compensation: str = ..., temperature: float = ...,
               ph_at: str = ..., agent: str = ...) -> tuple[bool, list[Optional[str]], list[str]]: ...
def count_outcomes(errors: npt.NDArray[Any]) -> dict[str, int]: ...
def agent_solutes(agent: str) -> list[str]: ...
def run_frame(
    command: str, dose_at25: bool, rows: int,
    inputs: Sequence[Optional[npt.NDArray[Any]]], decimal: str, tolerance: float,
    compensation: str, temperature: float, alpha: float, limits: str, ph_at: str,
    na: Any = ..., meanwhile: Optional[Callable[[], Any]] = ...,
    times: Optional[_Floats] = ..., agent: str = ...,
    written: Optional[Sequence[Optional[tuple[npt.NDArray[np.int64], list[str]]]]] = ...,
    refused: Optional[tuple[npt.NDArray[np.int64], list[str]]] = ...,
) -> tuple[list[Union[_Floats, _Codes]], tuple[list[int], list[str]], Any, list[str]]: ...
def time_column(header: Sequence[str], first_row: Sequence[str]) -> Optional[tuple[int, Optional[int]]]: ...
def read_times(header: Sequence[str], first_row: Sequence[str], dates: npt.NDArray[Any],
               times_of_day: Optional[npt.NDArray[Any]] = ..., na: Any = ...) -> Optional[_Floats]: ...
def deviation_quantiles(deviations: _Floats) -> tuple[float, float]: ...
def deviation_histogram(deviations: _Floats) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.uint64]]: ...
def histogram_quantiles(bins: npt.NDArray[np.int64],
                        counts: npt.NDArray[np.uint64]) -> tuple[float, float]: ...
def _set_solve_step_limit(steps: int) -> None: ...
def read_export(path: str, columns: dict[str, str], decimal: str = ..., dayfirst: int = ...,
                zone: str = ..., progress: Optional[Callable[[int, int], Any]] = ...,
                start: int = ..., end: int = ..., encoding: str = ...) -> dict[str, Any]: ...
def write_csv(path: str, header: Sequence[str], columns: Sequence[tuple[Any, ...]],
              sep: str = ..., decimal: str = ..., na: Any = ...,
              progress: Optional[Callable[[int, int], Any]] = ..., encoding: str = ...) -> None: ...
def output_format(name: str) -> Optional[str]: ...

class ThreadLimit:
    def __init__(self, threads: int) -> None: ...
