#!/usr/bin/env python3
"""An independent check of korvela-calc's cycle chemistry from 0 to 300 °C:
water from python3-iapws (IAPWS-95 density, R11-07 ionisation, R8-97
dielectric constant, IAPWS 2008 viscosity), the equilibrium constants from
their published fits, activity coefficients by the extended Debye–Hückel
(B-dot) form, the charge balance multiplied out into a polynomial in [H+] at
each ionic strength and solved by mpmath's polyroots to 30 digits (exactly
one positive root each time), the ionic strength iterated to 1e-14; the
conductivities from those species with Onsager's relaxation and
electrophoretic terms; the reverse from SC, CC and DCC by bisection on the
same model. Only the constants and the formulation are shared with the
program; the arithmetic, the water properties and the method are not.
Prints the worst differences against korvela-calc's output.

Amine plants' samples (morpholine, ethanolamine, dimethylamine, with acetate,
formate and glycolate) are among the random ones, and the reverse runs with
each agent and a blend, organic acids measured beside the readings.

Needs python3-mpmath and python3-iapws. Not part of the test run: it takes
minutes.
Usage: scripts/reference_check.py [SAMPLES] [REVERSE_CASES] [SEED] [KORVELA_CALC]
"""
import csv
import random
import subprocess
import sys

import mpmath as mp
from iapws import IAPWS95
from iapws._iapws import _Dielectric, _Kw, _Viscosity
from iapws.iapws97 import _PSat_T

mp.mp.dps = 30
LN10 = mp.log(10)
T25 = mp.mpf('298.15')


# Water at a temperature: at 0.1 MPa, or saturated where that is higher.
WATER = {}
def water(T):
    if T not in WATER:
        tk = float(T) + 273.15
        p = max(0.1, _PSat_T(tk))
        rho = IAPWS95(T=tk, P=p).rho if p == 0.1 else IAPWS95(T=tk, x=0).rho
        eps = _Dielectric(rho, tk)
        WATER[T] = dict(rho=mp.mpf(rho), eps=mp.mpf(eps), pkw=mp.mpf(_Kw(rho, tk)),
                        eta=mp.mpf(_Viscosity(rho, tk)), tk=mp.mpf(T) + mp.mpf('273.15'))
    return WATER[T]


BDOT_T = [0.01, 25, 60, 100, 150, 200, 250, 300]
BDOT = [0.0374, 0.0410, 0.0438, 0.0460, 0.0470, 0.0470, 0.0340, 0.0]
def debye_huckel(T):
    w = water(T)
    et = w['eps'] * w['tk']
    a = mp.mpf('1.82483e6') * mp.sqrt(w['rho'] / 1000) / et ** mp.mpf(1.5)
    b = mp.mpf('50.2916') * mp.sqrt(w['rho'] / 1000) / mp.sqrt(et)
    t = float(T)
    if t <= BDOT_T[0]: bdot = BDOT[0]
    elif t >= BDOT_T[-1]: bdot = 0
    else:
        i = next(i for i in range(1, len(BDOT_T)) if t < BDOT_T[i])
        f = (mp.mpf(t) - BDOT_T[i - 1]) / (BDOT_T[i] - BDOT_T[i - 1])
        bdot = BDOT[i - 1] + f * (BDOT[i] - BDOT[i - 1])
    return a, b, mp.mpf(bdot)


def analytic(a1, a2, a3, a4, a5):
    return lambda t: a1 + a2 * t + a3 / t + a4 * mp.log10(t) + a5 / t ** 2
# The LLNL database's expressions, each reaction as written there.
NH4 = analytic(-14.527, -5.0518e-3, 3044.7, 6.0865, 47.515)        # NH3 + H+ = NH4+
HCO3 = analytic(-10.534, 2.1746e-2, 2521.6, 0.79125, 39.351)       # HCO3- + H+ = CO2 + H2O
CO3 = analytic(-69.958, -3.3526e-2, -70.846, 28.224, -1.0849)      # HCO3- = CO3-2 + H+
NAOH = analytic(87.326, 2.3555e-2, -5477.0, -36.678, -85.489)      # Na+ + H2O = NaOH + H+
HCL = analytic(418.93, 0.11103, -11784.0, -166.97, -184.0)         # H+ + Cl- = HCl
HSO4 = analytic(49.619, 3.0368e-2, -1155.8, -21.335, -18.051)      # SO4-2 + H+ = HSO4-
NACL = analytic(113.98, 3.6386e-2, -3084.7, -46.571, -48.167)      # Na+ + Cl- = NaCl
ACETIC = analytic(-96.597, -3.4535e-2, 1975.3, 38.593, 30.85)      # HAc = Ac- + H+
FORMATE_F = analytic(-94.187, -0.034616, 1891.8, 38.145, 29.547)
GLYCOLATE_F = analytic(-99.557, -0.0368, 1955.1, 40.462, 30.537)

