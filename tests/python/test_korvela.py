"""The korvela Python package: numpy broadcasting and refusals, the same
figures as korvela-calc to the last digit it prints, pandas frames as the
command's files, and a Dask cluster.

Run with Debian's /usr/bin/python3, PYTHONPATH naming build/python and
KORVELA_CALC the korvela-calc to compare with.
"""

import csv
import doctest
import importlib.metadata
import io
import json
import math
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import numpy as np
import pandas as pd

import korvela
import korvela.frame

CALC = os.environ.get("KORVELA_CALC", "build/cli/korvela-calc")


def calc(*args, stdin=None):
    """korvela-calc's standard output for the arguments."""
    done = subprocess.run([CALC, *args], input=stdin, capture_output=True, text=True,
                          check=False)
    return done.stdout


def words(codes, field):
    """The words of an array result's categorical codes, "" for -1."""
    return np.array(dict(ph_check=korvela.VERDICTS, finding=korvela.FINDINGS,
                         instrument=korvela.FINDINGS)[field]
                    + ("",))[codes]


def shown(value, column):
    """A figure as korvela-calc writes it in a file: pH with 4 decimals, the
    rest with 6 significant digits, nothing for no value."""
    if math.isnan(value):
        return ""
    if column.startswith("ph"):
        return f"{value:.4f}"
    return f"{value:.6g}"


class Broadcasting(unittest.TestCase):
    def test_scalars_give_numbers_and_arrays_their_shape(self):
        r = korvela.sample(1000, 50, 200)
        self.assertIsInstance(r.ph, float)
        self.assertEqual(r.error, "")
        self.assertAlmostEqual(r.ph, 9.3277, places=4)
        grid = korvela.sample(np.array([[1000.0], [2000.0]]), co2=[0, 200, 1000],
                              temperature=np.float32(25))
        self.assertEqual(grid.ph.shape, (2, 3))
        self.assertEqual(grid.error.shape, (2, 3))
        self.assertEqual(grid.ph.dtype, np.float64)
        self.assertAlmostEqual(grid.ph[0, 0], 9.3843, places=4)
        self.assertEqual(korvela.sample([], co2=[]).ph.shape, (0,))
        self.assertEqual(list(grid._asdict()),
                         ["ph", "ph25", "ph_neutral", "sc", "cc", "dcc", "sc_t", "cc_t", "dcc_t",
                          "extrapolated_above", "error"])

    def test_views_are_read_through_their_strides(self):
        amounts = np.arange(1, 13, dtype=np.float64).reshape(3, 4) * 100
        for nh3, co2 in ((amounts.T[::2], 5.0), (amounts[:, :1], amounts[0]),
                         (amounts[::-1, 1:3], np.array([[0.0], [50.0], [500.0]]))):
            shape = np.broadcast_shapes(nh3.shape, np.shape(co2))
            want = korvela.sample(np.ascontiguousarray(np.broadcast_to(nh3, shape)),
                                  co2=np.ascontiguousarray(np.broadcast_to(co2, shape)))
            got = korvela.sample(nh3, co2=co2)
            np.testing.assert_array_equal(got.ph, want.ph)
            self.assertEqual(got.ph.shape, shape)

    def test_integers_and_lists_are_numbers(self):
        self.assertEqual(korvela.sample([1000]).ph.tolist(),
                         korvela.sample(np.array([1000.0])).ph.tolist())

    def test_wrong_arguments_raise_before_any_work(self):
        cases = [
            (TypeError, lambda: korvela.sample(["1000"])),
            (TypeError, lambda: korvela.sample(np.array([1000, None], dtype=object))),
            (TypeError, lambda: korvela.sample(None)),
            (TypeError, lambda: korvela.sample([True])),
            (TypeError, lambda: korvela.from_conductivity(6, "0.5")),
            (TypeError, lambda: korvela.dose(co2=200)),
            (TypeError, lambda: korvela.dose(9.4, ph25=9.4)),
            (ValueError, lambda: korvela.sample([1, 2, 3], co2=[1, 2])),
        ]
        for error, call in cases:
            with self.assertRaises(error):
                call()

    def test_a_refused_element_stops_nothing_else(self):
        nh3 = [1000, np.nan, np.inf, -1, 3e8, 1000]
        r = korvela.sample(nh3, cl=[0, 0, 0, 0, 0, 2e9])
        self.assertEqual(r.error.tolist(), [
            "", "NH3 is not a number", "NH3 inf ppb is outside 0 to 2.5E8 ppb",
            "NH3 -1 ppb is outside 0 to 2.5E8 ppb", "NH3 3e+08 ppb is outside 0 to 2.5E8 ppb",
            "Cl 2e+09 ppb is outside 0 to 1E9 ppb"])
        self.assertFalse(np.isnan(r.ph[0]))
        self.assertTrue(np.isnan(r.ph[1:]).all())
        self.assertTrue(np.isnan(r.dcc[1:]).all())
        back = korvela.from_conductivity([6.4455, 0.01, 6], [0.5584, 0.5, 0.5],
                                         dcc=[0.1377, np.nan, 0.6], n2h4=50)
        self.assertEqual(back.error[0], "")
        self.assertIn("not ammonia-conditioned water", back.error[1])
        self.assertIn("is above the CC", back.error[2])
        self.assertTrue(np.isnan(back.nh3[1:]).all())


class Water(unittest.TestCase):
    """Water from 0 to 350 °C against Debian's python3-iapws, the IAPWS
    formulations' own implementation (IAPWS-95 density where the program
    takes IF97's, R11-07 ionisation): neutral water's pH is pKw / 2."""

    def test_neutral_water_as_iapws_gives_it(self):
        with warnings.catch_warnings():
            # Its SciPy calls are deprecated, which says nothing of water.
            warnings.simplefilter("ignore", DeprecationWarning)
            from iapws import IAPWS95
            from iapws._iapws import _Kw
            from iapws.iapws97 import _PSat_T
            self.check_neutral_water(IAPWS95, _Kw, _PSat_T)

    def check_neutral_water(self, IAPWS95, _Kw, _PSat_T):
        temperatures = [0.01, 5, 25, 50, 75, 95, 100, 150, 200, 250, 300, 325, 350]
        r = korvela.sample(100, temperature=temperatures)
        for t, neutral in zip(temperatures, r.ph_neutral):
            kelvin = t + 273.15
            p = max(0.1, _PSat_T(kelvin))
            rho = IAPWS95(T=kelvin, P=p).rho if p == 0.1 else IAPWS95(T=kelvin, x=0).rho
            self.assertAlmostEqual(2 * neutral, _Kw(rho, kelvin), delta=2e-4, msg=t)
        # Above 100 °C no analyser cell measures: no conductivity there.
        self.assertTrue(math.isnan(r.sc_t[-1]) and not math.isnan(r.sc[-1]))
        self.assertTrue(math.isnan(r.extrapolated_above[0]))
        self.assertEqual(r.extrapolated_above[-1], 300)


class Figures(unittest.TestCase):
    def test_the_contamination_table(self):
        r = korvela.sample(1000, 50, 200, na=20, cl=30, so4=10)
        self.assertEqual([round(v, 4) for v in (r.ph, r.sc, r.cc, r.dcc)],
                         [9.3255, 6.5614, 0.7884, 0.4536])
        d = korvela.dose(ph25=[9.4, 9.4], co2=200, temperature=[25, 60])
        self.assertEqual(np.round(d.nh3).tolist(), [1267, 1267])
        self.assertAlmostEqual(d.ph[1], 8.4371, places=4)
        self.assertAlmostEqual(korvela.dose(9.4, co2=200, cl=10).nh3, 1279.04, places=2)
        back = korvela.from_conductivity(6.4500, 0.55706, 0.13738, n2h4=50)
        self.assertEqual([round(back.nh3), round(back.co2, 1), round(back.cl, 2),
                          round(back.ph, 4), round(back.ph_shortcut, 4)],
                         [1000, 200.0, 10.0, 9.3244, 9.3607])
        self.assertTrue(math.isnan(korvela.from_conductivity(1, 4).ph_shortcut))

    def test_docstring_examples(self):
        for module in (korvela, korvela.frame):
            result = doctest.testmod(module, extraglobs={"korvela": korvela, "pd": pd},
                                     verbose=False)
            self.assertEqual(result.failed, 0, module.__name__)
            self.assertGreater(result.attempted, 0, module.__name__)

    def test_version_is_the_commands(self):
        self.assertEqual(calc("--version").strip(), "korvela-calc " + korvela.__version__)
        self.assertEqual(importlib.metadata.version("korvela"), korvela.__version__)


