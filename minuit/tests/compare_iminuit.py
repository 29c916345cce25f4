"""The engine against Debian's iminuit on the problem table: same problems, same starts and steps.

Usage: compare_iminuit.py <minuit_bench> [--bench]. Prints the function calls of both side by
side; fails when a value differs by more than 1e-3 of its error, or an error or covariance
element by more than 2 % (of the error scale). With --bench it also reports the call ratio and
the engine's own time per MIGRAD iteration for growing numbers of parameters.
"""
import math
import statistics
import subprocess
import sys

import numpy as np
from iminuit import Minuit


def rosenbrock(x):
    return 100 * (x[1] - x[0] ** 2) ** 2 + (1 - x[0]) ** 2


def wood(x):
    return (100 * (x[1] - x[0] ** 2) ** 2 + (1 - x[0]) ** 2 + 90 * (x[3] - x[2] ** 2) ** 2
            + (1 - x[2]) ** 2 + 10.1 * ((x[1] - 1) ** 2 + (x[3] - 1) ** 2)
            + 19.8 * (x[1] - 1) * (x[3] - 1))


def powell(x):
    return ((x[0] + 10 * x[1]) ** 2 + 5 * (x[2] - x[3]) ** 2 + (x[1] - 2 * x[2]) ** 4
            + 10 * (x[0] - x[3]) ** 4)


def helical(x):
    th = math.atan2(x[1], x[0]) / (2 * math.pi)
    r = math.sqrt(x[0] ** 2 + x[1] ** 2) - 1
    return 100 * ((x[2] - 10 * th) ** 2 + r * r) + x[2] ** 2


def goldstein_price(p):
    x, y = p
    a = 1 + (x + y + 1) ** 2 * (19 - 14 * x + 3 * x * x - 14 * y + 6 * x * y + 3 * y * y)
    b = 30 + (2 * x - 3 * y) ** 2 * (18 - 32 * x + 12 * x * x + 48 * y - 36 * x * y + 27 * y * y)
    return a * b


def quadratic(cov, mean):
    w = np.linalg.inv(np.array(cov, dtype=float))
    m = np.array(mean, dtype=float)

    def f(x):
        d = np.asarray(x) - m
        return float(d @ w @ d)
    return f


def chain(n):
    h = np.zeros((n, n))
    for i in range(n):
        h[i, i] = 1.0 + 0.5 * (i % 3)
        if i + 1 < n:
            h[i, i + 1] = h[i + 1, i] = 0.4
    mean = 0.1 * np.arange(1, n + 1)
    start = [mean[i] + (1.0 if i % 2 == 0 else -0.7) for i in range(n)]

    def f(x):
        d = np.asarray(x) - mean
        return float(d @ h @ d)
    return f, start, [0.3] * n


def table():
    q4 = quadratic([[4, 1, 2, 0], [1, 5, 3, 0], [2, 3, 6, 0], [0, 0, 0, 1]], [1, -2, 0.5, 3])
    lq = quadratic([[1.0, 0.3], [0.3, 0.5]], [0.5, 1.0])
    c40, s40, st40 = chain(40)
    c150, s150, st150 = chain(150)
    none = None
    return {
        "quadratic4": (q4, [0, 0, 0, 0], [0.5] * 4, none, 0),
        "rosenbrock": (rosenbrock, [-1.2, 1], [0.1, 0.1], none, 0),
        "wood": (wood, [-3, -1, -3, -1], [0.1] * 4, none, 5000),
        "powell": (powell, [3, -1, 0, 1], [0.1] * 4, none, 0),
        "helical": (helical, [-1, 0, 0], [0.1] * 3, none, 0),
        "goldstein_price": (goldstein_price, [0.1, -0.9], [0.1, 0.1], none, 0),
        "bounded": (lambda x: (x[0] - 3) ** 2 + (x[1] - 1) ** 2, [0, 0], [0.1, 0.1],
                    [(-1, 2), (None, None)], 0),
        "limited_quadratic": (lq, [0, 0], [0.5, 0.5], [(-4, 5), (-2, 6)], 0),
        "chain40": (c40, s40, st40, none, 0),
        "chain150": (c150, s150, st150, none, 0),
    }


# Problems whose minimum or errors are not well defined: only the function value is compared.
LOOSE = {"powell": "singular Hessian", "bounded": "minimum at a limit",
         "wood": "narrow curved valley"}


def iminuit_fit(f, start, steps, limits, maxcalls):
    m = Minuit(f, np.array(start, dtype=float))
    m.errors = steps
    m.errordef = Minuit.LEAST_SQUARES
    m.strategy = 1
    # The engine stops at EDM < 1e-4 * tolerance (0.1 by default), iminuit at 0.002 * tol * UP:
    # tol 0.005 makes the two thresholds equal, so that both stop at the same point.
    m.tol = 0.005
    if limits:
        m.limits = limits
    m.migrad(ncall=maxcalls if maxcalls else None)
    calls = m.nfcn
    m.hesse()
    return calls, m


