## -*- texinfo -*-
## @deftypefn {} {@var{fit} =} fit_run (@var{run}, @var{forward}, @var{backward})
## Fits the asymmetry of the forward and backward groups (lists of histogram numbers) of a run
## that read_run returned, with fitgate (MIGRAD, HESSE).
##
## t0 is the prompt peak (at a pulsed source: the middle of the rising edge); the background is
## the mean of the counts before t0 where there is room for it; the fit starts after the prompt
## peak and spans at most 10 us, in bins of about 10 ns.  The model is asymmetry_model's: a
## damped cosine over a flat baseline, with its starting frequency from the field, for a
## transverse-field run; a relaxation without oscillation otherwise; both with the detector
## balance alpha.  @var{fit} holds the data, the parameters and the verdict of the fit.
## @end deftypefn
function fit = fit_run (run, forward, backward)
  bin_us = run.bin_ps * 1e-6;
  [F, B, t0, first, last, notes, t0_how] = group_counts (run, forward, backward, bin_us);
  fit.pack = max (1, round (10000 / run.bin_ps));
  fit.counts = struct ("F", F, "B", B, "t0", t0, "first", first, "last", last, "bin_us", bin_us);
  nparams = 3 + 3 * run.transverse;
  if (last - first + 1 < fit.pack * (nparams + 1))
    error ("demo:unfittable", "t0 (bin %d) leaves no room for a fit before the end of the histograms.",
           t0 - 1);
  endif
  fit.notes = notes;
  fit.t0_how = t0_how;
  data = asymmetry_data (fit.counts, fit.pack);
  fit.data = data;
  fit.ndf = rows (data) - nparams;
  if (fit.ndf < 1)
    error ("demo:unfittable", "%d asymmetry bins are too few to fit %d parameters.", rows (data),
           nparams);
  endif
  fit.transverse = run.transverse;
  fit.expected_MHz = NaN;
  if (run.transverse)
    fit.expected_MHz = 0.013554 * abs (run.field_G);
    fit.names = {"asym", "lambda", "freq", "phase", "alpha", "baseline"};
    fit.units = {"", "1/us", "MHz", "rad", "", ""};
    ## Parameter numbers, steps, lower and upper bounds (0 0: none).
    f0 = fit.expected_MHz;
    fit.bounds = [1 0.01  0        0.5
                  2 0.01  0        20
                  3 0.01*f0 0.5*f0 1.5*f0
                  4 0.1   0        0
                  5 0.01  0.1      10
                  6 0.01  -0.5     0.5];
  else
    fit.names = {"asym", "lambda", "alpha"};
    fit.units = {"", "1/us", ""};
    fit.bounds = [1 0.01 -0.5 0.5
                  2 0.01 0    20
                  3 0.01 0.1  10];
  endif
  fit.start = starting_values (data, fit.expected_MHz, fit.bounds);
  if (run.transverse)
    ## alpha and the baseline both shift the raw asymmetry and would trade one for the other:
    ## alpha first with the baseline held at 0, then the baseline with alpha held.
    [par1, err1, ~, ~, text1, ok1] = minimise (fit.start, data, fit, "FIX 6; MIGRAD 10000; HESSE");
    [fit.par, fit.err, fit.chi, fit.cov, text2, ok2] = minimise (par1, data, fit,
                                                                 "FIX 5; MIGRAD 10000; HESSE");
    fit.err(5) = err1(5);
    fit.minuit = [text1 text2];
    fit.converged = ok1 && ok2;
  else
    [fit.par, fit.err, fit.chi, fit.cov, fit.minuit, fit.converged] = ...
      minimise (fit.start, data, fit, "MIGRAD 10000; HESSE");
  endif
  ## Coarser bins for the picture: about 150 points.
  fit.display = asymmetry_data (fit.counts, fit.pack * max (1, ceil (rows (data) / 150)));
  fit = verdict (fit);
endfunction

