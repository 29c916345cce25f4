## -*- texinfo -*-
## @deftypefn {} {[par, err, chi] =} fit_demo (@var{histos}, @var{t})
## @deftypefnx {} {[par, err, chi] =} fit_demo (@var{histos}, @var{t}, @var{pair})
## @deftypefnx {} {[par, err, chi] =} fit_demo (@var{histos}, @var{t}, @var{pair}, "interactive")
## Fits a damped cosine to the asymmetry of two histograms of a run with fitgate in batch mode
## (MIGRAD, HESSE), or with MINUIT's command prompt when "interactive" is given: type MINUIT
## commands (MIGRAD, HESSE, MINOS, SHOW PAR, SAVE, ...) and RETURN to get the results back.
##
## @var{histos} holds one histogram per column and @var{t} is the bin width in picoseconds, as
## bingrab returns them.  @var{pair} names the two histograms; by default the first one and the
## one opposite to it in a ring of detectors (the second of two, the third of four).  The
## asymmetry A = (F - B) / (F + B) of the background-corrected counts is fitted from t0 on with
## A(t) = asym * exp (-lambda * t) * cos (2 * pi * freq * t + phase), t in microseconds.
## @end deftypefn
function [par, err, chi] = fit_demo (histos, t, pair, mode)
  if (nargin < 3 || isempty (pair))
    pair = [1, 1 + floor(columns(histos) / 2)];
  endif
  interactive = nargin > 3 && strcmpi (mode, "interactive");
  [time, asym, sigma] = asymmetry (double (histos(:, pair(1))), double (histos(:, pair(2))), t);
  data = [time, asym, sigma];

  ## The starting amplitude inside its bounds: MINUIT would otherwise move it there itself.
  start = [min(0.45, max(abs(asym(1:min(20, end))))), 0.1, dominant_frequency(time, asym), 0];
  names = "asym lambda freq phase";
  ## Parameter numbers, steps, lower and upper bounds (0 0: none).
  stepbounds = [1 0.01  0  0.5
                2 0.01  0  10
                3 0.005 0  0
                4 0.1   0  0];
  if (interactive)
    [par, err, chi] = fitgate ("fit_demo_chi2", start, data, "-n", names, "-s", stepbounds);
  else
    minuit = evalc ("[par, err, chi] = fitgate ('fit_demo_chi2', start, data, '-n', names, '-s', stepbounds, '-c', 'MIGRAD; HESSE', 'batch');");
  endif

  printf ("\nAsymmetry of histograms %d and %d: %d bins of %.4g ns from t0\n", pair, rows (data),
          1e3 * min (diff (time)));
  if (interactive)
    printf ("damped cosine fitted with fitgate at MINUIT's prompt:\n");
  else
    printf ("damped cosine fitted with fitgate (MIGRAD, HESSE):\n");
  endif
  labels = strsplit (names);
  units = {"", "1/us", "MHz", "rad"};
  for k = 1:numel (par)
    printf ("  %-7s = %10.5f +- %8.5f %s\n", labels{k}, par(k), err(k), units{k});
  endfor
  printf ("  chi-square = %.2f for %d degrees of freedom\n", chi, rows (data) - numel (par));
  if (! interactive)
    cellfun (@(line) printf ("  MINUIT: %s\n", line), minuit_warnings (minuit));
  endif
endfunction

## Chi-square of the damped cosine over data = [t, A, sigma].
function f = fit_demo_chi2 (p, data)
  model = p(1) * exp (-p(2) * data(:, 1)) .* cos (2 * pi * p(3) * data(:, 1) + p(4));
  f = sum (((data(:, 2) - model) ./ data(:, 3)) .^ 2);
endfunction

## Asymmetry and its error from t0 on, in bins of at least 10 ns and at most 10 us after t0.
function [time, asym, sigma] = asymmetry (f, b, bin_ps)
  n = max (1, round (10000 / bin_ps));
  nbins = floor (rows (f) / n);
  f = sum (reshape (f(1:n * nbins), n, nbins), 1)';
  b = sum (reshape (b(1:n * nbins), n, nbins), 1)';
  width_us = n * bin_ps * 1e-6;
  [~, t0] = max (f + b);
  ## The background from the bins before t0 when there are enough, else from the last tenth.
  if (t0 > 50)
    range = 1:t0 - 10;
  else
    range = ceil (0.9 * nbins):nbins;
  endif
  first = t0 + (t0 > 50) * 3;
  last = min (nbins, first + floor (10 / width_us));
  keep = first:last;
  ff = f(keep) - mean (f(range));
  bb = b(keep) - mean (b(range));
  total = ff + bb;
  ok = total > 0 & f(keep) > 0 & b(keep) > 0;
  asym = (ff(ok) - bb(ok)) ./ total(ok);
  sigma = 2 * sqrt (bb(ok) .^ 2 .* f(keep)(ok) + ff(ok) .^ 2 .* b(keep)(ok)) ./ total(ok) .^ 2;
  time = (keep(ok)' - first) * width_us;
endfunction

## The frequency of the largest peak of the asymmetry's power spectrum, as a starting value.
function freq = dominant_frequency (time, asym)
  n = 4 * 2 ^ nextpow2 (numel (asym));
  power = abs (fft (asym - mean (asym), n)) .^ 2;
  [~, k] = max (power(2:floor (n / 2)));
  freq = k / (n * (time(2) - time(1)));
endfunction