class SameAsTheCommand(unittest.TestCase):
    """Thousands of random samples through the module and through
    korvela-calc: every cell the command writes, the module's figure written
    the same way, and the same reasons."""

    rng = np.random.default_rng(20261215)

    def compare(self, subcommand, inputs, result, columns, *options):
        header = list(inputs)
        # A NaN is written as an empty cell: nothing measured.
        text = ",".join(header) + "\n" + "".join(
            ",".join("" if math.isnan(v) else repr(float(v)) for v in row) + "\n"
            for row in zip(*inputs.values()))
        rows = list(csv.DictReader(io.StringIO(calc(subcommand, "--csv", "-", *options,
                                                    stdin=text))))
        self.assertEqual(len(rows), len(result.error))
        refused = 0
        for i, row in enumerate(rows):
            self.assertEqual(row["error"], result.error[i], row)
            refused += row["error"] != ""
            for column, field in columns:
                value = getattr(result, field)[i]
                if field in ("ph_check", "finding", "instrument"):
                    value = str(words(value, field))
                self.assertEqual(row[column], value if isinstance(value, str) else
                                 shown(value, column), f"{column} of {row}")
        return refused

    def amounts(self, n, biggest=1e6):
        # Log-spread, some zero, a few beyond the limits.
        values = 10 ** self.rng.uniform(-1, np.log10(biggest), n)
        values[self.rng.random(n) < 0.2] = 0
        values[self.rng.random(n) < 0.01] *= -1
        return values

    def test_sample(self):
        n = 4000
        inputs = {"nh3_ppb": self.amounts(n, 3e8), "n2h4_ppb": self.amounts(n),
                  "co2_ppb": self.amounts(n), "na_ppb": self.amounts(n, 1e4),
                  "cl_ppb": self.amounts(n, 1e4), "so4_ppb": self.amounts(n, 1e4),
                  "temperature_c": self.rng.uniform(-1, 101, n)}
        r = korvela.sample(*inputs.values())
        refused = self.compare("sample", inputs, r, [("ph", "ph"), ("sc_us_cm", "sc"),
                                                     ("cc_us_cm", "cc"), ("dcc_us_cm", "dcc"),
                                                     ("sc_t_us_cm", "sc_t"),
                                                     ("cc_t_us_cm", "cc_t"),
                                                     ("dcc_t_us_cm", "dcc_t")])
        self.assertGreater(refused, 50)
        self.assertLess(refused, n / 2)

    def test_dose(self):
        n = 2000
        inputs = {"ph25": self.rng.uniform(6, 11.5, n), "n2h4_ppb": self.amounts(n, 1e3),
                  "co2_ppb": self.amounts(n, 1e4), "na_ppb": self.amounts(n, 1e3),
                  "cl_ppb": self.amounts(n, 1e3), "so4_ppb": self.amounts(n, 1e3),
                  "temperature_c": self.rng.uniform(0, 100, n)}
        r = korvela.dose(None, *list(inputs.values())[1:], ph25=inputs["ph25"])
        self.compare("dose", inputs, r, [("nh3_ppb", "nh3"), ("sc_us_cm", "sc"),
                                         ("cc_us_cm", "cc"), ("dcc_us_cm", "dcc"),
                                         ("ph", "ph")])

    def test_from_conductivity(self):
        n = 2000
        truth = korvela.sample(self.amounts(n, 1e5), 50, self.amounts(n, 3e3),
                               na=self.amounts(n, 30), cl=self.amounts(n, 100))
        inputs = {"sc_us_cm": truth.sc * self.rng.uniform(0.9, 1.1, n),
                  "cc_us_cm": truth.cc, "dcc_us_cm": truth.dcc * self.rng.uniform(0.9, 1.2, n),
                  "n2h4_ppb": np.full(n, 50.0), "na_ppb": self.rng.uniform(0, 5, n)}
        keep = ~np.isnan(inputs["sc_us_cm"])
        inputs = {k: v[keep] for k, v in inputs.items()}
        r = korvela.from_conductivity(*inputs.values())
        refused = self.compare("from-conductivity", inputs, r,
                               [("nh3_ppb", "nh3"), ("co2_ppb", "co2"), ("cl_ppb", "cl"),
                                ("ph", "ph"), ("ph_shortcut", "ph_shortcut")])
        self.assertGreater(refused, 10)


    def test_compensate(self):
        n = 2000
        inputs = {"reading_us_cm": 10 ** self.rng.uniform(-2, 3, n),
                  "temperature_c": self.rng.uniform(-1, 101, n)}
        r = korvela.compensate(*inputs.values(), alpha=1.9)
        refused = self.compare("compensate", inputs, r,
                               [("nacl_us_cm", "nacl"), ("hcl_us_cm", "hcl"),
                                ("nh3_us_cm", "nh3"), ("linear_us_cm", "linear")],
                               "--alpha", "1.9")
        self.assertGreater(refused, 10)  # below pure water, or out of 0 to 100 °C
        for alpha in (-5, -100, 1e308):
            with self.assertRaisesRegex(ValueError, r"alpha: .* is outside 0 to 10 %/°C"):
                korvela.compensate(3, 45, alpha=alpha)
            with self.assertRaisesRegex(ValueError, r"alpha: .* is outside 0 to 10 %/°C"):
                korvela.frame.compensate(pd.DataFrame({"reading_us_cm": [3.0],
                                                       "temperature_c": [45.0]}), alpha=alpha)

    def test_check_of_warm_readings(self):
        n = 1000
        t = self.rng.uniform(15, 60, n)
        # Ammonia-conditioned water, as the reverse takes it.
        truth = korvela.sample(10 ** self.rng.uniform(2, 4, n), 50, self.amounts(n, 3e3),
                               cl=self.amounts(n, 100), temperature=t)
        shown = {name: korvela.compensate(raw, t).nacl
                 for name, raw in (("sc", truth.sc_t), ("cc", truth.cc_t), ("dcc", truth.dcc_t))}
        t[self.rng.random(n) < 0.05] = np.nan  # no temperature: the row is missing
        inputs = {"sc_us_cm": shown["sc"], "cc_us_cm": shown["cc"], "dcc_us_cm": shown["dcc"],
                  "n2h4_ppb": np.full(n, 50.0), "ph": truth.ph25, "temperature_c": t}
        keep = ~np.isnan(inputs["sc_us_cm"])
        inputs = {k: v[keep] for k, v in inputs.items()}
        r = korvela.check(*list(inputs.values())[:4], ph=inputs["ph"],
                          temperature=inputs["temperature_c"], compensation="nacl")
        self.compare("check", inputs, r, [("nh3_ppb", "nh3"), ("co2_ppb", "co2"),
                                          ("cl_ppb", "cl"), ("ph_calc", "ph_calc")],
                     "--compensation", "nacl")
        computed = r.error == ""
        self.assertLess(np.nanmax(np.abs(r.ph_deviation[computed])), 0.002)
        # Each analyser its own compensation, in the typed forms, is the
        # command's text of them.
        mixed = korvela.check(*list(inputs.values())[:4], ph=inputs["ph"],
                              temperature=inputs["temperature_c"],
                              compensation={"sc": "nacl", "cc": ("linear", 2.5), "dcc": "hcl"})
        self.compare("check", inputs, mixed, [("ph_calc", "ph_calc")],
                     "--compensation", "sc=nacl,cc=linear:2.5,dcc=hcl")
        with self.assertRaisesRegex(TypeError, r'\("linear", A\) with A'):
            korvela.check(6.4, 0.55, temperature=40, compensation=("linear", "2.5"))

    def test_check(self):
        n = 2000
        truth = korvela.sample(self.amounts(n, 1e5), 50, self.amounts(n, 3e3),
                               cl=self.amounts(n, 100))
        measured = truth.ph25 + self.rng.normal(0, 0.1, n)
        measured[self.rng.random(n) < 0.1] = np.nan  # no pH meter on that panel
        measured[self.rng.random(n) < 0.01] += 8  # beyond 14: refused
        inputs = {"sc_us_cm": truth.sc, "cc_us_cm": truth.cc,
                  "dcc_us_cm": truth.dcc * self.rng.uniform(0.95, 1.1, n),
                  "n2h4_ppb": np.full(n, 50.0), "ph": measured}
        keep = ~np.isnan(inputs["sc_us_cm"])
        inputs = {k: v[keep] for k, v in inputs.items()}
        r = korvela.check(*list(inputs.values())[:4], ph=inputs["ph"], tolerance=0.15)
        refused = self.compare("check", inputs, r,
                               [("nh3_ppb", "nh3"), ("co2_ppb", "co2"), ("cl_ppb", "cl"),
                                ("ph_calc", "ph_calc"), ("ph_shortcut", "ph_shortcut"),
                                ("ph_deviation", "ph_deviation"), ("ph_check", "ph_check"),
                                ("finding", "finding"), ("action_level", "action_level")],
                               "--tolerance", "0.15")
        self.assertGreater(refused, 5)
        self.assertLessEqual(set(words(r.ph_check, "ph_check")), set(korvela.VERDICTS) | {""})
        self.assertGreater(len(set(r.finding)), 3)
        with self.assertRaises(ValueError):
            korvela.check(6.4, 0.5, tolerance=-1)


class AminePlants(unittest.TestCase):
    """The amines and organic acids, and the agent, as the command has them:
    element by element and frame by frame."""

    rng = np.random.default_rng(20261218)

    def test_the_agent_read_back_equals_the_command(self):
        n = 300
        amine = 10 ** self.rng.uniform(2.5, 4, n)
        sample = korvela.sample(0.2 * amine, co2=10 ** self.rng.uniform(0, 2, n),
                                ethanolamine=amine, acetate=self.rng.uniform(0, 20, n),
                                temperature=self.rng.uniform(10, 90, n))
        inputs = {"sc_us_cm": sample.sc, "cc_us_cm": sample.cc, "dcc_us_cm": sample.dcc,
                  "acetate_ppb": self.rng.uniform(0, 20, n)}
        for agent in ("ethanolamine", "ethanolamine=5,nh3=1"):
            r = korvela.from_conductivity(inputs["sc_us_cm"], inputs["cc_us_cm"],
                                          dcc=inputs["dcc_us_cm"], acetate=inputs["acetate_ppb"],
                                          agent=agent)
            text = ",".join(inputs) + "\n" + "".join(
                ",".join(repr(float(v)) for v in row) + "\n" for row in zip(*inputs.values()))
            rows = list(csv.DictReader(io.StringIO(
                calc("from-conductivity", "--csv", "-", "--agent", agent, stdin=text))))
            for i, row in enumerate(rows):
                self.assertEqual(row["error"], r.error[i], row)
                for column, field in (("ethanolamine_ppb", "ethanolamine"), ("co2_ppb", "co2"),
                                      ("ph", "ph")):
                    self.assertEqual(row[column], shown(getattr(r, field)[i], column))
                self.assertEqual("nh3_ppb" in row, "nh3" in agent)
                if "nh3" in agent:
                    self.assertEqual(row["nh3_ppb"], shown(r.nh3[i], "nh3_ppb"))
            # What the agent does not hold is none of it; the shortcut, an
            # ammonia formula, has no figure.
            self.assertTrue((r.morpholine == 0).all() and np.isnan(r.ph_shortcut).all())
            frame = pd.DataFrame(inputs).korvela.from_conductivity(agent=agent)
            theirs = pd.read_csv(io.StringIO(
                calc("from-conductivity", "--csv", "-", "--agent", agent, stdin=text)))
            self.assertEqual(list(frame.columns), list(theirs.columns))

    def test_a_dose_of_the_agent_reaches_the_target(self):
        r = korvela.dose(ph25=9.3, co2=20, acetate=5, agent="morpholine=2,nh3=1")
        self.assertAlmostEqual(r.morpholine, 2 * r.nh3, delta=1e-9 * r.morpholine)
        back = korvela.sample(r.nh3, co2=20, acetate=5, morpholine=r.morpholine)
        self.assertAlmostEqual(back.ph25, 9.3, places=9)
        self.assertEqual((r.ethanolamine, r.dimethylamine), (0, 0))

    def test_an_agent_given_twice_or_unknown_is_refused(self):
        for call, says in (
                (lambda: korvela.dose(9.4, agent="ethylamine"), "agent 'ethylamine' is not known"),
                (lambda: korvela.dose(9.4, ethanolamine=5, agent="ethanolamine"),
                 "ethanolamine= is part of the agent ethanolamine"),
                (lambda: korvela.check(5, 0.2, morpholine=5, agent="morpholine=1,nh3=1"),
                 "morpholine= is part of the agent"),
                (lambda: korvela.frame.dose(pd.DataFrame({"ph": [9.4], "ethanolamine_ppb": [5]}),
                                            agent="ethanolamine"),
                 "ethanolamine_ppb is an input column")):
            with self.assertRaises(ValueError) as raised:
                call()
            self.assertIn(says, str(raised.exception))
        with self.assertRaises(TypeError):
            korvela.dose(9.4, agent=1)