def vant_hoff(lk25, dh, dcp):
    R = mp.mpf('8.314462618')
    return lambda t: lk25 + (-dh / R * (1 / t - 1 / T25) + dcp / R * (mp.log(t / T25) + T25 / t - 1)) / LN10
def harned(a, b, c, above):
    t60 = mp.mpf('333.15')
    meas = lambda t: -(a / t - b + c * t)
    return lambda t: meas(t) if t <= t60 else meas(t60) + above(t) - above(t60)

# log10 Ka of each weak solute (of BH+ for a base), with the ion's charge,
# size (Å), conductance at 25 °C and temperature parameter d.
WEAK = dict(
    nh3=dict(base=True, lka=lambda t: -NH4(t), kb25='1.76e-5', z=1, a=2.5, lam=73.5, d=203),
    n2h4=dict(base=True, lka=lambda t: -(mp.mpf('14.44785') - mp.mpf('0.0216667') * t), kb25='9.8e-7', z=1, a=4, lam=59.0, d=203),
    morpholine=dict(base=True, lka=vant_hoff(mp.mpf('-8.491'), 39000, 40), z=1, a=4, lam=39.8, d=0),
    ethanolamine=dict(base=True, lka=lambda t: -(mp.mpf('2677.91') / t + mp.mpf('0.3869') + mp.mpf('0.0004277') * t), z=1, a=4, lam=42.7, d=0),
    dimethylamine=dict(base=True, lka=vant_hoff(mp.mpf('-10.77'), 50800, 116), z=1, a=4, lam=52.0, d=0),
    acetate=dict(base=False, lka=harned(mp.mpf('1170.48'), mp.mpf('3.1649'), mp.mpf('0.013399'), ACETIC), z=-1, a=4.5, lam=40.9, d=0),
    formate=dict(base=False, lka=harned(mp.mpf('1342.85'), mp.mpf('5.2743'), mp.mpf('0.015168'), FORMATE_F), z=-1, a=3.5, lam=54.6, d=0),
    glycolate=dict(base=False, lka=lambda t: -mp.mpf('3.83') + GLYCOLATE_F(t) - GLYCOLATE_F(T25), z=-1, a=4, lam=40.9, d=0),
)
AMINES = ['morpholine', 'ethanolamine', 'dimethylamine']
ACIDS = ['acetate', 'formate', 'glycolate']
M = dict(nh3=17.0304, n2h4=32.0, co2=43.9988, na=22.98977, cl=35.453, so4=96.06, morpholine=87.12,
         ethanolamine=61.08, dimethylamine=45.08, acetate=59.04, formate=45.02, glycolate=75.04)
# Every ion: charge, size, conductance at 25 °C, d.
IONS = dict(h=(1, 9, 349.65, 838), oh=(-1, 3.5, 198.0, 478), hco3=(-1, 4, 44.5, -250),
            co3=(-2, 4.5, 138.6, -91), na=(1, 4, 50.08, 75), cl=(-1, 3, 76.31, 216),
            so4=(-2, 4, 160.0, -64.6), hso4=(-1, 4, 52.0, 0),
            **{n: (w['z'], w['a'], w['lam'], w['d']) for n, w in WEAK.items()})
KW25_WINDOW = mp.mpf('1.008e-14')
K1_25, K2_25 = mp.mpf('4.45e-7'), mp.mpf('4.69e-11')


