## f = fit_check_chi2 (x): Rosenbrock's valley, a fit with a known minimum at [1 1].
function f = fit_check_chi2 (x)
  f = 100 * (x(2) - x(1) ^ 2) ^ 2 + (1 - x(1)) ^ 2;
endfunction