class Frames(unittest.TestCase):
    PLANT = ("Probe,nh3_ppb,n2h4_ppb,co2_ppb,cl_ppb,temperature_c\n"
             "Economiser,1000,50,200,,25\n"
             "Drum,1000,50,200,10,60\n"
             "Condensate,1O00,0,0,0,25\n"
             "Blowdown,No Data,0,0,0,25\n"
             "Feedwater,2500.5,20,,3,\n")

    def test_sample_equals_the_command_column_for_column(self):
        ours = korvela.frame.sample(pd.read_csv(io.StringIO(self.PLANT)))
        theirs = pd.read_csv(io.StringIO(calc("sample", "--csv", "-", stdin=self.PLANT)))
        self.assertEqual(list(ours.columns), list(theirs.columns))
        self.assertEqual(ours["error"].tolist(), theirs["error"].fillna("").tolist())
        for column in ("ph", "sc_us_cm", "cc_us_cm", "dcc_us_cm"):
            self.assertEqual([shown(v, column) for v in ours[column]],
                             [shown(v, column) for v in theirs[column]], column)

    def test_historian_tags_and_what_is_missing(self):
        frame = pd.DataFrame({"time": ["08:00", "09:00", "10:00"],
                              "10LAB01CQ001": [6.4455, "Bad Input", 6.4455],
                              "10LAB01CQ002": [0.5584, 0.5584, None],
                              "dcc_us_cm": [0.1377, None, 0.1377], "n2h4_ppb": 50})
        out = korvela.frame.from_conductivity(
            frame, columns={"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002"})
        self.assertEqual(out["error"].tolist(),
                         ["", "missing: sc_us_cm (Bad Input)", "missing: cc_us_cm"])
        self.assertAlmostEqual(out["cl_ppb"][0], 10.030, places=3)
        self.assertEqual(list(out.columns)[:5], list(frame.columns))
        with self.assertRaisesRegex(KeyError, "from-conductivity needs a column cc_us_cm"):
            korvela.frame.from_conductivity(frame[["10LAB01CQ001"]],
                                            columns={"sc_us_cm": "10LAB01CQ001"})
        with self.assertRaisesRegex(KeyError, "dose needs a column ph"):
            korvela.frame.dose(frame)

    def test_check_on_a_historian_export_equals_the_command(self):
        export = ("Zeit;10LAB01CQ001;10LAB01CQ002;10LAB01CQ003;10LAB01CQ005\n"
                  "15.12.2026 08:00:00;6,4455;0,5584;0,1377;9,45\n"
                  "15.12.2026 08:01:00;Bad Input;0,5584;0,1377;9,45\n"
                  "15.12.2026 08:02:00;6,4455;0,5584;#NV;I/O Timeout\n"
                  "15.12.2026 08:03:00;6,4455;0,5584;0,1377;15\n"
                  "15.12.2026 08:04:00;6,4455;0,5584;0,1377;9,2\n")
        tags = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002",
                "dcc_us_cm": "10LAB01CQ003", "ph": "10LAB01CQ005"}
        frame = pd.read_csv(io.StringIO(export), sep=";", decimal=",")
        ours = korvela.frame.check(frame, tags)
        mapped = [f"--column={name}={tag}" for name, tag in tags.items()]
        theirs = pd.read_csv(io.StringIO(calc("check", "--csv", "-", *mapped, stdin=export)),
                             sep=";", decimal=",", keep_default_na=False)
        self.assertEqual(list(ours.columns), list(theirs.columns))
        self.assertEqual(ours["error"].tolist(), theirs["error"].tolist())
        said = ours["ph_check"].astype(object).where(ours["ph_check"].notna(), "").tolist()
        self.assertEqual(said, ["high", "", "", "", "low"])
        self.assertEqual(said, theirs["ph_check"].tolist())
        for column in ("nh3_ppb", "co2_ppb", "cl_ppb", "ph_calc", "ph_shortcut", "ph_deviation"):
            self.assertEqual([shown(v, column) for v in ours[column]],
                             [shown(float(v.replace(",", ".")) if v != "" else math.nan, column)
                              for v in theirs[column]], column)
        # The command's summary for pipelines is the frame's, figure for figure.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "summary.json")
            calc("check", "--csv", "-", *mapped, "--summary-json", path, stdin=export)
            with open(path, encoding="utf-8") as file:
                json_summary = json.load(file)
        for name, value in korvela.frame.summary(ours).items():
            self.assertEqual(json_summary[name], value, name)
        self.assertEqual(json_summary["agent"], "nh3")
        self.assertIn("strong_or_organic_acids", [f["finding"] for f in json_summary["findings"]])

    def test_a_computed_column_beside_an_input_of_its_name(self):
        out = korvela.frame.dose(pd.DataFrame({"ph": [9.4], "nh3_ppb": [5], "co2_ppb": [200]}))
        self.assertEqual(list(out.columns), ["ph", "nh3_ppb", "co2_ppb", "nh3_ppb.1", "sc_us_cm",
                                             "cc_us_cm", "dcc_us_cm", "sc_t_us_cm", "cc_t_us_cm",
                                             "dcc_t_us_cm", "ph25", "ph_neutral",
                                             "extrapolated_above_c", "error"])
        self.assertEqual(out["nh3_ppb"][0], 5)
        self.assertEqual(round(out["nh3_ppb.1"][0]), 1267)


class OneReading(unittest.TestCase):
    """Text cells are read by korvela-calc's own code, so a frame and the
    command give the same cell for the same file."""

    # Three decimals everywhere in the SC column, which one "Bad Input" keeps
    # as text: only the file's decimal sign tells 6,445 from six thousand.
    EXPORT = ("Zeit;SC;CC;DCC;pH\n"
              "25.10.2026 06:00;6,445;0,558;0,138;9,450\n"
              "25.10.2026 06:01;Bad Input;0,558;0,138;9,450\n"
              "25.10.2026 06:02;6,449;0,558;;9,300\n"
              "25.10.2026 06:03;1.000;0,558;0,138;9,300\n")
    TAGS = {"sc_us_cm": "SC", "cc_us_cm": "CC", "dcc_us_cm": "DCC", "ph": "pH"}

    def test_a_german_export_as_the_command_reads_it(self):
        frame = pd.read_csv(io.StringIO(self.EXPORT), sep=";", decimal=",")
        self.assertEqual(frame["SC"].dtype, object)
        ours = korvela.frame.check(frame, self.TAGS, decimal=",")
        mapped = [f"--column={name}={tag}" for name, tag in self.TAGS.items()]
        theirs = pd.read_csv(io.StringIO(calc("check", "--csv", "-", *mapped,
                                              stdin=self.EXPORT)),
                             sep=";", dtype=str, keep_default_na=False)
        self.assertEqual(ours["error"].tolist(), theirs["error"].tolist())
        self.assertEqual(ours["error"].tolist()[1:],
                         ["missing: sc_us_cm (Bad Input)", "",
                          "SC (sc_us_cm): ambiguous: a thousands separator or a decimal sign?"])
        for column in ("nh3_ppb", "co2_ppb", "cl_ppb", "ph_calc", "ph_deviation", "ph_check"):
            want = theirs[column].tolist()
            got = [v if isinstance(v, str) else shown(v, column).replace(".", ",")
                   for v in ours[column]]
            self.assertEqual(got, want, column)
        # Missing is not zero: the row without a DCC has no chloride.
        self.assertTrue(math.isnan(ours["cl_ppb"][2]))
        self.assertEqual(theirs["cl_ppb"][2], "")

    def test_the_cells_decide_or_the_reason_names_decimal(self):
        # Read the usual way, a column with a state word stays text, and its
        # "6,445" decides nothing: asked once, never refused row by row.
        undecided = pd.DataFrame({"sc_us_cm": ["6,445", "Bad Input"], "cc_us_cm": [0.558, 0.558]})
        with self.assertRaisesRegex(ValueError, r'"6,445" \(sc_us_cm, row 0\) reads with a '
                                                r'decimal comma or a decimal point.*decimal=","'):
            korvela.frame.from_conductivity(undecided)
        out = korvela.frame.from_conductivity(undecided, decimal=",")
        self.assertAlmostEqual(out["nh3_ppb"][0], 1013.6, delta=0.1)
        decided = pd.DataFrame({"sc_us_cm": ["6,445", "6,4455"], "cc_us_cm": [0.558, 0.558]})
        out = korvela.frame.from_conductivity(decided)
        self.assertEqual(out["error"].tolist(), ["", ""])
        self.assertAlmostEqual(out["nh3_ppb"][0], 1013.6, delta=0.1)
        both = pd.DataFrame({"sc_us_cm": ["6,4455", "6.4"], "cc_us_cm": [0.558, 0.558]})
        with self.assertRaisesRegex(ValueError, r'"6,4455" \(sc_us_cm, row 0\) and "6.4"'):
            korvela.frame.from_conductivity(both)
        self.assertEqual(korvela.frame.from_conductivity(both, decimal=".")["error"][0],
                         'sc_us_cm: "6,4455" carries a decimal comma where the file\'s numbers '
                         'carry a decimal point')

    def test_a_mapping_the_frame_cannot_fit_is_refused_as_the_command_refuses_it(self):
        frame = pd.read_csv(io.StringIO(self.EXPORT), sep=";", decimal=",")
        for columns, pattern in (({"sc_us_cm": "SC", "cc_us_cm": "CC", "n2h4_ppb": "N2H4"},
                                  "no column N2H4 to read n2h4_ppb from"),
                                 ({"sc_us_cm": "SC", "cc_us_cm": "CC", "nh3_ppb": "pH"},
                                  "check reads no column nh3_ppb")):
            with self.assertRaisesRegex(KeyError, pattern):
                korvela.frame.check(frame, columns, decimal=",")
            mapped = [f"--column={name}={tag}" for name, tag in columns.items()]
            done = subprocess.run([CALC, "check", "--csv", "-", *mapped], input=self.EXPORT,
                                  capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 2)
            self.assertIn(pattern, done.stderr)


