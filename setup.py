"""Builds korvela._korvela from the C++ of cycle/, csv/, table/ and the
timestamps, zones and export reader of trend/ (with the thousands rule,
header-only, of calc/), as the CMake build does, for the Python that runs this;
the version is the project's, so the wheel and korvela-calc --version
agree."""

import re
import subprocess
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
version = re.search(r"project\(korvela VERSION ([0-9.]+)",
                    (here / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)


def commit() -> str:
    """The commit the sources are, as CMake finds it: git's in a checkout,
    python/commit.txt's in an archive git made; empty where neither says."""
    if (here / ".git").exists():
        done = subprocess.run(["git", "-C", str(here), "rev-parse", "HEAD"],
                              capture_output=True, text=True, check=False)
        return done.stdout.strip() if done.returncode == 0 else ""
    stamp = here / "python" / "commit.txt"
    return stamp.read_text(encoding="utf-8").strip() if stamp.exists() else ""


if re.fullmatch(r"[0-9a-f]+", commit()):
    version += "+g" + commit()[:7]

# setuptools wants the sources relative to this folder.
sources = sorted(
    path.relative_to(here).as_posix() for folder in ("python", "cycle", "csv", "table")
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
