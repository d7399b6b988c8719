#!/usr/bin/env python3
"""An independent check of korvela-calc's cycle chemistry: the charge balance
multiplied out into a polynomial in [H+] and solved by mpmath's polyroots to
50 digits (exactly one positive root each time), the conductivities summed
from those species, and the reverse from SC, CC and DCC by bisection on the
same model; conductivities at the sample's temperature from the water
properties (IAPWS) and the ions' temperature parameters. Only the constants
and the formulation are shared with the program; the arithmetic and the
method are not. Prints the worst differences against korvela-calc's
output, which should be below half of its last printed digit.

Amine plants' samples (morpholine, ethanolamine, dimethylamine, with acetate,
formate and glycolate) are among the random ones, and the reverse runs with
each agent and a blend, organic acids measured beside the readings.

Needs python3-mpmath. Not part of the test run: it takes minutes.
Usage: scripts/reference_check.py [SAMPLES] [REVERSE_CASES] [SEED] [KORVELA_CALC]
"""
import csv
import random
import subprocess
import sys

import mpmath as mp

mp.mp.dps = 50
K25 = dict(kw=mp.mpf('1.008e-14'), kb=mp.mpf('1.76e-5'), kb2=mp.mpf('9.8e-7'), k1=mp.mpf('4.45e-7'), k2=mp.mpf('4.69e-11'))
def logk(T):
    t = mp.mpf(T) + mp.mpf('273.15'); l = mp.log10(t)
    an = lambda a1,a2,a3,a4,a5,a6: a1 + a2*t + a3/t + a4*l + a5/t**2 + a6*t**2
    lkw = an(293.29227, 0.1360833, -10576.913, -123.73158, 0, -6.996455e-5)
    lka_nh4 = an(0.6322, -0.001225, -2835.76, 0, 0, 0)
    lka_n2h5 = -(mp.mpf('14.44785') - mp.mpf('0.0216667')*t)
    lk2 = -an(107.8871, 0.03252849, -5151.79, -38.92561, 563713.9, 0)
    lk1 = -an(464.1965, 0.09344813, -26986.16, -165.75951, 2248628.9, 0) - lk2
    out = dict(kw=lkw, kb=lkw-lka_nh4, kb2=lkw-lka_n2h5, k1=lk1, k2=lk2)
    for name, (_, _, lka) in AMINES.items(): out[name] = lkw - lka(t)
    for name, (_, _, lka) in ACIDS.items(): out[name] = lka(t)
    return out
# The amines (Ka of BH+) and the organic acids (Ka of HA): molar mass, the
# ion's conductance at 25 °C (temperature parameter 0) and log10 Ka(T).
def organic(pka25, f):
    f25 = f(mp.mpf('298.15'))
    return lambda t: -mp.mpf(pka25) + f(t) - f25
def dma(t):
    R, dh, dcp, t0 = mp.mpf('8.314462618'), 50800, 116, mp.mpf('298.15')
    return -mp.mpf('10.77') + (-dh/R*(1/t - 1/t0) + dcp/R*(mp.log(t/t0) + t0/t - 1))/mp.log(10)
AMINES = dict(morpholine=(87.12, 39.8, lambda t: -(mp.mpf('1663.29')/t + mp.mpf('4.1724') - mp.mpf('0.0042239')*t)),
              ethanolamine=(61.08, 42.7, lambda t: -(mp.mpf('2677.91')/t + mp.mpf('0.3869') + mp.mpf('0.0004277')*t)),
              dimethylamine=(45.08, 52.0, dma))
ACIDS = dict(acetate=(59.04, 40.9, organic('4.756', lambda t: -mp.mpf('96.597') - mp.mpf('0.034535')*t + mp.mpf('1975.3')/t + mp.mpf('38.593')*mp.log10(t) + mp.mpf('30.85')/t**2)),
             formate=(45.02, 54.6, organic('3.745', lambda t: -mp.mpf('94.187') - mp.mpf('0.034616')*t + mp.mpf('1891.8')/t + mp.mpf('38.145')*mp.log10(t) + mp.mpf('29.547')/t**2)),
             glycolate=(75.04, 40.9, organic('3.83', lambda t: -mp.mpf('99.557') - mp.mpf('0.0368')*t + mp.mpf('1955.1')/t + mp.mpf('40.462')*mp.log10(t) + mp.mpf('30.537')/t**2)))