class PandasConventions(unittest.TestCase):
    """Series in, Series out, aligned by label as numpy ufuncs align them;
    pandas' nullable dtypes; the accessor; the verdicts as a Categorical."""

    def test_series_are_aligned_by_label_and_keep_their_index(self):
        nh3 = pd.Series([500.0, 1000.0, 2000.0], index=["a", "b", "c"])
        co2 = pd.Series([300.0, 200.0, 100.0], index=["c", "b", "a"])
        by_label = korvela.sample(np.array([500.0, 1000.0, 2000.0]), co2=[100.0, 200.0, 300.0]).ph
        cases = [
            # (arguments, index of the result, pH expected in its order)
            (dict(nh3=nh3, co2=co2), ["a", "b", "c"], by_label),
            (dict(nh3=nh3, co2=200), ["a", "b", "c"],
             korvela.sample([500, 1000, 2000], co2=200).ph),
            (dict(nh3=nh3.iloc[::-1], co2=np.array([1.0, 2.0, 3.0])), ["c", "b", "a"],
             korvela.sample([2000, 1000, 500], co2=[1, 2, 3]).ph),
            (dict(nh3=nh3, co2=co2.iloc[:2]), ["a", "b", "c"],
             [math.nan, by_label[1], by_label[2]]),
        ]
        for arguments, index, ph in cases:
            r = korvela.sample(**arguments)
            self.assertIsInstance(r.ph, pd.Series)
            self.assertEqual(r.ph.index.tolist(), index, arguments)
            self.assertEqual(r.ph.name, "ph")
            np.testing.assert_allclose(r.ph.to_numpy(), ph, rtol=1e-12)
            self.assertEqual(r.error.index.tolist(), index)
        # The label only one Series has is refused for the one it lacks.
        self.assertNotEqual(korvela.sample(nh3=nh3, co2=co2.iloc[:2]).error["a"], "")
        # Repeated labels (the hour a clock repeats) align as s1 + s2 aligns them.
        once = pd.Series([1000.0, 2000.0], index=["02:30", "03:00"])
        twice = pd.Series([100.0, 200.0, 300.0], index=["02:30", "02:30", "03:00"])
        r = korvela.sample(nh3=once, co2=twice)
        self.assertEqual(r.ph.index.tolist(), (once + twice).index.tolist())
        np.testing.assert_allclose(r.ph.to_numpy(),
                                   korvela.sample([1000, 1000, 2000], co2=[100, 200, 300]).ph,
                                   rtol=1e-12)

    def test_a_frames_columns_give_columns_on_its_index(self):
        frame = pd.DataFrame({"sc": [6.4455, 6.4], "cc": [0.5584, 0.5], "ph": [9.45, 9.3]},
                             index=pd.date_range("2026-12-15 08:00", periods=2, freq="min"))
        r = korvela.check(frame.sc, frame.cc, ph=frame.ph)
        self.assertTrue(r.ph_calc.index.equals(frame.index))
        frame["ph_calc"] = r.ph_calc
        self.assertFalse(frame.ph_calc.isna().any())
        self.assertEqual(r.ph_check.dtype, "category")
        self.assertEqual(r.ph_check.cat.categories.tolist(), ["ok", "high", "low", "fault"])
        self.assertEqual(r.finding.cat.categories.tolist(), list(korvela.FINDINGS))

    def test_keep_input_false_gives_the_computed_columns_alone(self):
        frame = pd.DataFrame({"sc_us_cm": ["6,4455", "Bad Input"], "cc_us_cm": ["0,5584", "0,5"],
                              "ph": ["9,45", "9,3"]},
                             index=pd.date_range("2026-12-15 08:00", periods=2, freq="min"))
        whole = korvela.frame.check(frame)
        alone = frame.korvela.check(keep_input=False)
        self.assertTrue(alone.index.equals(frame.index))
        self.assertEqual(list(alone.columns), list(whole.columns[len(frame.columns):]))
        pd.testing.assert_frame_equal(alone, whole[alone.columns])
        self.assertEqual(korvela.frame.summary(alone), korvela.frame.summary(whole))

    def test_nullable_dtypes_are_numbers_and_na_is_missing(self):
        nh3 = pd.Series([1000, pd.NA, 2000], dtype="Int64")
        r = korvela.sample(nh3, co2=pd.Series([200.0, 200.0, pd.NA], dtype="Float64"))
        self.assertAlmostEqual(r.ph[0], korvela.sample(1000, co2=200).ph)
        self.assertTrue(math.isnan(r.ph[1]) and math.isnan(r.ph[2]))
        self.assertNotEqual(r.error[1], "")
        frame = pd.DataFrame({"sc_us_cm": pd.array([6.4455, pd.NA], dtype="Float64"),
                              "cc_us_cm": pd.array([0.5584, 0.5], dtype="Float64"),
                              "n2h4_ppb": pd.array([50, pd.NA], dtype="Int64")})
        out = korvela.frame.from_conductivity(frame)
        self.assertEqual(out["error"].tolist(), ["", "missing: sc_us_cm"])
        self.assertEqual(out["nh3_ppb"][0], korvela.from_conductivity(6.4455, 0.5584, n2h4=50).nh3)
        for call in (lambda: korvela.sample(pd.Series([True, False], dtype="boolean")),
                     lambda: korvela.frame.sample(pd.DataFrame({"nh3_ppb": [True]})),
                     lambda: korvela.frame.sample(
                         pd.DataFrame({"nh3_ppb": pd.array([True, pd.NA], dtype="boolean")}))):
            with self.assertRaisesRegex(TypeError, "not (a Series of )?bool"):
                call()

    def test_an_empty_blend_is_no_agent(self):
        for call in (lambda: korvela.dose(ph=9.4, agent={}),
                     lambda: korvela.check(6.4, 0.5, agent={}),
                     lambda: korvela.frame.check(pd.DataFrame({"sc_us_cm": [6.4],
                                                               "cc_us_cm": [0.5]}), agent={})):
            with self.assertRaisesRegex(ValueError, "agent: a blend names one agent or more"):
                call()

    def test_a_masked_element_is_missing(self):
        # The mask says the value is not to be used: it was computed before.
        sc = np.ma.masked_array([6.4455, 99.0], mask=[False, True])
        r = korvela.check(sc, 0.5584, ph=9.3)
        self.assertAlmostEqual(r.ph_calc[0], korvela.check(6.4455, 0.5584, ph=9.3).ph_calc)
        self.assertTrue(math.isnan(r.ph_calc[1]))
        self.assertEqual(r.error.tolist(), ["", "missing: sc_us_cm"])
        # Masked is as NaN is, whatever the argument.
        masked = korvela.sample(np.ma.masked_array([1000.0, 900.0], mask=[True, False]))
        self.assertEqual(masked.error[0], korvela.sample([np.nan]).error[0])
        self.assertEqual(masked.ph[1], korvela.sample(900.0).ph)

    def test_the_accessor_is_the_frame_functions(self):
        readings = pd.DataFrame({"sc_us_cm": ["6,4455", "Bad Input"], "cc_us_cm": [0.5584, 0.5],
                                 "ph": [9.45, 9.3], "reading_us_cm": [3.0, 4.0],
                                 "temperature_c": [45, 25]}, index=[10, 20])
        amounts = pd.DataFrame({"nh3_ppb": [1000, 2000], "ph25": [9.4, 9.5]})
        for frame, name, options in ((readings, "check", dict(tolerance=0.2)),
                                     (readings, "from_conductivity", dict(decimal=",")),
                                     (readings, "compensate", dict(alpha=1.9)),
                                     (amounts[["nh3_ppb"]], "sample", {}),
                                     (amounts[["ph25"]], "dose", {})):
            pd.testing.assert_frame_equal(getattr(frame.korvela, name)(**options),
                                          getattr(korvela.frame, name)(frame, **options))
        checked = readings.korvela.check()
        self.assertEqual(checked.index.tolist(), [10, 20])
        self.assertEqual(checked.korvela.summary(), korvela.frame.summary(checked))

    def test_wrong_arguments_say_what_is_needed(self):
        frame = pd.DataFrame({"sc_us_cm": [6.4455], "cc_us_cm": [0.5584]})
        cases = [
            (lambda: korvela.frame.check(frame["sc_us_cm"]), "needs a DataFrame, not a Series"),
            (lambda: korvela.frame.sample([1000]), "needs a pandas DataFrame, not list"),
            (lambda: korvela.frame.check(frame, tolerance=[0.1]), "tolerance: one number"),
            (lambda: korvela.check(6.4, 0.5, tolerance=[0.1]), "tolerance: one number"),
            (lambda: korvela.check(6.4, 0.5, tolerance="0.1"), "tolerance: one number"),
            (lambda: korvela.sample(frame), "a DataFrame is not one quantity"),
        ]
        for call, message in cases:
            with self.assertRaisesRegex(TypeError, message):
                call()

    def test_verdicts_are_compact(self):
        r = korvela.check([6.4455, 6.4455, 6.4455], 0.5584, dcc=0.1377, n2h4=50,
                          ph=[9.45, 9.3, np.nan])
        # A byte an element: the words' codes, -1 where nothing is judged.
        self.assertEqual((r.ph_check.dtype, r.finding.dtype), (np.int8, np.int8))
        self.assertEqual(r.ph_check.tolist(), [1, 0, -1])
        self.assertEqual(words(r.ph_check, "ph_check").tolist(), ["high", "ok", ""])
        self.assertEqual(korvela.check(6.4455, 0.5584, ph=9.45).ph_check, "high")
        out = korvela.frame.check(pd.DataFrame({"sc_us_cm": [6.4455] * 3, "cc_us_cm": 0.5584,
                                                "ph": [9.45, 9.3, 8.0]}))
        self.assertEqual(out["ph_check"].dtype, "category")
        self.assertEqual(out["ph_check"].value_counts().to_dict(),
                         {"ok": 1, "high": 1, "low": 1, "fault": 0})


