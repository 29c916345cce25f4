## Benchmark: fitgate (MIGRAD and HESSE) against Octave's fminsearch on a muSR-like fit.
## Run: octave-cli --path build/mex bench/fitgate_bench.m
1;

function f = bench_chi2 (p, data)
  global BENCH_CALLS
  BENCH_CALLS += 1;
  t = data(:, 1);
  model = p(1) * exp (-p(2) * t) .* cos (2 * pi * p(3) * t + p(4));
  f = sum (((data(:, 2) - model) ./ data(:, 3)) .^ 2);
endfunction

## 2000 bins of 5 ns with errors growing as the muons decay, as a GPS-like asymmetry.
function data = bench_data ()
  t = (0:1999)' * 0.005;
  s = 0.004 * exp (t / (2 * 2.197));
  randn ("state", 432);
  y = 0.23 * exp (-0.4 * t) .* cos (2 * pi * 1.356 * t + 0.25) + s .* randn (size (t));
  data = [t, y, s];
endfunction

global BENCH_CALLS
data = bench_data ();
start = [0.2, 0.6, 1.3, 0.0];
repeats = 5;

times = zeros (1, repeats);
for r = 1:repeats
  BENCH_CALLS = 0;
  tic ();
  evalc ("[p_fg, e_fg, chi_fg] = fitgate ('bench_chi2', start, data, '-c', 'MIGRAD; HESSE');");
  times(r) = toc ();
endfor
calls_fg = BENCH_CALLS;
time_fg = median (times);

opts = optimset ("TolX", 1e-8, "TolFun", 1e-8, "MaxFunEvals", 20000, "MaxIter", 20000);
fun = @(p) bench_chi2 (p, data);
for r = 1:repeats
  BENCH_CALLS = 0;
  tic ();
  [p_fm, chi_fm] = fminsearch (fun, start, opts);
  times(r) = toc ();
endfor
calls_fm = BENCH_CALLS;
time_fm = median (times);

printf ("muSR-like fit, %d bins, 4 parameters, start %s\n", rows (data), mat2str (start));
printf ("%-12s %10s %12s %16s\n", "method", "fcn calls", "time (ms)", "chi-square");
printf ("%-12s %10d %12.1f %16.6f\n", "fitgate", calls_fg, 1e3 * time_fg, chi_fg);
printf ("%-12s %10d %12.1f %16.6f\n", "fminsearch", calls_fm, 1e3 * time_fm, chi_fm);
printf ("fitgate    values %s\n", mat2str (p_fg, 7));
printf ("fitgate    errors %s\n", mat2str (e_fg, 3));
printf ("fminsearch values %s (no errors, no covariance)\n", mat2str (p_fm, 7));