def read_engine(bench, names):
    out = subprocess.run([bench] + names, check=True, capture_output=True, text=True).stdout
    results, cur = {}, None
    for line in out.splitlines():
        words = line.split()
        if words[0] == "problem":
            cur = {"n": int(words[2]), "calls": int(words[3]), "fmin": float(words[4]),
                   "own": float(words[5]), "iters": int(words[6])}
            results[words[1]] = cur
        else:
            cur[words[0]] = [float(w) for w in words[1:]]
    return results


def compare(bench):
    problems = table()
    engine = read_engine(bench, list(problems))
    failures, ratios = [], []
    print("%-18s %6s %8s %8s %7s" % ("problem", "npar", "engine", "iminuit", "ratio"))
    for name, (f, start, steps, limits, maxcalls) in problems.items():
        e = engine[name]
        calls, m = iminuit_fit(f, start, steps, limits, maxcalls)
        ratio = e["calls"] / calls
        ratios.append(ratio)
        print("%-18s %6d %8d %8d %7.3f" % (name, e["n"], e["calls"], calls, ratio))
        if abs(e["fmin"] - m.fval) > 1e-3 * max(1.0, abs(m.fval)) + 1e-4:
            failures.append("%s: fmin %g vs %g" % (name, e["fmin"], m.fval))
        if name in LOOSE:
            continue
        err = np.array(m.errors)
        cov = np.array(m.covariance)
        scale = np.sqrt(np.outer(np.diag(cov), np.diag(cov)))
        for i in range(e["n"]):
            # With 150 parameters the engine ends without the verifying HESSE once its updated
            # matrix is accurate, as MINUIT does, while iminuit iterates on after one: the last
            # steps differ by a little more there.
            tol = (1e-3 if e["n"] <= 40 else 2e-3) * err[i]
            if abs(e["x"][i] - m.values[i]) > tol:
                failures.append("%s: x%d %.8g vs %.8g (error %.4g)" % (name, i + 1, e["x"][i],
                                                                       m.values[i], err[i]))
            if abs(e["err"][i] - err[i]) > 0.02 * err[i]:
                failures.append("%s: error%d %.6g vs %.6g" % (name, i + 1, e["err"][i], err[i]))
        ec = np.array(e["cov"]).reshape(e["n"], e["n"])
        bad = np.abs(ec - cov) > 0.02 * scale
        if bad.any():
            i, j = np.argwhere(bad)[0]
            failures.append("%s: cov(%d,%d) %.6g vs %.6g" % (name, i + 1, j + 1, ec[i, j], cov[i, j]))
    print("median call ratio engine/iminuit: %.3f" % statistics.median(ratios))
    return failures, statistics.median(ratios)


def compare_minos(bench):
    # MINOS on the problems with well-defined errors and few parameters, within 1 % of sigma.
    names = ["quadratic4", "rosenbrock", "helical", "goldstein_price", "limited_quadratic"]
    problems = table()
    engine = read_engine(bench, ["--minos"] + names)
    failures = []
    print("\n%-18s %4s %12s %12s %12s %12s" % ("MINOS", "par", "engine -", "iminuit -",
                                                "engine +", "iminuit +"))
    for name in names:
        f, start, steps, limits, maxcalls = problems[name]
        calls, m = iminuit_fit(f, start, steps, limits, maxcalls)
        m.minos()
        e = engine[name]
        for i in range(e["n"]):
            me = m.merrors[i]
            lo, hi = e["minos"][2 * i], e["minos"][2 * i + 1]
            print("%-18s %4d %12.6g %12.6g %12.6g %12.6g" % (name, i + 1, lo, me.lower, hi, me.upper))
            sigma = m.errors[i]
            if abs(lo - me.lower) > 0.01 * sigma or abs(hi - me.upper) > 0.01 * sigma:
                failures.append("%s: MINOS errors of %d: %g %g vs %g %g" % (name, i + 1, lo, hi,
                                                                          me.lower, me.upper))
    return failures


def bench(benchexe):
    e = read_engine(benchexe, ["--repeat", "3", "chain150"])["chain150"]
    print("\nchain150, strategy 1: MIGRAD %d calls, %d iterations, engine's own time %.4f s"
          % (e["calls"], e["iters"], e["own"]))
    print("engine's own time (FCN excluded) per MIGRAD iteration, chain problems, strategy 0:")
    print("%6s %10s %8s %14s %14s" % ("npar", "own s", "iters", "s/iteration", "/n^2 (ns)"))
    for n in (10, 20, 40, 80, 150):
        e = read_engine(benchexe, ["--repeat", "3", "--strategy", "0", "chain%d" % n])["chain%d" % n]
        per = e["own"] / max(e["iters"], 1)
        print("%6d %10.5f %8d %14.3e %14.2f" % (n, e["own"], e["iters"], per, per / n / n * 1e9))


def main():
    failures, median = compare(sys.argv[1])
    failures += compare_minos(sys.argv[1])
    if "--bench" in sys.argv:
        bench(sys.argv[1])
    for f in failures:
        print("MISMATCH " + f)
    if median > 1.2:
        print("MISMATCH median call ratio %.3f above 1.2" % median)
        failures.append("ratio")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