def historian_export(rows):
    """scripts/historian-export's German export of `rows` minutes."""
    script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "historian-export")
    return subprocess.run([script, CALC, str(rows)], capture_output=True, text=True,
                          check=True).stdout


TAGS = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002", "dcc_us_cm": "10LAB01CQ003",
        "n2h4_ppb": "10LAB01CQ010", "ph": "10LAB01CQ005"}
MAPPED = [f"--column={name}={tag}" for name, tag in TAGS.items()]


class OnePathForEveryRow(unittest.TestCase):
    """Awkward rows give the same reason in the numpy functions, the frames
    and the command: each is computed by the same row code."""

    NAN = math.nan
    # sc, cc, dcc, n2h4, ph, temperature_c; the readings compensated as NaCl.
    CASES = [
        ("no temperature, and a pH out of range", (6.9, 0.7, NAN, 0, 15, NAN)),
        ("a pH out of range", (6.9, 0.7, NAN, 0, 15, 25)),
        ("a negative reading", (-1, 0.7, NAN, 0, 9.3, 25)),
        ("CC above SC", (0.5, 6, NAN, 0, 9.3, 25)),
        ("DCC above CC", (6.9, 0.7, 0.9, 0, 9.3, 25)),
        ("a negative hydrazine", (6.9, 0.7, NAN, -5, 9.3, 25)),
        ("nothing at all", (NAN, NAN, NAN, NAN, NAN, NAN)),
        ("a good row", (6.4455, 0.5584, 0.1377, 50, 9.45, 25)),
    ]
    NAMES = ["sc_us_cm", "cc_us_cm", "dcc_us_cm", "n2h4_ppb", "ph", "temperature_c"]

    def errors(self):
        columns = {name: [case[1][k] for case in self.CASES] for k, name in enumerate(self.NAMES)}
        numpy = korvela.check(*(np.array(columns[name]) for name in self.NAMES[:4]),
                              ph=np.array(columns["ph"]), compensation="nacl",
                              temperature=np.array(columns["temperature_c"])).error.tolist()
        frame = korvela.frame.check(pd.DataFrame(columns),
                                    compensation="nacl")["error"].tolist()
        return columns, numpy, frame

    def test_the_same_reason_everywhere(self):
        columns, numpy, frame = self.errors()
        text = ",".join(self.NAMES) + "\n" + "".join(
            ",".join("" if math.isnan(v) else repr(v) for v in row) + "\n"
            for row in zip(*columns.values()))
        command = [row["error"] for row in csv.DictReader(io.StringIO(
            calc("check", "--csv", "-", "--compensation", "nacl", stdin=text)))]
        for (what, _), ours, theirs, its in zip(self.CASES, numpy, frame, command):
            self.assertEqual(ours, its, what)
            self.assertEqual(theirs, its, what)
        self.assertEqual(numpy[0], "missing: temperature_c")
        self.assertEqual(numpy[-2], "missing: sc_us_cm")
        self.assertEqual(numpy[-1], "")

    def test_a_failed_solve_is_an_internal_error_everywhere(self):
        korvela._korvela._set_solve_step_limit(1)
        try:
            _, numpy, frame = self.errors()
        finally:
            korvela._korvela._set_solve_step_limit(0)
        self.assertTrue(numpy[-1].startswith("internal error: ") and
                        numpy[-1].endswith("; please report it"), numpy[-1])
        self.assertEqual(numpy, frame)
        unsolved = sum(e.startswith("internal error: ") for e in frame)
        said = korvela.frame.summary(pd.DataFrame({"error": frame}))
        self.assertEqual((said["unsolved"], said["computed"]), (unsolved, 0))

    def test_numpy_refuses_without_raising(self):
        r = korvela.check([6.9, np.nan], [0.7, 0.7], ph=[15, 9])
        self.assertEqual(r.error.tolist(), ["measured pH 15 is outside 0 to 14",
                                            "missing: sc_us_cm"])
        self.assertEqual(r.ph_check.tolist(), [-1, -1])


class Summary(unittest.TestCase):
    def test_the_summary_is_the_commands(self):
        export = historian_export(20_000)
        # A week of the pH meter reading high, and some cells no reading.
        export = export.replace(";9,3", ";9,6", 300).replace(";0,42", ";Störung", 5)
        done = subprocess.run([CALC, "check", "--csv", "-", *MAPPED], input=export,
                              capture_output=True, text=True, check=False)
        frame = pd.read_csv(io.StringIO(export), sep=";", dtype=str, keep_default_na=False)
        said = korvela.frame.summary(korvela.frame.check(frame, TAGS))
        rows = ("korvela-calc: {rows} rows: {computed} computed, {missing} missing, "
                "{refused} refused")
        self.assertIn(rows.format(**said), done.stderr)
        self.assertIn(f"median {said['median']:+.4f}, 95th percentile "
                      f"{said['percentile_95']:+.4f}; {said['high']} high, {said['low']} low",
                      done.stderr)
        self.assertGreater(said["high"], 0)
        self.assertGreaterEqual(said["missing"], 5)
        # The findings by level and the instruments' as --summary-json lists them.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "summary.json")
            subprocess.run([CALC, "check", "--csv", "-", *MAPPED, "--output", os.devnull,
                            "--summary-json", path], input=export, capture_output=True,
                           text=True, check=False)
            with open(path, encoding="utf-8") as file:
                theirs = json.load(file)
        self.assertTrue(theirs["findings"])
        # Field for field, the run's facts too: a pipeline gates on them.
        self.assertEqual(said, theirs)
        nothing = korvela.frame.summary(korvela.frame.check(frame.iloc[:0], TAGS))
        self.assertEqual((nothing["rows"], nothing["checked"]), (0, 0))
        self.assertTrue(math.isnan(nothing["median"]))


class Judgement(unittest.TestCase):
    """The check's findings in Python are the command's, row for row."""

    def test_findings_levels_and_the_meters_temperature(self):
        water = korvela.sample([1000, 1000, 1000, 1000, 1000], co2=[5, 5, 5, 120, 5],
                               cl=[0.1, 30, 0, 0, 0], na=[0, 0, 20, 0, 0])
        warm = korvela.sample(1000, co2=5, temperature=45)
        ph = [9.35, np.nan, np.nan, np.nan, 0.0]
        r = korvela.check(water.sc, water.cc, dcc=water.dcc, na=[0, 0, 20, np.nan, np.nan], ph=ph)
        self.assertEqual(words(r.finding, "finding").tolist(),
                         ["none", "strong_or_organic_acids", "alkali_ingress", "air_in_leakage", "none"])
        self.assertEqual(r.action_level.tolist(), [0, 3, 3, 2, 0])
        # A dead meter is the instrument's finding, not the water's.
        self.assertEqual(words(r.instrument, "instrument").tolist(),
                         ["none"] * 4 + ["ph_meter_fault"])
        self.assertEqual(words(r.ph_check, "ph_check").tolist(), ["ok", "", "", "", "fault"])
        inputs = {"sc_us_cm": water.sc, "cc_us_cm": water.cc, "dcc_us_cm": water.dcc,
                  "na_ppb": np.array([0, 0, 20, np.nan, np.nan]), "ph": np.array(ph)}
        SameAsTheCommand.compare(self, "check", inputs, r,
                                 [("finding", "finding"), ("action_level", "action_level"),
                                  ("instrument", "instrument"), ("ph_check", "ph_check")])
        # A good meter in a 45 °C sample, read where it was taken.
        there = korvela.check(warm.sc, warm.cc, dcc=warm.dcc, ph=8.8, temperature=45,
                              ph_at="temperature")
        here = korvela.check(warm.sc, warm.cc, dcc=warm.dcc, ph=8.8, temperature=45)
        self.assertEqual((there.ph_check, there.finding), ("ok", "none"))
        self.assertEqual((here.ph_check, here.finding), ("low", "ph_meter_low"))

    def test_an_amine_plants_acids_and_a_dead_meter_as_the_command_judges_them(self):
        # Ethanolamine 2000 ppb, CO2 5 and acetate 20: its acetate not
        # measured, measured, and a dead meter beside the unmeasured acids.
        acetate = np.array([np.nan, 20, np.nan])
        ph = np.array([9.25, 9.25, 0.0])
        r = korvela.check([4.783] * 3, [0.1658] * 3, dcc=[0.1450] * 3, ph=ph, acetate=acetate,
                          agent="ethanolamine")
        self.assertEqual(words(r.finding, "finding").tolist(),
                         ["strong_or_organic_acids", "none", "strong_or_organic_acids"])
        self.assertEqual(words(r.instrument, "instrument").tolist(),
                         ["none", "none", "ph_meter_fault"])
        self.assertEqual(r.action_level.tolist(), [3, 0, 3])
        inputs = {"sc_us_cm": np.array([4.783] * 3), "cc_us_cm": np.array([0.1658] * 3),
                  "dcc_us_cm": np.array([0.1450] * 3), "acetate_ppb": acetate, "ph": ph}
        SameAsTheCommand.compare(self, "check", inputs, r,
                                 [("finding", "finding"), ("action_level", "action_level"),
                                  ("instrument", "instrument"), ("ph_check", "ph_check")],
                                 "--agent", "ethanolamine")

    def test_the_plants_limits_and_a_bad_file(self):
        with tempfile.TemporaryDirectory() as folder:
            limits = os.path.join(folder, "limits.conf")
            with open(limits, "w", encoding="utf-8") as f:
                f.write("cl_ppb 50\n")
            r = korvela.check(6.4455, 0.5584, dcc=0.1377, n2h4=50, limits=limits)
            self.assertEqual((r.finding, r.action_level), ("air_in_leakage", 2))
            frame = pd.DataFrame({"sc_us_cm": [6.4455], "cc_us_cm": [0.5584],
                                  "dcc_us_cm": [0.1377], "n2h4_ppb": [50]})
            out = korvela.frame.check(frame, limits=limits)
            self.assertEqual(out.finding.tolist(), ["air_in_leakage"])
            with open(limits, "w", encoding="utf-8") as f:
                f.write("cl_ppb 5 2\n")
            with self.assertRaisesRegex(ValueError, "line 1, cl_ppb: levels out of order"):
                korvela.check(6.4455, 0.5584, limits=limits)
            with self.assertRaisesRegex(ValueError, "line 1, cl_ppb: levels out of order"):
                korvela.frame.check(frame, limits=limits)

    def test_historian_states_in_frames(self):
        frame = pd.DataFrame({"sc_us_cm": ["6,4455", "6,4455", "[-11059] No Good Data"],
                              "cc_us_cm": ["0,5584", "Over Range", "0,5584"],
                              "na_ppb": ["Bad Input", "1", "1"]})
        out = korvela.frame.check(frame)
        self.assertEqual(out.error.tolist(),
                         ["not measured: na_ppb (Bad Input)",
                          "out of range: cc_us_cm (Over Range)",
                          "missing: sc_us_cm ([-11059] No Good Data)"])
        said = korvela.frame.summary(out)
        self.assertEqual((said["computed"], said["out_of_range"], said["missing"]), (1, 1, 1))

    def test_a_frozen_meter_wherever_the_times_are(self):
        # Minute rows: a moving meter for an hour, then 9.38 for 150 minutes
        # while the SC rises (frozen from the stand's first row); the command
        # reads the same file.
        times = pd.date_range("2026-12-15 00:00", periods=210, freq="min")
        ph = [f"{9.35 + 0.01 * (i % 2):.2f}" if i < 60 else "9.38" for i in range(210)]
        text = "time,sc_us_cm,cc_us_cm,dcc_us_cm,ph\n" + "".join(
            f"{t.isoformat()},{6.4455 * (1 + 5e-4 * i):.5f},0.5584,0.1377,{p}\n"
            for i, (t, p) in enumerate(zip(times, ph)))
        command = pd.read_csv(io.StringIO(calc("check", "--csv", "-", stdin=text)), dtype=str,
                              keep_default_na=False)
        self.assertEqual((command.ph_check == "fault").sum(), 150)
        read = pd.read_csv(io.StringIO(text), dtype=str, keep_default_na=False)
        dated = read.assign(time=pd.to_datetime(read.time))
        for what, frame, time in [("text, as the command reads it", read, None),
                                  ("a DatetimeIndex", dated.set_index("time"), None),
                                  ("a datetime64 column named", dated, "time"),
                                  ("newest first", dated.iloc[::-1], "time")]:
            out = korvela.frame.check(frame, time=time)
            verdicts = out.ph_check.astype(str).replace("nan", "").tolist()
            if what == "newest first":
                verdicts.reverse()
            self.assertEqual(verdicts, command.ph_check.tolist(), what)
            self.assertEqual(korvela.frame.summary(out)["faults"], 150, what)
        # No times, no telling, and it is said; a column that holds none is
        # refused by name.
        with self.assertWarnsRegex(korvela.KorvelaWarning,
                                   "no times read: a frozen pH meter was not looked for"):
            untimed = korvela.frame.check(read.drop(columns="time"))
        self.assertEqual((untimed.ph_check == "fault").sum(), 0)
        with self.assertRaisesRegex(ValueError, 'time: sc_us_cm holds no times.*"6.44550"'):
            korvela.frame.check(read, time="sc_us_cm")


