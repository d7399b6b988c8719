"""Where exports are: a path, a glob or a list of them, or URLs that fsspec
opens, each resolved to the files it names before anything is read, and a
local path to read each by, on whichever machine reads it."""

from __future__ import annotations

import atexit
import errno
import glob
import hashlib
import os
import shutil
import tempfile
import threading
from typing import Any, NamedTuple, Optional

_MAGIC = set("*?[")


class Source(NamedTuple):
    """One export: ``name`` as the caller named it (or as its glob found
    it), and ``url`` where fsspec reads it, or for a local file its absolute
    path: a Dask worker in a working folder of its own reads the file the
    caller named, not one of that name in its folder."""
    name: str
    url: Optional[str]
    path: str = ""


def _local(name: str) -> Source:
    return Source(name, None, os.path.abspath(os.path.expanduser(name)))


def _is_url(text: str) -> bool:
    scheme, found, _ = text.partition("://")
    return bool(found) and scheme.replace("+", "").replace("-", "").isalnum()


def _fsspec() -> Any:
    try:
        import fsspec
    except ImportError:
        raise ImportError("reading a URL needs fsspec, which Dask reads URLs with (Debian's "
                          "python3-fsspec, or pip install fsspec)") from None
    return fsspec


def _url_sources(url: str) -> list[Source]:
    fsspec = _fsspec()
    fs, path = fsspec.core.url_to_fs(url)
    local = type(fs).__name__ == "LocalFileSystem"
    protocol = fs.protocol if isinstance(fs.protocol, str) else fs.protocol[0]
    found = sorted(fs.glob(path)) if _MAGIC & set(path) else [path]
    if not found:
        raise FileNotFoundError(errno.ENOENT, f"no file matches {url}", url)
    if local:
        # A file:// URL is a local path: read in place, as a path is.
        return [_local(p) for p in found]
    urls = [f"{protocol}://{p.split('://')[-1]}" for p in found]
    return [Source(u, u) for u in urls]


def _one(path: Any) -> list[Source]:
    if isinstance(path, (bytes, bytearray)):
        raise TypeError("path: a str or os.PathLike, not bytes")
    try:
        text = os.fspath(path)
    except TypeError:
        raise TypeError(f"path: a path, a glob, a URL or a list of them, not "
                        f"{type(path).__name__}") from None
    if isinstance(text, bytes):
        raise TypeError("path: a str or os.PathLike, not bytes")
    if _is_url(text):
        return _url_sources(text)
    if _MAGIC & set(text) and not os.path.exists(text):
        found = sorted(glob.glob(os.path.expanduser(text)))
        files = [f for f in found if not os.path.isdir(f)]
        if not files:
            raise FileNotFoundError(errno.ENOENT, f"no file matches {text}", text)
        return [_local(f) for f in files]
    return [_local(text)]


def sources_of(path: Any) -> list[Source]:
    """The exports ``path`` names, in order: a glob's files sorted by name,
    a list's in its order (each item a path, a glob or a URL), each once."""
    items = list(path) if isinstance(path, (list, tuple)) else [path]
    if not items:
        raise ValueError("path: an empty list names no export")
    sources: list[Source] = []
    for item in items:
        for source in _one(item):
            if source not in sources:
                sources.append(source)
    return sources


_copies: dict[str, str] = {}
_copying = threading.Lock()


def _copies_folder() -> str:
    folder = tempfile.mkdtemp(prefix="korvela-copies-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder


def local_path(source: Source) -> str:
    """A local path holding the export: its own, or for a URL a copy of it
    in this machine's temporary folder, made the first time it is asked for
    (whole, or not at all) and kept while the process runs: the reader
    reads files, and each partition of a remote file reads the same copy."""
    if source.url is None:
        return source.path
    with _copying:
        if source.url not in _copies:
            if not _copies:
                _copies[""] = _copies_folder()
            fs, path = _fsspec().core.url_to_fs(source.url)
            target = os.path.join(_copies[""],
                                  hashlib.sha256(source.url.encode()).hexdigest() + ".csv")
            fs.get_file(path, target + ".part")
            os.replace(target + ".part", target)
            _copies[source.url] = target
        return _copies[source.url]


def size_of(source: Source) -> int:
    """The export's size in bytes; FileNotFoundError where there is none."""
    if source.url is None:
        if os.path.isdir(source.path):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), source.name)
        if not os.path.isfile(source.path):
            raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), source.name)
        return os.path.getsize(source.path)
    fs, path = _fsspec().core.url_to_fs(source.url)
    if not fs.isfile(path):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), source.url)
    return int(fs.size(path))