def constants(T):
    """The thermodynamic constants at T: Kw, each weak solute's (Kb of a
    base), the carbonate steps, the salts' pairs."""
    t = mp.mpf(T) + mp.mpf('273.15')
    w = water(T)
    kw = mp.power(10, -w['pkw'])
    k = dict(kw=kw)
    for n, s in WEAK.items():
        change = s['lka'](t) - s['lka'](T25)
        if s['base']:
            ka25 = KW25_WINDOW / mp.mpf(s['kb25']) if 'kb25' in s else mp.power(10, s['lka'](T25))
            k[n] = kw / (ka25 * mp.power(10, change))
        else:
            k[n] = mp.power(10, s['lka'](T25) + change)
    k['k1'] = K1_25 * mp.power(10, -HCO3(t) + HCO3(T25))
    k['k2'] = K2_25 * mp.power(10, CO3(t) - CO3(T25))
    k['na'] = kw / mp.power(10, NAOH(t))
    k['cl'] = mp.power(10, -HCL(t))
    k['so4'] = mp.power(10, -HSO4(t))
    k['nacl'] = mp.power(10, -NACL(t))
    return k


def gammas(I, T):
    a, b, bdot = debye_huckel(T)
    s = mp.sqrt(I)
    return {n: mp.power(10, -a * z * z * s / (1 + size * b * s) + bdot * I) for n, (z, size, _, _) in IONS.items()}


def conditional(k, g):
    c = dict(k)
    c['kw'] = k['kw'] / (g['h'] * g['oh'])
    for n, s in WEAK.items():
        c[n] = k[n] / (g[n] * g['oh']) if s['base'] else k[n] / (g['h'] * g[n])
    c['k1'] = k['k1'] / (g['h'] * g['hco3'])
    c['k2'] = k['k2'] * g['hco3'] / (g['h'] * g['co3'])
    c['na'] = k['na'] / (g['na'] * g['oh'])
    c['cl'] = k['cl'] / (g['h'] * g['cl'])
    c['so4'] = k['so4'] * g['hso4'] / (g['h'] * g['so4'])
    c['nacl'] = k['nacl'] / (g['na'] * g['cl'])
    return c