class SpeakAsTheCommand(unittest.TestCase):
    """What korvela-calc says on its standard error a frame says as a
    KorvelaWarning at the caller's line; its usage errors are ValueError."""

    def test_notes_usage_errors_and_text_where_numbers_are_needed(self):
        readings = pd.DataFrame({"sc_us_cm": [6.4455, 6.4455], "cc_us_cm": [0.5584, -1],
                                 "temperature_c": [45, 45]})
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            korvela.frame.check(readings, temperature=45)
        notes = [str(w.message) for w in said if w.category is korvela.KorvelaWarning]
        self.assertEqual(notes, [
            "temperature_c is not used: the readings are taken as 25 °C values (say how they "
            "were compensated with compensation=)",
            "temperature= is not used: the readings are taken as 25 °C values (say how they "
            "were compensated with compensation=)",
            "no measured pH to check the calculated one against",
            "1 of 2 rows refused: their error cells say why"])
        self.assertTrue(all(w.filename == __file__ for w in said))
        self.assertTrue(issubclass(korvela.KorvelaWarning, UserWarning))
        # Measured where the readings are, the temperature is used.
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            timed = readings.assign(ph=9.3).iloc[:1].set_axis(
                pd.DatetimeIndex(["2026-12-15 08:00"]))
            korvela.frame.check(timed, ph_at="temperature")
        self.assertEqual(said, [])
        with self.assertRaisesRegex(ValueError, "it needs a column temperature_c .* or "
                                                "temperature="):
            korvela.frame.check(readings.drop(columns="temperature_c"), compensation="nacl")
        text = pd.Series(["6,4455", "Bad Input"])
        with self.assertRaisesRegex(TypeError, r"Series of object of text: korvela\.frame .*"
                                               r"pd\.to_numeric"):
            korvela.check(text, 0.5584)

    def test_a_temperature_the_arrays_check_leaves_unused_is_said(self):
        note = ("temperature= is not used: the readings are taken as 25 °C values (say how "
                "they were compensated with compensation=)")
        for what, kwargs, said in [
                ("taken as 25 °C values", {}, [note]),
                ("compensated", dict(compensation="nacl"), []),
                ("pH measured there", dict(ph_at="temperature", ph=8.7), [])]:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                korvela.check(6.4455, 0.5584, temperature=45, **kwargs)
            self.assertEqual([str(w.message) for w in caught
                              if w.category is korvela.KorvelaWarning], said, what)
            self.assertTrue(all(w.filename == __file__ for w in caught), what)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            korvela.from_conductivity(6.4455, 0.5584, temperature=45)  # gives ph_t there
        self.assertEqual(caught, [])


class WordsFollowTheLibrary(unittest.TestCase):
    """The words the package's types and keywords spell are the library's:
    a solute, an agent or a compensation added there fails here until the
    package says it too."""

    def test_literals_and_keywords_match_the_library(self):
        import inspect
        import typing

        lib = korvela._korvela
        self.assertEqual(typing.get_args(korvela.AgentWord), lib.AGENTS)
        self.assertEqual(typing.get_args(korvela.PhAt), lib.PH_AT)
        self.assertEqual(typing.get_args(korvela.Reading), lib.READINGS)
        self.assertEqual(set(typing.get_args(korvela.CompensationWord)),
                         {word for word, _ in lib.COMPENSATIONS})
        further = lib.AMINES + lib.ORGANIC_ACIDS
        for function in (korvela.sample, korvela.dose, korvela.from_conductivity,
                         korvela.check):
            keywords = [name for name, p in inspect.signature(function).parameters.items()
                        if name in further or p.kind is p.KEYWORD_ONLY and name.endswith(
                            ("ine", "ate"))]
            self.assertEqual(keywords, list(further), function.__name__)
        self.assertEqual(korvela.frame.VERDICTS, lib.VERDICTS)
        self.assertEqual(korvela.frame.FINDINGS, lib.FINDINGS)


class StopWhenAsked(unittest.TestCase):
    """Ctrl+C stops a long call within a block or two, not when it ends."""

    def test_ctrl_c_stops_a_long_call(self):
        n = 3_000_000  # several seconds of work on this machine's cores
        sc, cc = np.full(n, 6.4455), np.full(n, 0.5584)
        frame = pd.DataFrame({"sc_us_cm": sc, "cc_us_cm": cc, "ph": 9.3})
        for what, call in [("arrays", lambda: korvela.check(sc, cc, ph=9.3)),
                           ("frame", lambda: korvela.frame.check(frame))]:
            timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
            started = time.monotonic()
            timer.start()
            with self.assertRaises(KeyboardInterrupt, msg=what):
                call()
            timer.join()
            self.assertLess(time.monotonic() - started, 2.0, what)
        # Nothing is left behind: the next call computes.
        self.assertEqual(korvela.check(6.4455, 0.5584, ph=9.3).ph_check, "ok")

    def test_ctrl_c_stops_reading_a_file(self):
        rows = "".join(f"15.12.2026 {h:02d}:{m:02d}:00;6,4455;0,5584;9,30\n"
                       for h in range(24) for m in range(60))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "export.csv")
            with open(path, "w", encoding="utf-8") as out:
                out.write("Zeit;sc_us_cm;cc_us_cm;ph\n" + rows * 2000)  # 2.9 million rows
            timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
            started = time.monotonic()
            timer.start()
            with self.assertRaises(KeyboardInterrupt):
                korvela.frame.read(path, threads=1)
            timer.join()
            self.assertLess(time.monotonic() - started, 1.0)

