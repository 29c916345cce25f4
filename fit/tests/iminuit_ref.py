"""Reference fit of the damped-cosine chi-square with iminuit: reads t, y, sigma and a start."""
import sys

import numpy as np
from iminuit import Minuit


def main(data_file, start_file):
    t, y, s = np.loadtxt(data_file, unpack=True)
    start = np.loadtxt(start_file)

    def chi2(a0, lam, freq, phase):
        model = a0 * np.exp(-lam * t) * np.cos(2 * np.pi * freq * t + phase)
        return float(np.sum(((y - model) / s) ** 2))

    m = Minuit(chi2, *start)
    m.errordef = Minuit.LEAST_SQUARES
    m.tol = 1e-6
    m.strategy = 1
    m.migrad()
    m.hesse()
    for v, e in zip(m.values, m.errors):
        print("%.17g %.17g" % (v, e))
    print("%.17g %.17g" % (m.fval, 1.0 if m.valid else 0.0))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
