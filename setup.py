"""Builds korvela._korvela from the C++ of cycle/, csv/, table/ and the
timestamps, zones and export reader of trend/, as the CMake build does, for the Python that runs this;
the version is the project's, so the wheel and korvela-calc --version
agree."""

import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
version = re.search(r"project\(korvela VERSION ([0-9.]+)",
                    (here / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)

# setuptools wants the sources relative to this folder.
sources = ["python/module.cpp", "python/exportreading.cpp", "python/csvwriting.cpp"] + sorted(
    path.relative_to(here).as_posix() for folder in ("cycle", "csv", "table")
    for path in (here / folder).glob("*.cpp")) + [
        f"trend/{name}.cpp" for name in ("timecolumn", "timestamps", "zone", "export")]

# Every core, unless KORVELA_BUILD_JOBS says otherwise.
ParallelCompile("KORVELA_BUILD_JOBS", default=0).install()

setup(
    version=version,
    ext_modules=[
        Pybind11Extension(
            "korvela._korvela",
            sources,
            include_dirs=["."],
            define_macros=[("KORVELA_VERSION", f'"{version}"')],
            # The tz database as Debian has it (libhowardhinnant-date-dev).
            libraries=["tbb", "date-tz"],
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": build_ext},
)