for name, (_, _, lka) in AMINES.items(): K25[name] = K25['kw']/mp.power(10, lka(mp.mpf('298.15')))
for name, (_, _, lka) in ACIDS.items(): K25[name] = mp.power(10, lka(mp.mpf('298.15')))
def K(T):
    if T == 25: return K25
    a, b = logk(T), logk(25)
    return {n: K25[n]*mp.power(10, a[n]-b[n]) for n in K25}
M = dict(nh3=17.0304, n2h4=32.0, co2=43.9988, na=22.98977, cl=35.453, so4=96.06,
         **{n: v[0] for n, v in AMINES.items()}, **{n: v[0] for n, v in ACIDS.items()})
LAM = dict(h=349.65, oh=198.0, nh4=73.5, n2h5=59.0, hco3=44.5, co3=138.6, na=50.08, cl=76.31, so4=160.0,
           **{n + 'H': v[1] for n, v in AMINES.items()}, **{n: v[1] for n, v in ACIDS.items()})
def pmul(a, b):
    r = [mp.mpf(0)]*(len(a)+len(b)-1)
    for i,x in enumerate(a):
        for j,y in enumerate(b): r[i+j] += x*y
    return r
def padd(*ps):
    n = max(len(p) for p in ps); r = [mp.mpf(0)]*n
    for p in ps:
        for i,x in enumerate(p): r[i] += x
    return r
def solve_h(tot, k):
    # The balance times h and every denominator, in ascending powers of h:
    # each base b gives c Kb h / (Kb h + Kw), each acid a c Ka / (h + Ka).
    # Only the solutes present, which keeps the degree low.
    bases = [(n, kn) for n, kn in [('nh3', 'kb'), ('n2h4', 'kb2')] + [(n, n) for n in AMINES]
             if tot[n] != 0]
    acids = [n for n in ACIDS if tot[n] != 0]
    dens = [[k['kw'], k[kn]] for _, kn in bases] + [[k[n], 1] for n in acids] + \
           [[k['k1']*k['k2'], k['k1'], 1]]
    def times_all_but(p, skip):
        for i, d in enumerate(dens):
            if i != skip: p = pmul(p, d)
        return p
    S = tot['na'] - tot['cl'] - 2*tot['so4']
    terms = [times_all_but([0, 0, 1], None), times_all_but([0, S], None),
             [-x for x in times_all_but([k['kw']], None)]]
    for i, (n, kn) in enumerate(bases):
        terms.append(times_all_but([0, 0, tot[n]*k[kn]], i))
    for j, n in enumerate(acids):
        terms.append(times_all_but([0, -tot[n]*k[n]], len(bases) + j))
    terms.append(times_all_but([0, -tot['co2']*k['k1']], len(dens) - 1))
    terms[-1] = pmul(terms[-1], [2*k['k2'], 1])
    poly = padd(*terms)
    while poly and poly[-1] == 0: poly.pop()
    roots = mp.polyroots(list(reversed(poly)), maxsteps=800, extraprec=800)
    pos = [mp.re(r) for r in roots if abs(mp.im(r)) < 1e-30 * (abs(r)+1e-300) and mp.re(r) > 0]
    assert len(pos) == 1, pos
    return pos[0]
def species(h, tot, k):
    oh = k['kw']/h
    d = h*h + k['k1']*h + k['k1']*k['k2']
    s = dict(h=h, oh=oh, nh4=tot['nh3']*k['kb']*h/(k['kb']*h+k['kw']), n2h5=tot['n2h4']*k['kb2']*h/(k['kb2']*h+k['kw']),
             hco3=tot['co2']*k['k1']*h/d, co3=tot['co2']*k['k1']*k['k2']/d, na=tot['na'], cl=tot['cl'], so4=tot['so4'])
    for n in AMINES: s[n + 'H'] = tot[n]*k[n]*h/(k[n]*h + k['kw'])
    for n in ACIDS: s[n] = tot[n]*k[n]/(h + k[n])
    return s
def cond(s): return 1000*sum(LAM[n]*s[n] for n in LAM)
# At a temperature: water's saturated-liquid density (IAPWS SR1-86) and
# viscosity (IAPWS 2008, no critical enhancement), each ion's conductance
# scaled by the fluidity and exp(d (1/T - 1/298.15)), per kg times rho.
RHO_B = [(1.99274064, 1), (1.09965342, 2), (-0.510839303, 5), (-1.75493479, 16),
         (-45.5170352, 43), (-6.74694450e5, 110)]
def rho(T):
    tau = 1 - (mp.mpf(T) + mp.mpf('273.15'))/mp.mpf('647.096')
    return 322*(1 + sum(b*mp.power(tau, mp.mpf(e)/3) for b, e in RHO_B))
