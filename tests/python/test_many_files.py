"""A year of monthly historian exports read as one: by a glob, a list or
URLs, with pandas and with Dask, each file by its own decisions, with known
divisions, and checked, written and summarised as korvela-calc does each
file, the write and the summary in one pass.

Run with Debian's /usr/bin/python3, PYTHONPATH naming build/python and
KORVELA_CALC the korvela-calc to compare with.
"""

import io
import json
import os
import subprocess
import tempfile
import unittest
import unittest.mock
import warnings

import pandas as pd

import korvela
import korvela.dask
import korvela.frame

CALC = os.environ.get("KORVELA_CALC", "build/cli/korvela-calc")
TAGS = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002", "dcc_us_cm": "10LAB01CQ003",
        "n2h4_ppb": "10LAB01CQ010", "ph": "10LAB01CQ005"}
MAPPED = [f"--column={name}={tag}" for name, tag in TAGS.items()]
# The export is on standard time all year, as many historians write.
ZONE = "UTC+01:00"
COMPUTED = ["nh3_ppb", "co2_ppb", "cl_ppb", "ph_calc", "ph_shortcut", "ph_deviation",
            "ph_check", "finding", "action_level", "instrument", "error"]
UNITS = "Einheit;µS/cm;µS/cm;µS/cm;ppb;pH"


def command(*args):
    done = subprocess.run([CALC, *args], capture_output=True, text=True, check=True)
    return done.stdout


def year_of_months(folder):
    """Twelve monthly exports of a year of three-minute rows, each with its
    header and a line of units under it; the paths, and the whole year in
    one file."""
    script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "historian-export")
    text = subprocess.run([script, CALC, "525600"], capture_output=True, text=True,
                          check=True).stdout
    lines = text.split("\n")
    header, rows = lines[0], [line for line in lines[1:] if line]
    months: dict[str, list[str]] = {}
    for i, row in enumerate(rows):
        if i % 3 == 0:
            months.setdefault(row[3:5], []).append(row)
    paths = []
    for month, kept in months.items():
        path = os.path.join(folder, f"h2026-{month}.csv")
        with open(path, "w", encoding="utf-8", newline="") as file:
            file.write("\n".join([header, UNITS + "\r"] + kept) + "\n")
        paths.append(path)
    whole = os.path.join(folder, "year.csv")
    with open(whole, "w", encoding="utf-8", newline="") as file:
        file.write("\n".join([header, UNITS + "\r"] +
                             [row for kept in months.values() for row in kept]) + "\n")
    return paths, whole


def written(result):
    """A result's computed columns as the command writes them."""
    buffer = io.StringIO()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.csv")
        korvela.frame.to_csv(result[COMPUTED], path, sep=";", decimal=",", index=False)
        with open(path, encoding="utf-8") as file:
            buffer.write(file.read())
    buffer.seek(0)
    return pd.read_csv(buffer, sep=";", dtype=str, keep_default_na=False)


class AYearOfMonthlyExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.paths, cls.whole = year_of_months(cls.folder.name)
        cls.glob = os.path.join(cls.folder.name, "h2026-*.csv")
        cls.theirs = pd.concat(
            [pd.read_csv(io.StringIO(command("check", "--csv", p, *MAPPED)), sep=";", dtype=str,
                         keep_default_na=False) for p in cls.paths], ignore_index=True)
        summary = os.path.join(cls.folder.name, "summary.json")
        command("check", "--csv", cls.whole, *MAPPED, "--output", os.devnull, "--summary-json",
                summary)
        with open(summary, encoding="utf-8") as file:
            cls.said = json.load(file)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_the_commands(self, checked):
        ours = written(checked)
        self.assertEqual(len(ours), len(self.theirs))
        for column in COMPUTED:
            self.assertEqual(ours[column].tolist(), self.theirs[column].tolist(), column)

    def test_a_glob_is_read_as_the_command_reads_each_file(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            frame = korvela.frame.read(self.glob, TAGS, zone=ZONE)
        self.assertTrue(frame.index.is_monotonic_increasing)
        self.assertEqual(list(frame["source"].cat.categories), self.paths)
        self.assertEqual(frame["source"].value_counts(sort=False).tolist(),
                         [len(korvela.frame.read(p)) for p in self.paths])
        self.assertEqual(frame.attrs["korvela"]["header_lines"], ["Einheit"])
        checked = korvela.frame.check(frame, TAGS)
        self.assert_the_commands(checked)
        self.assertEqual(korvela.frame.summary(checked), self.said)
        # The same files named otherwise read the same.
        listed = korvela.frame.read([self.paths[0], "file://" + self.paths[1]], TAGS, zone=ZONE)
        self.assertEqual(list(listed["source"].cat.categories), self.paths[:2])
        pd.testing.assert_frame_equal(listed.drop(columns="source"),
                                      frame[frame.source.isin(self.paths[:2])]
                                      .drop(columns="source"), check_categorical=False)

    def test_dask_reads_the_year_with_known_divisions_and_writes_and_sums_in_one_pass(self):
        import dask

        read = korvela.dask.read("file://" + self.glob, TAGS, zone=ZONE, blocksize="256kB")
        self.assertTrue(read.known_divisions)
        self.assertGreater(read.npartitions, 24)
        checked = korvela.dask.check(read, columns=TAGS, keep_input=False)
        daily = (checked.ph_check == "high").resample("D").sum().compute()
        self.assertEqual(len(daily), 365)
        self.assertEqual(int(daily.sum()), (self.theirs.ph_check == "high").sum())
        june = checked.loc["2026-06-10":"2026-06-11"].compute()
        self.assertEqual(len(june), 2 * 480)
        # Each partition one file's rows.
        sources = read.source.map_partitions(lambda s: s.nunique()).compute()
        self.assertEqual(set(sources), {1})
        calls = []
        own = korvela.frame._check

        def counted(*args, **kwargs):
            calls.append(1)
            return own(*args, **kwargs)

        with tempfile.TemporaryDirectory() as folder, \
                dask.config.set(scheduler="sync"), \
                unittest.mock.patch.object(korvela.frame, "_check", counted):
            paths, said = dask.compute(
                korvela.dask.to_csv(checked, os.path.join(folder, "checked-*.csv"), sep=";",
                                    decimal=",", compute=False),
                korvela.dask.summary(checked, compute=False))
            got = pd.concat([pd.read_csv(p, sep=";", dtype=str, keep_default_na=False)
                             for p in paths], ignore_index=True)
        self.assertEqual(len(calls), read.npartitions)  # one pass: each partition once
        self.assertEqual(said, self.said)
        for column in COMPUTED:
            self.assertEqual(got[column].tolist(), self.theirs[column].tolist(), column)

    def test_times_that_do_not_increase_leave_the_divisions_unknown(self):
        with self.assertWarnsRegex(korvela.KorvelaWarning,
                                   "divisions are left unknown: .*h2026-01.csv does not begin "
                                   "after .*h2026-02.csv ends"):
            backwards = korvela.dask.read([self.paths[1], self.paths[0]], TAGS, zone=ZONE)
        self.assertFalse(backwards.known_divisions)
        self.assertEqual(len(backwards.compute()), len(korvela.frame.read(self.paths[:2], TAGS,
                                                                          zone=ZONE)))
        # One row a day back in the middle of a partition is found as it is read.
        with open(self.paths[0], encoding="utf-8") as file:
            lines = file.read().split("\n")
        lines[5000] = "01.01.2026 00:01:30" + lines[5000][19:]
        path = os.path.join(self.folder.name, "back.csv")
        with open(path, "w", encoding="utf-8") as file:
            file.write("\n".join(lines))
        read = korvela.dask.read(path, TAGS, zone=ZONE, blocksize="128kB")
        self.assertTrue(read.known_divisions)
        with self.assertRaisesRegex(ValueError, "back.csv: the time 2026-01-01 00:01:30.* "
                                    "calculate_divisions=False"):
            read.compute(scheduler="sync")
        unknown = korvela.dask.read(path, TAGS, zone=ZONE, blocksize="128kB",
                                    calculate_divisions=False)
        self.assertFalse(unknown.known_divisions)
        self.assertEqual(len(unknown.compute(scheduler="sync")), len(lines) - 3)
        # A local wall clock across both changes: read as instants in its
        # zone, the divisions are known; as written, they go back in autumn.
        local = pd.date_range("2026-03-28", "2026-03-30", freq="min", tz="Europe/Berlin").append(
            pd.date_range("2026-10-24", "2026-10-26", freq="min", tz="Europe/Berlin"))
        path = os.path.join(self.folder.name, "local.csv")
        with open(path, "w", encoding="utf-8") as file:
            file.write("time;sc_us_cm;cc_us_cm;ph\n" + "".join(
                f"{t:%Y-%m-%d %H:%M};6,4455;0,5584;9,45\n" for t in local))
        zoned = korvela.dask.read(path, zone="Europe/Berlin", blocksize=7000)
        self.assertTrue(zoned.known_divisions)
        self.assertEqual(len(zoned.compute(scheduler="sync")), len(local))
        with self.assertWarnsRegex(korvela.KorvelaWarning, "wall-clock times, which go back"):
            wall = korvela.dask.read(path, blocksize=7000)
        self.assertFalse(wall.known_divisions)
        self.assertEqual(len(wall.compute(scheduler="sync")), len(local))


class WhatIsReadIsSaid(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def file(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        return path

    def test_what_files_decide_otherwise_is_said_and_each_read_by_its_own(self):
        comma = self.file("a.csv", "time;SC;CC;pH\n2026-01-01 00:00;6,4455;0,5584;9,45\n")
        point = self.file("b.csv", "time;SC;CC;Na\n2026-01-02 00:00;6.4455;0.5584;1.5\n")
        with self.assertWarns(korvela.KorvelaWarning) as said:
            frame = korvela.frame.read(os.path.join(self.folder.name, "*.csv"))
        self.assertEqual(
            str(said.warning),
            f"{point}: decimal point where {comma} has a decimal comma; no column pH (empty "
            f"in its rows); columns {comma} lacks: Na (each file is read as its own start "
            "decides)")
        self.assertEqual(frame["SC"].tolist(), [6.4455, 6.4455])
        self.assertTrue(pd.isna(frame["pH"].iloc[1]))

    def test_paths_that_name_no_export_are_refused(self):
        one = self.file("a.csv", "time,SC\n2026-01-01 00:00,6.4\n")
        wall = self.file("b.csv", "time,SC\n2026-01-01 00:00+01:00,6.4\n")
        cases = [([], ValueError, "an empty list"),
                 (os.path.join(self.folder.name, "x*.csv"), FileNotFoundError, "no file matches"),
                 (b"a.csv", TypeError, "not bytes"),
                 (3, TypeError, "a path, a glob, a URL or a list of them, not int"),
                 ([one, wall], ValueError, "b.csv has times in a zone or with an offset where "
                  ".*a.csv has wall-clock times: .*give zone=")]
        for path, error, words in cases:
            with self.subTest(path=path):
                with self.assertRaisesRegex(error, words):
                    korvela.frame.read(path)
                with self.assertRaisesRegex(error, words):
                    korvela.dask.read(path).compute(scheduler="sync")

    def test_a_url_fsspec_opens_reads_as_the_file(self):
        import fsspec

        text = "time,sc_us_cm,cc_us_cm,ph\n" + "".join(
            f"2026-01-01 00:{m:02d},6.4455,0.5584,9.45\n" for m in range(60))
        path = self.file("a.csv", text)
        with fsspec.open("memory://plant/a.csv", "w") as file:
            file.write(text)
        self.addCleanup(fsspec.filesystem("memory").rm, "/plant", recursive=True)
        local = korvela.frame.read(path)
        pd.testing.assert_frame_equal(korvela.frame.read("memory://plant/*.csv"), local)
        pd.testing.assert_frame_equal(
            korvela.dask.read("memory://plant/a.csv", blocksize=500).compute(scheduler="sync")
            .drop(columns="states"), local)

    def test_a_check_counts_its_progress_in_rows(self):
        frame = pd.DataFrame({"sc_us_cm": [6.4455] * 40_000, "cc_us_cm": 0.5584, "ph": 9.45})
        seen = []
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", korvela.KorvelaWarning)
            frame.korvela.check(progress=lambda done, total: seen.append((done, total)))
        self.assertEqual(seen[-1], (40_000, 40_000))
        self.assertEqual(seen, sorted(seen))
        self.assertGreater(len(seen), 1)


if __name__ == "__main__":
    unittest.main()