def pmul(a, b):
    r = [mp.mpf(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b): r[i + j] += x * y
    return r
def padd(*ps):
    r = [mp.mpf(0)] * max(len(p) for p in ps)
    for p in ps:
        for i, x in enumerate(p): r[i] += x
    return r


def paired(tot, c):
    """The totals less NaCl°, from x = K'(Na − x)(Cl − x) / ... in closed form."""
    if tot['na'] == 0 or tot['cl'] == 0: return tot
    b = tot['na'] + tot['cl'] + c['nacl']
    x = (b - mp.sqrt(b * b - 4 * tot['na'] * tot['cl'])) / 2
    return dict(tot, na=tot['na'] - x, cl=tot['cl'] - x)


def solve_h(tot, c):
    """The one positive root of the balance with constants of concentrations:
    each base b gives c Kb h / (Kb h + Kw) (Na+ as one, NaOH°), each acid
    c Ka / (h + Ka) (Cl- as one, HCl°; SO4 2- beyond a strong charge, HSO4-)."""
    bases = [n for n in ['nh3', 'n2h4', 'na'] + AMINES if tot[n] != 0]
    acids = [n for n in ACIDS + ['cl', 'so4'] if tot[n] != 0]
    dens = [[c['kw'], c[n]] for n in bases] + [[c[n], 1] for n in acids] + [[c['k1'] * c['k2'], c['k1'], 1]]
    def times_all_but(p, skip):
        for i, d in enumerate(dens):
            if i != skip: p = pmul(p, d)
        return p
    S = -tot['so4']
    terms = [times_all_but([0, 0, 1], None), times_all_but([0, S], None),
             [-x for x in times_all_but([c['kw']], None)]]
    for i, n in enumerate(bases):
        terms.append(times_all_but([0, 0, tot[n] * c[n]], i))
    for j, n in enumerate(acids):
        terms.append(times_all_but([0, -tot[n] * c[n]], len(bases) + j))
    co2 = times_all_but([0, -tot['co2'] * c['k1']], len(dens) - 1)
    terms.append(pmul(co2, [2 * c['k2'], 1]))
    poly = padd(*terms)
    while poly and poly[-1] == 0: poly.pop()
    roots = mp.polyroots(list(reversed(poly)), maxsteps=800, extraprec=1000)
    pos = [mp.re(r) for r in roots if abs(mp.im(r)) < 1e-30 * (abs(r) + 1e-300) and mp.re(r) > 0]
    assert len(pos) == 1, pos
    return pos[0]


def species(h, tot, c):
    oh = c['kw'] / h
    d = h * h + c['k1'] * h + c['k1'] * c['k2']
    s = dict(h=h, oh=oh, hco3=tot['co2'] * c['k1'] * h / d, co3=tot['co2'] * c['k1'] * c['k2'] / d)
    for n in ['nh3', 'n2h4', 'na'] + AMINES:
        s[n] = tot[n] * c[n] * h / (c[n] * h + c['kw'])
    for n in ACIDS + ['cl']:
        s[n] = tot[n] * c[n] / (h + c[n])
    s['so4'] = tot['so4'] * c['so4'] / (h + c['so4'])
    s['hso4'] = tot['so4'] - s['so4']
    return s


def strength(s):
    return sum(IONS[n][0] ** 2 * v for n, v in s.items()) / 2


def speciate(tot, T):
    """Species, γ(H+) and ionic strength with activities, the ionic strength
    iterated to its fixed point."""
    k = constants(T)
    I = mp.mpf(0)
    for _ in range(200):
        g = gammas(I, T)
        c = conditional(k, g)
        t = paired(tot, c)
        s = species(solve_h(t, c), t, c)
        nxt = strength(s)
        if abs(nxt - I) <= mp.mpf('1e-14') * nxt:
            return s, g['h'], nxt
        I = nxt
    raise RuntimeError('ionic strength did not settle')


def lambdas(T):
    """Each ion's limiting conductance at T; H+ and OH- scaled together to
    the IAPWS 1990 conductance of water's ions, in proportion to 25 °C."""
    if T == 25: return {n: mp.mpf(v[2]) for n, v in IONS.items()}
    w, w25 = water(T), water(25)
    x = 1 / w['tk'] - 1 / T25
    out = {n: mp.mpf(v[2]) * w25['eta'] / w['eta'] * mp.exp(v[3] * x) for n, v in IONS.items()}
    ratio = ions_conductance(T) / ions_conductance(25) * (
        mp.mpf(IONS['h'][2]) + mp.mpf(IONS['oh'][2])) / (out['h'] + out['oh'])
    out['h'] *= ratio
    out['oh'] *= ratio
    return out
def ions_conductance(T):
    t = mp.mpf(T)
    A = [1850, 1410, mp.mpf('2.16417e-6'), mp.mpf('1.81609e-7'), mp.mpf('-1.75297e-9'), mp.mpf('7.20708e-12')]
    B = [16, mp.mpf('11.6'), mp.mpf('3.26e-4'), mp.mpf('-2.3e-6'), mp.mpf('1.1e-8')]
    loo = A[0] - 1 / (mp.mpf(1) / A[1] + sum(A[i + 2] * t ** (i + 1) for i in range(4)))
    rh = B[0] - 1 / (1 / B[1] + sum(B[i + 2] * t ** (i + 1) for i in range(3)))
    return (rh - water(T)['rho'] / 1000) * loo / rh


def cond(s, I, T):
    """µS/cm: Σ λ(I) c, with c = m ρ and Onsager's terms at I."""
    w = water(T)
    rho = w['rho'] / 1000
    et = w['eps'] * w['tk']
    b1 = mp.mpf('8.204e5') / et ** mp.mpf(1.5)
    b2 = mp.mpf('82.50') / (w['eta'] * 10 * mp.sqrt(et)) / 2  # η in poise
    _, b, _ = debye_huckel(T)
    root = mp.sqrt(I * rho)
    f = root / (1 + 4 * b * root)
    lam = lambdas(T)
    return 1000 * rho * sum(v * (lam[n] * (1 - b1 * abs(IONS[n][0]) * f) - b2 * abs(IONS[n][0]) * f)
                            for n, v in s.items())


def totals(a): return {n: mp.mpf(a.get(n, 0)) * mp.mpf('1e-6') / M[n] for n in M}
def exchanged(tot): return dict(tot, nh3=0, n2h4=0, na=0, **{n: 0 for n in AMINES})


def conductivities(tot, T):
    out = []
    for t in (tot, exchanged(tot), dict(exchanged(tot), co2=0)):
        s, _, I = speciate(t, T)
        out.append(cond(s, I, T))
    return out


def sample(a, T):
    tot = totals(a)
    s, gh, _ = speciate(tot, T)
    ph = -mp.log10(s['h'] * gh)
    at25 = conductivities(tot, 25)
    at_t = conductivities(tot, T) if T <= 100 else [mp.nan] * 3
    return (ph, *at25, *at_t, -mp.log10(constants(T)['kw']) / 2)


def bisect(f, lo, hi, n=140):
    flo = f(lo)
    for _ in range(n):
        mid = mp.sqrt(lo * hi)
        fm = f(mid)
        if (fm < 0) == (flo < 0): lo, flo = mid, fm
        else: hi = mid
    return (lo + hi) / 2


def reverse(sc, cc, dcc, n2h4, na, agent=None, acids=None):
    """The agent's solutes (ppb), CO2, Cl and the pH at 25 °C from the
    readings at 25 °C, the organic acids measured; agent {solute: share}."""
    agent = agent or dict(nh3=1)
    acids = acids or {}
    sc, cc, dcc = mp.mpf(sc), mp.mpf(cc), mp.mpf(dcc)
    base = {n: mp.mpf(0) for n in M}
    base.update({n: mp.mpf(v) * mp.mpf('1e-6') / M[n] for n, v in acids.items()})
    def c_of(t):
        s, _, I = speciate(t, 25)
        return cond(s, I, 25)
    organic = c_of(base)
    a = bisect(lambda x: c_of(dict(base, cl=x)) - dcc, mp.mpf('1e-15'), mp.mpf(1)) if dcc > organic else 0
    co2 = bisect(lambda x: c_of(dict(base, cl=a, co2=x)) - cc, mp.mpf('1e-15'), mp.mpf(1)) if cc > dcc else 0
    t0 = dict(base, cl=a, co2=co2, n2h4=mp.mpf(n2h4) * mp.mpf('1e-6') / M['n2h4'],
              na=mp.mpf(na) * mp.mpf('1e-6') / M['na'])
    def dosed(ppb): return dict(t0, **{n: ppb * mp.mpf(w) * mp.mpf('1e-6') / M[n] for n, w in agent.items()})
    ppb = bisect(lambda x: c_of(dosed(x)) - sc, mp.mpf('1e-6'), mp.mpf('1e9'))
    s, gh, _ = speciate(dosed(ppb), 25)
    return {n: ppb * w for n, w in agent.items()}, co2 * M['co2'] * 1e6, a * M['cl'] * 1e6, -mp.log10(s['h'] * gh)


def check_samples(n, calc):
    rows = []
    for i in range(n):
        # A third of the samples are an amine plant's, with organic acids.
        amine = random.random() < 1 / 3
        a = dict(nh3=10 ** random.uniform(0, 5) if random.random() < (0.3 if amine else 0.9) else 0,
                 n2h4=random.choice([0, 10 ** random.uniform(0, 3)]),
                 co2=random.choice([0, 10 ** random.uniform(0, 4)]),
                 na=random.choice([0, 0, 10 ** random.uniform(-1, 3)]),
                 cl=random.choice([0, 0, 10 ** random.uniform(-1, 3)]),
                 so4=random.choice([0, 0, 10 ** random.uniform(-1, 3)]))
        for name in AMINES:
            a[name] = 10 ** random.uniform(1, 4.5) if amine and random.random() < 0.6 else 0
        for name in ACIDS:
            a[name] = 10 ** random.uniform(-1, 2.5) if amine and random.random() < 0.5 else 0
        if not any(a[x] for x in ['nh3'] + AMINES):
            a['nh3'] = 100.0
        a = {k_: float('%.4g' % v) for k_, v in a.items()}
        # Half of them in the cycle's hot parts, to 300 °C.
        T = round(random.uniform(0, 100), 1) if random.random() < 0.5 else round(random.uniform(100, 300), 1)
        rows.append((a, T))
    names = list(M)
    text = ','.join(n + '_ppb' for n in names) + ',temperature_c\n' + ''.join(
        ','.join(str(a[n]) for n in names) + ',%s\n' % T for a, T in rows)
    out = subprocess.run([calc, 'sample', '--csv', '-'], input=text.encode(),
                         capture_output=True, check=True).stdout.decode()
    worst = dict(ph=(0, None), ph_neutral=(0, None), sc=(0, None), cc=(0, None), dcc=(0, None),
                 sc_t=(0, None), cc_t=(0, None), dcc_t=(0, None))
    def note(name, d, row):
        if d > worst[name][0]: worst[name] = (d, row)
    for (a, T), r in zip(rows, list(csv.DictReader(out.splitlines()))):
        if r['error']:
            print('refused', a, T, r['error']); continue
        ph, sc, cc, dcc, sc_t, cc_t, dcc_t, neutral = sample(a, T)
        note('ph', abs(float(r['ph']) - float(ph)), (a, T))
        note('ph_neutral', abs(float(r['ph_neutral']) - float(neutral)), (a, T))
        for name, v in (('sc', sc), ('cc', cc), ('dcc', dcc), ('sc_t', sc_t), ('cc_t', cc_t), ('dcc_t', dcc_t)):
            if r[name + '_us_cm'] and not mp.isnan(v):
                note(name, abs(float(r[name + '_us_cm']) / float(v) - 1), (a, T))
    print(n, 'samples at 0 to 300 °C; worst differences (pH absolute, conductivities relative):')
    for name, (d, row) in worst.items():
        print('  %-10s %.3g  %s' % (name, d, row if d > 0 else ''))


AGENTS = {'nh3': dict(nh3=1), 'ethanolamine': dict(ethanolamine=1), 'morpholine': dict(morpholine=1),
          'dimethylamine': dict(dimethylamine=1),
          'ethanolamine=5,nh3=1': dict(ethanolamine=mp.mpf(5) / 6, nh3=mp.mpf(1) / 6)}


def check_reverse(cases, calc):
    for text, agent in AGENTS.items():
        rows = []
        while len(rows) < cases:
            a = dict(co2=random.choice([0, 10 ** random.uniform(0, 3)]), n2h4=random.choice([0, 50]),
                     na=random.choice([0, 10 ** random.uniform(0, 2)]), cl=10 ** random.uniform(-1, 2.5),
                     acetate=random.choice([0, 10 ** random.uniform(0, 2)]),
                     formate=random.choice([0, 10 ** random.uniform(0, 1.5)]))
            ppb = 10 ** random.uniform(2.5, 4.5)
            a.update({n: ppb * float(w) for n, w in agent.items()})
            _, sc, cc, dcc, *_ = sample(a, 25)
            rows.append((float('%.6g' % sc), float('%.6g' % cc), float('%.6g' % dcc), a['n2h4'],
                         float('%.4g' % a['na']), float('%.4g' % a['acetate']), float('%.4g' % a['formate'])))
        text_in = 'sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,na_ppb,acetate_ppb,formate_ppb\n' + ''.join(
            '%s,%s,%s,%s,%s,%s,%s\n' % r for r in rows)
        out = list(csv.DictReader(subprocess.run(
            [calc, 'from-conductivity', '--csv', '-', '--agent', text], input=text_in.encode(),
            capture_output=True, check=False).stdout.decode().splitlines()))
        worst = dict(agent=0, co2=0, cl=0, ph=0)
        for r, o in zip(rows, out):
            if o['error']:
                print('refused', r, o['error']); continue
            parts, co2, cl, ph = reverse(*r[:5], agent=agent, acids=dict(acetate=r[5], formate=r[6]))
            for n, v in parts.items():
                worst['agent'] = max(worst['agent'], abs(float(o[n + '_ppb']) / float(v) - 1))
            if co2 > 1e-3: worst['co2'] = max(worst['co2'], abs(float(o['co2_ppb']) / float(co2) - 1))
            if cl > 1e-3: worst['cl'] = max(worst['cl'], abs(float(o['cl_ppb']) / float(cl) - 1))
            worst['ph'] = max(worst['ph'], abs(float(o['ph']) - float(ph)))
        print(len(rows), 'reverse cases with --agent', text, '; worst relative agent, CO2, Cl:',
              worst['agent'], worst['co2'], worst['cl'], '; worst pH:', worst['ph'])


if __name__ == "__main__":
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    random.seed(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    calc = sys.argv[4] if len(sys.argv) > 4 else "build/cli/korvela-calc"
    check_samples(samples, calc)
    check_reverse(cases, calc)