H0 = [1.67752, 2.20462, 0.6366564, -0.241605]
H1 = {(0,0): 5.20094e-1, (1,0): 8.50895e-2, (2,0): -1.08374, (3,0): -2.89555e-1,
      (0,1): 2.22531e-1, (1,1): 9.99115e-1, (2,1): 1.88797, (3,1): 1.26613, (5,1): 1.20573e-1,
      (0,2): -2.81378e-1, (1,2): -9.06851e-1, (2,2): -7.72479e-1, (3,2): -4.89837e-1,
      (4,2): -2.57040e-1, (0,3): 1.61913e-1, (1,3): 2.57399e-1, (0,4): -3.25372e-2,
      (3,4): 6.98452e-2, (4,5): 8.72102e-3, (3,6): -4.35673e-3, (5,6): -5.93264e-4}
def eta(T):
    tb = (mp.mpf(T) + mp.mpf('273.15'))/mp.mpf('647.096'); rb = rho(T)/322
    mu0 = 100*mp.sqrt(tb)/sum(h/tb**i for i, h in enumerate(H0))
    return mu0*mp.exp(rb*sum(h*(1/tb - 1)**i*(rb - 1)**j for (i, j), h in H1.items()))
DW = dict(h=838, oh=478, nh4=203, n2h5=203, hco3=-250, co3=-91, na=75, cl=216, so4=-64.6,
          **{n + 'H': 0 for n in AMINES}, **{n: 0 for n in ACIDS})
def cond_at(s, T):
    if T == 25: return cond(s)
    f = eta(25)/eta(T); x = 1/(mp.mpf(T) + mp.mpf('273.15')) - 1/mp.mpf('298.15')
    return 1000*rho(T)/rho(25)*sum(LAM[n]*f*mp.exp(DW[n]*x)*s[n] for n in LAM)
def totals(a): return {n: mp.mpf(a.get(n, 0))*mp.mpf('1e-6')/M[n] for n in M}
def sample(a, T):
    tot = totals(a)
    ph = -mp.log10(solve_h(tot, K(T)))
    s25 = species(solve_h(tot, K25), tot, K25)
    cx = dict(tot, nh3=0, n2h4=0, na=0, **{n: 0 for n in AMINES})
    dx = dict(cx, co2=0)  # the organic acids stay
    kt = K(T)
    at_t = [cond_at(species(solve_h(t_, kt), t_, kt), T) for t_ in (tot, cx, dx)]
    return (ph, cond(s25), cond(species(solve_h(cx, K25), cx, K25)),
            cond(species(solve_h(dx, K25), dx, K25)), *at_t)
def bisect(f, lo, hi, n=120):
    flo = f(lo)
    for _ in range(n):
        mid = mp.sqrt(lo*hi) if lo > 0 else (lo+hi)/2
        fm = f(mid)
        if (fm < 0) == (flo < 0): lo, flo = mid, fm
        else: hi = mid
    return (lo+hi)/2
def reverse(sc, cc, dcc, n2h4, na, agent=None, acids=None):
    """The agent's solutes (ppb), CO2, Cl and the pH from the readings, with
    the organic acids measured; the agent {solute: share by mass}."""
    agent = agent or dict(nh3=1)
    acids = acids or {}
    sc, cc, dcc = mp.mpf(sc), mp.mpf(cc), mp.mpf(dcc)
    base = {n: 0 for n in M}
    base.update({n: mp.mpf(v)*mp.mpf('1e-6')/M[n] for n, v in acids.items()})
    def c_of(t): return cond(species(solve_h(t, K25), t, K25))
    organic = c_of(base)
    a = bisect(lambda x: c_of(dict(base, cl=x)) - dcc, mp.mpf('1e-15'), mp.mpf(1)) if dcc > organic else 0
    co2 = bisect(lambda x: c_of(dict(base, cl=a, co2=x)) - cc, mp.mpf('1e-15'), mp.mpf(1)) if cc > dcc else 0
    t0 = dict(base, cl=a, co2=co2, n2h4=mp.mpf(n2h4)*mp.mpf('1e-6')/M['n2h4'], na=mp.mpf(na)*mp.mpf('1e-6')/M['na'])
    def dosed(ppb): return dict(t0, **{n: ppb*mp.mpf(w)*mp.mpf('1e-6')/M[n] for n, w in agent.items()})
    ppb = bisect(lambda x: c_of(dosed(x)) - sc, mp.mpf('1e-6'), mp.mpf('1e9'))
    h = solve_h(dosed(ppb), K25)
    return {n: ppb*w for n, w in agent.items()}, co2*M['co2']*1e6, a*M['cl']*1e6, -mp.log10(h)