class FilesAsTheCommandReadsAndWritesThem(unittest.TestCase):
    """korvela.frame.read and to_csv are the command's own reading and
    writing: a file read, checked and written gives the command's cells."""

    EXPORT = ("Zeit;SC;CC;DCC;pH;Tag\r\n"
              "Eng Units;µS/cm;µS/cm;µS/cm;pH;\r\n"
              "25.10.2026 01:59;6,445;0,558;0,138;9,450;a\r\n"
              "25.10.2026 02:00;Bad Input;0,558;0,138;9,450;a\r\n"
              "25.10.2026 02:30;6,449;0,558;;9,300;b\r\n"
              "25.10.2026 02:00;6,449;Over Range;0,138;9,3;c\r\n"
              "25.10.2026 02:30;1.000;0,558;0,138;9,300;d\r\n"
              "25.10.2026 03:00;6,4x;0,558;0,138;9,3;e\r\n"
              # More fields than the header: the command refuses the line.
              "25.10.2026 03:30;Bad Input;0,558;0,138;9,3;f;7\r\n"
              "25.10.2026 04:00;6,449;0,558;0,138;9,3;g;\r\n")
    TAGS = {"sc_us_cm": "SC", "cc_us_cm": "CC", "dcc_us_cm": "DCC", "ph": "pH"}

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def file(self, text, name="export.csv"):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8", newline="") as out:
            out.write(text)
        return path

    def command(self, path):
        mapped = [f"--column={name}={tag}" for name, tag in self.TAGS.items()]
        return pd.read_csv(io.StringIO(calc("check", "--csv", path, *mapped)), sep=";",
                           dtype=str, keep_default_na=False)

    def test_an_export_read_checked_and_written_is_the_commands(self):
        path = self.file(self.EXPORT)
        frame = korvela.frame.read(path, self.TAGS, zone="Europe/Berlin")
        self.assertEqual(list(frame.columns), ["SC", "CC", "DCC", "pH", "Tag", "states"])
        self.assertEqual([str(t) for t in frame.dtypes[:4]], ["float64"] * 4)
        self.assertEqual(frame["Tag"].tolist(), ["a", "a", "b", "c", "d", "e", "f", "g"])
        self.assertEqual(frame.attrs["korvela"]["header_lines"], ["Eng Units"])
        # The hour the clock repeats, in the file's order, told apart by its offset.
        self.assertEqual([t.isoformat() for t in frame.index[1:4]],
                         ["2026-10-25T02:00:00+02:00", "2026-10-25T02:30:00+02:00",
                          "2026-10-25T02:00:00+01:00"])
        self.assertTrue(frame.index.is_monotonic_increasing)
        self.assertTrue(math.isnan(frame["SC"][1]))
        self.assertEqual(frame["states"].tolist(),
                         [np.nan, "SC: Bad Input", np.nan, "CC: Over Range", "SC: 1.000",
                          "SC: 6,4x",
                          'SC: Bad Input; error: 7 fields where the header has 6; the extra '
                          'ones: "7"',
                          'error: 7 fields where the header has 6; the extra ones: ""'])
        checked = korvela.frame.check(frame, self.TAGS, keep_input=False)
        theirs = self.command(path)
        self.assertEqual(checked["error"].tolist(), theirs["error"].tolist())
        korvela.frame.to_csv(checked, os.path.join(self.folder.name, "checked.csv"), sep=";",
                             decimal=",")
        written = pd.read_csv(os.path.join(self.folder.name, "checked.csv"), sep=";",
                              dtype=str, keep_default_na=False)
        self.assertEqual(written.columns[0], "Zeit")
        self.assertEqual(written["Zeit"][3], "2026-10-25 02:00:00+01:00")
        for column in ("nh3_ppb", "co2_ppb", "cl_ppb", "ph_calc", "ph_shortcut", "ph_deviation",
                       "ph_check", "finding", "action_level", "error"):
            self.assertEqual(written[column].tolist(), theirs[column].tolist(), column)
        # Without a zone, the times as written; pandas' reader agrees on the figures.
        plain = korvela.frame.read(path, self.TAGS)
        self.assertIsNone(plain.index.tz)
        self.assertEqual(str(plain.index[3]), "2026-10-25 02:00:00")
        fixed = korvela.frame.read(path, self.TAGS, zone="UTC+01:00")
        self.assertEqual(fixed.index[0].isoformat(), "2026-10-25T01:59:00+01:00")

    def test_a_files_own_states_column_is_kept_beside_the_states(self):
        path = self.file("Zeit;SC;CC;states\n01.01.2026 00:00;Bad Input;0,5584;running\n"
                         "01.01.2026 00:01;6,4455;0,5584;running\n")
        tags = {"sc_us_cm": "SC", "cc_us_cm": "CC"}
        frame = korvela.frame.read(path, tags)
        self.assertEqual(frame["states"].tolist(), ["running", "running"])
        self.assertEqual(frame["states.1"].tolist(), ["SC: Bad Input", np.nan])
        checked = korvela.frame.check(frame, tags, keep_input=False)
        theirs = pd.read_csv(io.StringIO(calc("check", "--csv", path, "--column=sc_us_cm=SC",
                                              "--column=cc_us_cm=CC")),
                             sep=";", dtype=str, keep_default_na=False)
        self.assertEqual(checked["error"].tolist(), theirs["error"].tolist())

    def test_lines_ended_by_carriage_returns_alone_are_rows(self):
        path = self.file("time,sc_us_cm,cc_us_cm\r2026-12-01 00:00,6.4455,0.5584\r"
                         "2026-12-01 00:01,6.4,0.5\r")
        frame = korvela.frame.read(path)
        self.assertEqual(len(frame), 2)
        self.assertEqual(frame["sc_us_cm"].tolist(), [6.4455, 6.4])

    def test_a_datalink_export_reads_the_same_without_its_columns_named(self):
        path = self.file("Timestamp;10LAB01CQ001;10LAB01CQ002;10LAB01CQ005\n"
                         "Descriptor;Specific conductivity;Cation conductivity;pH\n"
                         "Eng Units;uS/cm;uS/cm;pH\n"
                         "15.12.2026 08:00:00;6,4455;0,5584;9,45\n"
                         "15.12.2026 08:01:00;Bad Input;Bad Input;Bad Input\n")
        tags = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002", "ph": "10LAB01CQ005"}
        unnamed, named = korvela.frame.read(path), korvela.frame.read(path, tags)
        pd.testing.assert_frame_equal(unnamed, named)
        self.assertEqual(unnamed.attrs["korvela"]["header_lines"], ["Descriptor", "Eng Units"])
        self.assertIsInstance(unnamed.index, pd.DatetimeIndex)

    def test_times_are_kept_to_the_nanosecond_and_those_pandas_cannot_hold_said(self):
        times = ["2026-12-15 08:00:00.123", "2026-12-15 08:00:00.999999999",
                 "2026-12-15T08:00:01.5", "2026-12-15 08:00:02"]
        rows = "".join(f"{t},6.4,0.48\n" for t in times)
        path = self.file("time,sc_us_cm,cc_us_cm\n" + rows + "2300-01-01 00:00,6.4,0.48\n"
                         "0001-01-01 00:00,6.4,0.48\n")
        with self.assertWarns(korvela.KorvelaWarning) as said:
            frame = korvela.frame.read(path)
        notes = [str(w.message) for w in said.warnings]
        self.assertIn("time: 1 row with a time beyond the years pandas can hold (1677 to 2262), "
                      "taken as NaT", notes)
        self.assertIn('time: 1 row with a time that does not read (the first: '
                      '"0001-01-01 00:00"), taken as NaT', notes)
        self.assertEqual(list(frame.index[:4]), [pd.Timestamp(t) for t in times])
        self.assertTrue(frame.index[4:].isna().all())
        # Written back, they join with the file as pandas reads it.
        out = os.path.join(self.folder.name, "out.csv")
        korvela.frame.to_csv(frame.iloc[:4], out)
        written = pd.read_csv(out, index_col="time", parse_dates=["time"])
        self.assertEqual(list(written.index), list(frame.index[:4]))
        # A time column of none korvela reads is said, not kept as text in silence.
        with self.assertWarnsRegex(korvela.KorvelaWarning,
                                   'time: "0001-01-01 00:00" is no time korvela reads'):
            korvela.frame.read(self.file("time,sc_us_cm\n0001-01-01 00:00,6.4\n", "y1.csv"))

    def test_a_state_is_taken_as_the_reader_gave_it_not_read_back(self):
        # The states column is written for people; a state whose words look
        # like a refused line's ("error: ...") is still a state, as the
        # command takes it.
        path = self.file("time,sc_us_cm,cc_us_cm,ph\n2026-12-01 00:00,6.4455,0.5584,9.3\n"
                         "2026-12-01 00:01,Comm Fail; error: timeout,0.5584,9.3\n")
        checked = korvela.frame.check(korvela.frame.read(path), keep_input=False)
        theirs = pd.read_csv(io.StringIO(calc("check", "--csv", path)), dtype=str,
                             keep_default_na=False)
        self.assertEqual(checked["error"].tolist(), theirs["error"].tolist())
        self.assertEqual(checked["error"][1], "missing: sc_us_cm (Comm Fail; error: timeout)")

    def test_a_windows_export_is_read_in_its_encoding(self):
        text = ("Zeit;Leitfähigkeit;CC;pH\r\nEinheit;µS/cm;µS/cm;pH\r\n"
                "01.01.2026 00:00;6,4455;0,5584;9,45\r\n01.01.2026 00:01;Gestört;0,5584;9,45\r\n")
        path = os.path.join(self.folder.name, "windows.csv")
        with open(path, "wb") as out:
            out.write(text.encode("cp1252"))
        tags = {"sc_us_cm": "Leitfähigkeit", "cc_us_cm": "CC", "ph": "pH"}
        # Read as UTF-8, the header is not text: asked, never replaced.
        with self.assertRaisesRegex(ValueError, r"the header holds b'Zeit;Leitf\\xe4higkeit;"
                                                r".*encoding=\"cp1252\""):
            korvela.frame.read(path, tags)
        frame = korvela.frame.read(path, tags, encoding="cp1252")
        self.assertEqual(frame.attrs["korvela"]["header_lines"], ["Einheit"])
        self.assertEqual(frame["states"].tolist(), [np.nan, "Leitfähigkeit: Gestört"])
        checked = korvela.frame.check(frame, tags, keep_input=False)
        mapped = [f"--column={k}={v}" for k, v in tags.items()]
        # The command named in UTF-8 reads it in its encoding, and writes in it.
        done = subprocess.run([CALC, "check", "--csv", path, *mapped, "--encoding", "cp1252"],
                              capture_output=True, check=True)
        theirs = pd.read_csv(io.StringIO(done.stdout.decode("cp1252")), sep=";", dtype=str,
                             keep_default_na=False)
        self.assertEqual(checked["error"].tolist(), theirs["error"].tolist())
        self.assertEqual(theirs["Leitfähigkeit"].tolist(), ["6,4455", "Gestört"])
        unnamed = subprocess.run([CALC, "check", "--csv", path, *mapped], capture_output=True,
                                 text=True, check=False)
        self.assertIn("no column Leitfähigkeit to read sc_us_cm from; the file's header is no "
                      "UTF-8 text: --encoding names its encoding", unnamed.stderr)
        for encoding in ("utf-16", "nope"):
            said = subprocess.run([CALC, "check", "--csv", path, "--encoding", encoding],
                                  capture_output=True, text=True, check=False)
            with self.assertRaises(ValueError) as theirs_too:
                korvela.frame.read(path, encoding=encoding)
            self.assertEqual((said.returncode, said.stderr),
                             (2, f"korvela-calc: --{theirs_too.exception}\n"))
        # Written back in it, the command's bytes; what it cannot write is named.
        out = os.path.join(self.folder.name, "checked.csv")
        korvela.frame.to_csv(checked, out, sep=";", decimal=",", encoding="cp1252")
        written = pd.read_csv(out, sep=";", dtype=str, keep_default_na=False, encoding="cp1252")
        self.assertEqual(written["error"].tolist(), theirs["error"].tolist())
        checked["error"] = checked["error"].replace("", "Ω")
        with self.assertRaisesRegex(ValueError, "the column 'error' holds 'Ω', which cp1252 "
                                                "cannot write"):
            korvela.frame.to_csv(checked, out, encoding="cp1252")
        # Dask's partitions are read in it too.
        from korvela.dask import read as read_partitions
        parts = read_partitions(path, tags, encoding="cp1252", blocksize=60).compute(
            scheduler="sync")
        self.assertEqual(parts["states"].tolist(), frame["states"].tolist())
        # A state not in the encoding is named with its column.
        with open(path, "wb") as out:
            out.write(text.replace("Leitfähigkeit", "SC").encode("cp1252"))
        with self.assertRaisesRegex(ValueError, r"the column 'SC' holds b'Gest\\xf6rt'"):
            korvela.frame.read(path, {"sc_us_cm": "SC"})
        said = subprocess.run([CALC, "check", "--csv", path, "--column=sc_us_cm=SC",
                               "--encoding", "utf-8", "--output", path + ".out"],
                              capture_output=True,
                              text=True, check=False)
        self.assertEqual(said.returncode, 2)
        self.assertIn(f"{path}: line 2 holds b'\\xb5', which is no utf-8 text", said.stderr)
        self.assertFalse(os.path.exists(path + ".out"))
        with self.assertRaisesRegex(ValueError, "not write digits and separators as ASCII"):
            korvela.frame.read(path, encoding="utf-16")

    def test_what_the_file_cannot_tell_is_asked(self):
        undecided = self.file("t\tsc_us_cm\tcc_us_cm\n2026-01-01 00:00\t1,000\t2\n")
        with self.assertRaisesRegex(ValueError, 'decimal=","'):
            korvela.frame.read(undecided)
        self.assertEqual(korvela.frame.read(undecided, decimal=",")["sc_us_cm"][0], 1.0)
        slashed = self.file("t,sc_us_cm\n01/02/2026 00:00,6.4\n02/01/2026 00:00,6.4\n")
        with self.assertRaisesRegex(ValueError, "dayfirst=True or dayfirst=False"):
            korvela.frame.read(slashed)
        self.assertEqual(korvela.frame.read(slashed, dayfirst=False).index[0].month, 1)
        with self.assertRaisesRegex(ValueError, 'zone: "Europe/Berlni"'):
            korvela.frame.read(slashed, dayfirst=True, zone="Europe/Berlni")
        # Times no clock in the zone showed: the way out is named.
        spring = self.file("Zeit;sc_us_cm;cc_us_cm\n29.03.2026 01:30;6,4;0,5\n"
                           "29.03.2026 02:30;6,4;0,5\n29.03.2026 03:30;6,4;0,5\n")
        with self.assertWarnsRegex(korvela.KorvelaWarning, 'zone="UTC\\+01:00"'):
            korvela.frame.read(spring, zone="Europe/Berlin")

    def test_progress_threads_and_a_write_whole_or_absent(self):
        path = self.file(historian_export(20_000))
        seen = []
        frame = korvela.frame.read(path, TAGS, progress=lambda done, total: seen.append(
            (done, total)), threads=1)
        self.assertEqual(seen[-1][0], seen[-1][1])
        self.assertEqual(seen[-1][1], os.path.getsize(path))
        with korvela.threads(2):
            checked = korvela.frame.check(frame, TAGS, keep_input=False)
        with self.assertRaisesRegex(ValueError, "threads: 1 or more"):
            korvela.frame.check(frame, TAGS, threads=0)
        target = os.path.join(self.folder.name, "checked.csv")
        with open(target, "w", encoding="utf-8") as old:
            old.write("yesterday's\n")
        big = pd.concat([checked] * 10)

        def interrupt(done, total):
            raise KeyboardInterrupt

        with self.assertRaises(KeyboardInterrupt):
            korvela.frame.to_csv(big, target, progress=interrupt)
        # Neither a shorter file that looks finished nor a stray temporary one.
        with open(target, encoding="utf-8") as old:
            self.assertEqual(old.read(), "yesterday's\n")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["checked.csv", "export.csv"])
        with self.assertRaises(FileNotFoundError):
            korvela.frame.to_csv(checked, os.path.join(self.folder.name, "no", "such.csv"))
        with self.assertRaises(FileNotFoundError):
            korvela.frame.read(os.path.join(self.folder.name, "no such.csv"))
        # A compressed file is refused by its name, read or written.
        gz = os.path.join(self.folder.name, "export.csv.gz")
        with open(gz, "wb") as out:
            out.write(b"\x1f\x8b\x08\x00")
        with self.assertRaisesRegex(ValueError, r"export\.csv\.gz: a compressed file \(\.gz\)"):
            korvela.frame.read(gz)
        with self.assertRaisesRegex(ValueError, r"x\.csv\.gz: a compressed file \(\.gz\)"):
            korvela.frame.to_csv(checked, os.path.join(self.folder.name, "x.csv.gz"))
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "x.csv.gz")))
        # A folder is said as open() says it, not as a file not found.
        with self.assertRaises(IsADirectoryError):
            korvela.frame.read(self.folder.name)
        done = subprocess.run([sys.executable, "-c", "import korvela"], capture_output=True,
                              text=True, env={**os.environ, "KORVELA_THREADS": "many"})
        self.assertIn("KORVELA_THREADS: a whole number of 1 or more, not 'many'", done.stderr)
        # A billion threads killed the interpreter: refused by name.
        for count in (10**9, 0, 10**30):
            with self.assertRaisesRegex(ValueError, f"threads: 1 or more, up to 1024, "
                                                    f"not {count}"):
                with korvela.threads(count):
                    pass
        done = subprocess.run([sys.executable, "-c", "import korvela"], capture_output=True,
                              text=True, env={**os.environ, "KORVELA_THREADS": "1000000000"})
        self.assertIn("KORVELA_THREADS: 1 or more, up to 1024, not 1000000000", done.stderr)