## Forward and backward sums of the groups (structures of counts and background per bin),
## aligned on their prompt peaks at a continuous source; t0 and the first and last bins of the
## fit (1-based bins).
function [F, B, t0, first, last, notes, t0_how] = group_counts (run, forward, backward, bin_us)
  h = double (run.histos(:, [forward(:); backward(:)]'));
  notes = {};
  if (run.pulsed)
    total = sum (h, 2);
    [top, at] = max (total);
    t0 = find (total(1:at) < top / 2, 1, "last") + 1;
    if (isempty (t0))
      t0 = 1;
    endif
    first = find (total(t0:at) >= 0.95 * top, 1) + t0;
    t0_how = "middle of the rising edge";
  else
    [h, t0, shift, t0_how] = align_prompt_peaks (h);
    first = t0 + max (3, ceil (0.012 / bin_us));
    if (any (shift))
      notes{end+1} = sprintf ("prompt peaks aligned (shifts of up to %d bin%s)", max (shift),
                              repmat ("s", 1, max (shift) != 1));
    endif
  endif
  nf = numel (forward);
  F = sum (h(:, 1:nf), 2);
  B = sum (h(:, nf+1:end), 2);
  ## Leave out the last bins, which hold no good data in many files, and stay within 10 us.
  last = min (rows (h) - max (10, ceil (0.002 * rows (h))), first + floor (10 / bin_us));
  [F, B, note] = with_background (F, B, t0, run.pulsed, bin_us);
  notes{end+1} = note;
endfunction

## Each counter's prompt peak moved onto the earliest one, when every counter has one (a peak
## three times the counts just after it); else t0 is the peak of the sum.
function [h, t0, shift, how] = align_prompt_peaks (h)
  how = "prompt peak";
  [top, peaks] = max (h, [], 1);
  after = arrayfun (@(k) median (h(min (rows (h), peaks(k) + (5:25)), k)), 1:columns (h));
  if (! all (top > 3 * after))
    [~, t0] = max (sum (h, 2));
    how = "largest count: no prompt peak";
    shift = zeros (1, columns (h));
    return;
  endif
  shift = peaks - min (peaks);
  len = rows (h) - max (shift);
  aligned = zeros (len, columns (h));
  for k = 1:columns (h)
    aligned(:, k) = h(shift(k) + (1:len), k);
  endfor
  h = aligned;
  t0 = min (peaks);
endfunction

## The background: the mean of the bins before t0 (from a tenth of the way to 10 ns before it),
## when they are at least 20; none at a pulsed source, whose background is tiny.
function [F, B, note] = with_background (F, B, t0, pulsed, bin_us)
  lo = max (1, floor (0.1 * t0));
  hi = t0 - ceil (0.01 / bin_us);
  bf = bb = 0;
  note = "no background subtracted: no room before t0";
  if (! pulsed && hi - lo + 1 >= 20)
    bf = mean (F(lo:hi));
    bb = mean (B(lo:hi));
    note = sprintf ("background from bins %d-%d before t0: %.3g and %.3g counts per bin", lo - 1,
                    hi - 1, bf, bb);
  endif
  F = struct ("counts", F, "background", bf);
  B = struct ("counts", B, "background", bb);
endfunction

## Raw asymmetry (F - B) / (F + B) of the background-corrected counts and its error, in bins of
## pack counter bins from the first bin of the fit: data = [t, raw, sigma], t in us after t0.
function data = asymmetry_data (c, pack)
  f = c.F.counts;  bf = c.F.background;
  b = c.B.counts;  bb = c.B.background;
  nbins = floor ((c.last - c.first + 1) / pack);
  span = c.first + (0:pack * nbins - 1);
  f = sum (reshape (f(span), pack, nbins), 1)';
  b = sum (reshape (b(span), pack, nbins), 1)';
  ff = f - pack * bf;
  bbk = b - pack * bb;
  time = (c.first + pack * (0:nbins - 1)' + (pack - 1) / 2 - c.t0) * c.bin_us;
  ## Too few counts for Gaussian errors, or nothing left after the background: left out.
  ok = f >= 10 & b >= 10 & ff + bbk > 0;
  total = ff(ok) + bbk(ok);
  raw = (ff(ok) - bbk(ok)) ./ total;
  sigma = 2 * sqrt (bbk(ok) .^ 2 .* f(ok) + ff(ok) .^ 2 .* b(ok)) ./ total .^ 2;
  data = [time(ok), raw, sigma];
endfunction

## Starting values from weighted linear least squares at a few fixed relaxation rates: the
## constant gives alpha, the cosine and sine terms (at the field's frequency) the amplitude and
## the phase; every value is kept inside its bounds.
function start = starting_values (data, f0, bounds)
  t = data(:, 1);
  w = 1 ./ data(:, 3);
  best = Inf;
  for lambda = [0.02 0.05 0.1 0.2 0.5 1 2 5]
    e = exp (-lambda * t);
    if (isfinite (f0))
      X = [ones(size (t)), e .* cos(2 * pi * f0 * t), e .* sin(2 * pi * f0 * t)];
    else
      X = [ones(size (t)), e];
    endif
    coef = (X .* w) \ (data(:, 2) .* w);
    r = sum (((X * coef - data(:, 2)) .* w) .^ 2);
    if (r < best)
      best = r;
      choice = [lambda; coef];
    endif
  endfor
  c = max (-0.8, min (0.8, choice(2)));
  alpha = (1 - c) / (1 + c);
  scale = 1 - c ^ 2;
  if (isfinite (f0))
    amp = hypot (choice(3), choice(4)) / scale;
    start = [amp, choice(1), f0, atan2(-choice(4), choice(3)), alpha, 0];
  else
    amp = choice(3) / scale;
    if (abs (amp) < 0.01)
      amp = 0.01;
    endif
    start = [amp, choice(1), alpha];
  endif
  ## Inside the bounds by a hundredth of their range.
  for k = find (bounds(:, 3) < bounds(:, 4))'
    margin = 0.01 * (bounds(k, 4) - bounds(k, 3));
    start(k) = max (bounds(k, 3) + margin, min (bounds(k, 4) - margin, start(k)));
  endfor
endfunction

## One fitgate run in batch mode; converged when MIGRAD's last word was that it converged.
function [par, err, chi, cov, text, converged] = minimise (start, data, fit, commands)
  par = err = chi = cov = [];
  names = strjoin (fit.names, " ");
  stepbounds = fit.bounds;
  text = evalc ("[par, err, chi, cov] = fitgate ('asymmetry_chi2', start, data, '-n', names, '-s', stepbounds, '-c', commands, 'batch');");
  good = regexp (text, "MIGRAD MINIMIZATION HAS CONVERGED", "start");
  bad = regexp (text, "MIGRAD TERMINATED WITHOUT CONVERGENCE|CALL LIMIT EXCEEDED|MIGRAD FAILS TO FIND IMPROVEMENT", "start");
  converged = ! isempty (good) && (isempty (bad) || max (good) > max (bad));
endfunction

## Whether MIGRAD converged, which parameters stopped at a limit, MINUIT's warnings, the reduced
## chi-square, and whether the model describes the run.
function fit = verdict (fit)
  fit.warnings = minuit_warnings (fit.minuit);
  fit.at_limit = {};
  for k = 1:rows (fit.bounds)
    lo = fit.bounds(k, 3);  hi = fit.bounds(k, 4);
    if (lo < hi && numel (fit.par) >= k)
      near = 1e-4 * (hi - lo);
      if (fit.par(k) - lo < near || hi - fit.par(k) < near)
        fit.at_limit{end+1} = fit.names{k};
      endif
    endif
  endfor
  fit.correlated = correlated_pairs (fit);
  fit.errors_ok = all (fit.err > 0) && isempty (regexp (fit.minuit, "MNHESS FAILS|NOT POS", "once"));
  fit.reduced_chi = fit.chi / fit.ndf;
  ## A relaxation rate or a baseline at a bound still describes the run; an amplitude, a
  ## frequency or a balance there does not.
  fit.failed_limits = setdiff (fit.at_limit, {"lambda", "baseline"}, "stable");
  fit.describes = fit.converged && isempty (fit.failed_limits) && fit.errors_ok ...
                  && fit.reduced_chi > 0.5 && fit.reduced_chi < 1.5;
endfunction

## Pairs of free parameters whose correlation is 0.95 or more in size: the run does not tell
## them apart.
function pairs = correlated_pairs (fit)
  pairs = {};
  v = diag (fit.cov);
  for i = 1:numel (v)
    for j = i+1:numel (v)
      if (v(i) > 0 && v(j) > 0)
        rho = fit.cov(i, j) / sqrt (v(i) * v(j));
        if (abs (rho) >= 0.95)
          pairs{end+1} = sprintf ("%s and %s (%.3f)", fit.names{i}, fit.names{j}, rho);
        endif
      endif
    endfor
  endfor
endfunction