def check_samples(n, calc):
    rows = []
    for i in range(n):
        # A third of the samples are an amine plant's, with organic acids.
        amine = random.random() < 1/3
        a = dict(nh3=10**random.uniform(0, 5) if random.random() < (0.3 if amine else 0.9) else 0,
                 n2h4=random.choice([0, 10**random.uniform(0, 3)]),
                 co2=random.choice([0, 10**random.uniform(0, 4)]),
                 na=random.choice([0, 0, 10**random.uniform(-1, 3)]),
                 cl=random.choice([0, 0, 10**random.uniform(-1, 3)]),
                 so4=random.choice([0, 0, 10**random.uniform(-1, 3)]))
        for name in AMINES:
            a[name] = 10**random.uniform(1, 4.5) if amine and random.random() < 0.6 else 0
        for name in ACIDS:
            a[name] = 10**random.uniform(-1, 2.5) if amine and random.random() < 0.5 else 0
        a = {k_: float('%.4g' % v) for k_, v in a.items()}
        T = round(random.uniform(0, 100), 1)
        rows.append((a, T))
    names = list(M)
    text = ','.join(n + '_ppb' for n in names) + ',temperature_c\n' + ''.join(
        ','.join(str(a[n]) for n in names) + ',%s\n' % T for a, T in rows)
    out = subprocess.run([calc, 'sample', '--csv', '-'], input=text.encode(),
                         capture_output=True, check=True).stdout.decode()
    worst = dict(ph=0, sc=0, cc=0, dcc=0, sc_t=0, cc_t=0, dcc_t=0)
    for (a, T), r in zip(rows, list(csv.DictReader(out.splitlines()))):
        ph, sc, cc, dcc, sc_t, cc_t, dcc_t = sample(a, T)
        worst['ph'] = max(worst['ph'], abs(float(r['ph']) - float(ph)))
        for name, v in (('sc', sc), ('cc', cc), ('dcc', dcc), ('sc_t', sc_t), ('cc_t', cc_t),
                        ('dcc_t', dcc_t)):
            worst[name] = max(worst[name], abs(float(r[name + '_us_cm'])/float(v) - 1))
    print(n, 'samples; worst |pH difference|', worst['ph'], '; worst relative SC, CC, DCC',
          worst['sc'], worst['cc'], worst['dcc'], '; at the temperature', worst['sc_t'],
          worst['cc_t'], worst['dcc_t'])


AGENTS = {'nh3': dict(nh3=1), 'ethanolamine': dict(ethanolamine=1), 'morpholine': dict(morpholine=1),
          'dimethylamine': dict(dimethylamine=1),
          'ethanolamine=5,nh3=1': dict(ethanolamine=mp.mpf(5)/6, nh3=mp.mpf(1)/6)}


def check_reverse(cases, calc):
    for text, agent in AGENTS.items():
        rows = [(6.4455, 0.5584, 0.1377, 50, 0, 0, 0)] if text == 'nh3' else []
        while len(rows) < cases:
            a = dict(co2=random.choice([0, 10**random.uniform(0, 3)]), n2h4=random.choice([0, 50]),
                     na=random.choice([0, 10**random.uniform(0, 2)]), cl=10**random.uniform(-1, 2.5),
                     acetate=random.choice([0, 10**random.uniform(0, 2)]),
                     formate=random.choice([0, 10**random.uniform(0, 1.5)]))
            ppb = 10**random.uniform(2.5, 4.5)
            a.update({n: ppb*float(w) for n, w in agent.items()})
            ph, sc, cc, dcc, *_ = sample(a, 25)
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
                worst['agent'] = max(worst['agent'], abs(float(o[n + '_ppb'])/float(v) - 1))
            if co2 > 1e-3: worst['co2'] = max(worst['co2'], abs(float(o['co2_ppb'])/float(co2) - 1))
            if cl > 1e-3: worst['cl'] = max(worst['cl'], abs(float(o['cl_ppb'])/float(cl) - 1))
            worst['ph'] = max(worst['ph'], abs(float(o['ph']) - float(ph)))
        print(len(rows), 'reverse cases with --agent', text, '; worst relative agent, CO2, Cl:',
              worst['agent'], worst['co2'], worst['cl'], '; worst pH:', worst['ph'])
        if text == 'nh3':
            print('the contamination issue\'s case:', out[0])


if __name__ == "__main__":
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    random.seed(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    calc = sys.argv[4] if len(sys.argv) > 4 else "build/cli/korvela-calc"
    check_samples(samples, calc)
    check_reverse(cases, calc)