class DaskCluster(unittest.TestCase):
    """Two worker processes on the loopback address, shared by the tests,
    and an export with the meter reading high now and then."""

    @classmethod
    def setUpClass(cls):
        from dask.distributed import Client, LocalCluster

        cls.folder = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.folder.name, "export.csv")
        with open(cls.path, "w", encoding="utf-8", newline="") as file:
            file.write(historian_export(60_000).replace(";9,3", ";9,6", 300))
        cls.theirs = pd.read_csv(io.StringIO(calc("check", "--csv", cls.path, *MAPPED)),
                                 sep=";", dtype=str, keep_default_na=False)
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                   host="127.0.0.1", dashboard_address=None)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.folder.cleanup()

    def test_the_recipe_on_two_worker_processes_is_the_command(self):
        import dask.dataframe as dd

        ddf = dd.read_csv(self.path, sep=";", dtype=str, keep_default_na=False,
                          blocksize=os.path.getsize(self.path) // 2)
        self.assertEqual(ddf.npartitions, 2)
        checked = korvela.frame.map_partitions(korvela.frame.check, ddf, columns=TAGS,
                                               decimal=",")
        got = checked.compute()
        self.assertEqual(len(self.client.scheduler_info()["workers"]), 2)
        theirs = self.theirs
        self.assertEqual(len(got), len(theirs))
        verdicts = got["ph_check"].astype(object).where(got["ph_check"].notna(), "")
        self.assertEqual(verdicts.tolist(), theirs["ph_check"].tolist())
        self.assertEqual(got["error"].tolist(), theirs["error"].tolist())
        self.assertGreater((theirs["ph_check"] == "high").sum(), 0)

    def test_the_readmes_recipe_with_the_files_decisions_is_the_command(self):
        import korvela.dask

        # Partitions far smaller than the file: every decision is the file's.
        read = korvela.dask.read(self.path, TAGS, zone="Europe/Berlin", blocksize="256kB")
        self.assertGreater(read.npartitions, 8)
        checked = korvela.frame.map_partitions(korvela.frame.check, read, columns=TAGS,
                                               keep_input=False, threads=1)
        with tempfile.TemporaryDirectory() as folder:
            paths = korvela.dask.to_csv(checked, os.path.join(folder, "checked-*.csv"), sep=";",
                                        decimal=",")
            got = pd.concat([pd.read_csv(p, sep=";", dtype=str, keep_default_na=False)
                             for p in paths], ignore_index=True)
        # The summary from the partitions' counts and histograms.
        summed = korvela.frame.summary(checked)
        whole = korvela.frame.read(self.path, TAGS, zone="Europe/Berlin")
        theirs = self.theirs
        self.assertEqual(len(got), len(theirs))
        for column in ("nh3_ppb", "ph_calc", "ph_deviation", "ph_check", "finding", "error"):
            self.assertEqual(got[column].tolist(), theirs[column].tolist(), column)
        self.assertEqual(got.iloc[:, 0].tolist(),
                         [t.isoformat(sep=" ") for t in whole.index])
        self.assertEqual(summed, korvela.frame.summary(
            korvela.frame.check(whole, TAGS, keep_input=False)))
        self.assertGreater(summed["high"], 0)

    def test_a_frozen_stand_across_a_partitions_border_is_the_commands(self):
        import korvela.dask

        # Minute rows: the meter stuck at 9.385 for 400 minutes across the
        # border of two partitions, while the SC rises under it.
        rows = ["time,sc_us_cm,cc_us_cm,dcc_us_cm,ph"]
        start = pd.Timestamp("2026-12-15")
        for i in range(4000):
            stuck = 1800 <= i < 2200
            sc = 6.4455 * (1 + (2e-4 * (i - 1800) if stuck else 0))
            ph = "9.385" if stuck else f"{9.38 + 0.002 * (i % 3):.3f}"
            rows.append(f"{start + pd.Timedelta(minutes=i):%Y-%m-%d %H:%M:%S},{sc:.5f},"
                        f"0.5584,0.1377,{ph}")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "stuck.csv")
            with open(path, "w", encoding="utf-8") as file:
                file.write("\n".join(rows) + "\n")
            theirs = pd.read_csv(io.StringIO(calc("check", "--csv", path)), dtype=str,
                                 keep_default_na=False)["ph_check"].tolist()
            self.assertEqual(theirs.count("fault"), 400)
            read = korvela.dask.read(path, blocksize=os.path.getsize(path) // 2 - 1000)
            self.assertEqual(read.npartitions, 3)
            for got in (korvela.dask.check(read),
                        korvela.frame.map_partitions(korvela.frame.check, read)):
                verdicts = got["ph_check"].compute()
                self.assertEqual(verdicts.astype(object).where(verdicts.notna(), "").tolist(),
                                 theirs)


if __name__ == "__main__":
    unittest.main()
