## -*- texinfo -*-
## @deftypefn {} {@var{ok} =} show_run (@var{filename})
## @deftypefnx {} {@var{ok} =} show_run (@var{filename}, @var{forward}, @var{backward})
## @deftypefnx {} {@var{ok} =} show_run (@var{filename}, @var{forward}, @var{backward}, @var{picture})
## Reads one run file with the loader its contents call for (read_run), prints its header and a
## line per histogram, fits the asymmetry of its forward and backward groups (fit_run), says in
## words how the fit went and draws the asymmetry with the fitted curve into the PNG file
## @var{picture} (none when it is empty or not given).
##
## The groups are @var{forward} and @var{backward} when given (lists of histogram numbers, as
## numbers or as text such as "1,3" or "1-48"), else those the run's histogram names call
## "Forw" and "Back", else the first and the second half of the histograms.  @var{ok} is false
## when the file could not be read or the groups given are not histograms of the run.
## @end deftypefn
function ok = show_run (filename, forward, backward, picture)
  if (nargin < 3)
    forward = backward = [];
  endif
  if (nargin < 4)
    picture = "";
  endif
  ok = false;
  try
    run = read_run (filename);
  catch err
    if (! strcmp (err.identifier, "demo:unreadable"))
      rethrow (err);
    endif
    printf ("%s\n", err.message);
    return;
  end_try_catch
  ok = true;
  describe_run (filename, run);
  if (columns (run.histos) < 2)
    printf ("One histogram only: no asymmetry to fit.\n");
    return;
  endif
  try
    [forward, backward, how] = pick_groups (run, forward, backward);
  catch err
    if (! strcmp (err.identifier, "demo:groups"))
      rethrow (err);
    endif
    printf ("%s\n", err.message);
    ok = false;
    return;
  end_try_catch
  printf ("\nForward %s, backward %s: %s.\n", group_text (forward, run.names),
          group_text (backward, run.names), how);
  try
    fit = fit_run (run, forward, backward);
  catch err
    if (! strcmp (err.identifier, "demo:unfittable"))
      rethrow (err);
    endif
    printf ("No fit: %s\n", err.message);
    return;
  end_try_catch
  report (fit, run);
  if (! isempty (picture))
    draw (fit, picture);
  endif
endfunction

function describe_run (filename, run)
  printf ("%s: %s file read with %s: %d histograms of %d bins, bin width %g ps\n", filename,
          run.format, run.loader, columns (run.histos), rows (run.histos), run.bin_ps);
  disp (run.head);
  shown = min (columns (run.histos), 16);
  for h = 1:shown
    [peak, at] = max (run.histos(:, h));
    name = "";
    if (h <= numel (run.names))
      name = run.names{h};
    endif
    printf ("histogram %2d %-4s: %10d counts, peak %8d at bin %5d, last bin %6d\n", h, name,
            sum (run.histos(:, h)), peak, at - 1, run.histos(end, h));
  endfor
  if (shown < columns (run.histos))
    printf ("... and %d histograms more, %d counts in all\n", columns (run.histos) - shown,
            sum (run.histos(:)));
  endif
endfunction

## The groups named by hand, else by the histogram names, else the two halves.
function [forward, backward, how] = pick_groups (run, forward, backward)
  n = columns (run.histos);
  if (! isempty (forward) || ! isempty (backward))
    forward = histogram_list (forward, n, "forward");
    backward = histogram_list (backward, n, "backward");
    if (! isempty (intersect (forward, backward)))
      error ("demo:groups", "The forward and backward groups share histograms %s.",
             mat2str (intersect (forward, backward)));
    endif
    how = "as given";
    return;
  endif
  if (! isempty (run.names))
    forward = find (strncmpi (run.names, "forw", 4));
    backward = find (strncmpi (run.names, "back", 4));
    if (! isempty (forward) && ! isempty (backward))
      how = "by the histogram names in the header";
      return;
    endif
  endif
  half = floor (n / 2);
  forward = 1:half;
  backward = half + (1:half);
  how = "the run names no groups, so the first half is forward, the second backward";
endfunction

## Histogram numbers from numbers or from text such as "1,3", "1-48" or "2:4".
function list = histogram_list (spec, n, what)
  if (ischar (spec))
    list = [];
    for part = regexp (strtrim (spec), "[,\\s]+", "split")
      range = str2double (regexp (part{1}, "[-:]", "split"));
      if (isempty (part{1}) || any (isnan (range)) || numel (range) > 2)
        error ("demo:groups", "The %s group \"%s\" is not a list of histogram numbers (such as 1,3 or 1-48).",
               what, spec);
      endif
      list = [list, range(1):range(end)];
    endfor
  else
    list = spec(:)';
  endif
  if (isempty (list) || any (list != fix (list)) || any (list < 1 | list > n))
    error ("demo:groups", "The %s group must name histograms between 1 and %d.", what, n);
  endif
  list = unique (list, "stable");
endfunction

function text = group_text (list, names)
  if (numel (list) > 1 && isequal (list, list(1):list(end)))
    text = sprintf ("histograms %d-%d", list(1), list(end));
  elseif (numel (list) > 1)
    text = ["histograms " strjoin(arrayfun (@num2str, list, "UniformOutput", false), ",")];
  else
    text = sprintf ("histogram %d", list);
  endif
  if (numel (list) <= 4 && all (list <= numel (names)) && ! any (cellfun (@isempty, names(list))))
    text = sprintf ("%s (%s)", text, strjoin (names(list), ", "));
  endif
endfunction

function report (fit, run)
  c = fit.counts;
  printf ("t0 at bin %d (%s); %s\n", c.t0 - 1, fit.t0_how, strjoin (fit.notes, "; "));
  width_ns = 1e3 * fit.pack * c.bin_us;
  printf ("Fit from %.3g to %.3g us after t0: %d bins of %.4g ns\n", fit.data(1, 1),
          fit.data(end, 1), rows (fit.data), width_ns);
  if (fit.transverse)
    printf (["Transverse field %s (%s): damped cosine with detector balance alpha and a " ...
             "flat baseline, from %.4f MHz\n"], run.field_text, run.geometry, fit.expected_MHz);
  else
    printf (["%s (%s): exponential relaxation without oscillation, with detector balance " ...
             "alpha (a flat baseline cannot be told apart from alpha without a precession)\n"], ...
            field_words (run), run.geometry);
  endif
  if (fit.transverse)
    printf ("fitted with fitgate (MIGRAD, HESSE), alpha first with the baseline at 0, then the baseline:\n");
  else
    printf ("fitted with fitgate (MIGRAD, HESSE):\n");
  endif
  printf ("  MIGRAD %s", ifelse_text (fit.converged, "converged", "did not converge"));
  if (isempty (fit.at_limit))
    printf ("; no parameter stopped at a limit");
  else
    printf ("; stopped at a limit: %s", strjoin (fit.at_limit, ", "));
  endif
  printf ("; reduced chi-square %.3f\n", fit.reduced_chi);
  for k = 1:numel (fit.warnings)
    printf ("  MINUIT: %s\n", fit.warnings{k});
  endfor
  if (fit.describes)
    for k = 1:numel (fit.par)
      printf ("  %-7s = %10.5f +- %8.5f %s%s\n", fit.names{k}, fit.par(k), fit.err(k),
              fit.units{k}, remark (fit, k));
    endfor
  else
    printf ("The model does not describe this run (%s): the fitted values are no result.\n",
            failure_reasons (fit));
  endif
  printf ("  chi-square = %.2f for %d degrees of freedom\n", fit.chi, fit.ndf);
  if (fit.describes && ! isempty (fit.correlated))
    printf (["Strongly correlated: %s. The run does not tell these apart, so neither value " ...
             "means much on its own.\n"], strjoin (fit.correlated, ", "));
  endif
  if (fit.describes && fit.transverse)
    printf ("The precession at %.4f MHz means %.1f G; the header says %s.\n", fit.par(3),
            fit.par(3) / 0.013554, run.field_text);
  elseif (fit.describes && fit.par(1) < 0)
    printf ("The asymmetry is negative: forward and backward may be the other way round.\n");
  endif
endfunction

function text = remark (fit, k)
  text = "";
  if (any (strcmp (fit.at_limit, fit.names{k})))
    text = "   (at its limit)";
  elseif (fit.transverse && strcmp (fit.names{k}, "alpha"))
    text = "   (fitted first, with the baseline held at 0)";
  endif
endfunction

function text = failure_reasons (fit)
  reasons = {};
  if (! fit.converged)
    reasons{end+1} = "MIGRAD did not converge";
  endif
  if (! isempty (fit.failed_limits))
    reasons{end+1} = ["at a limit: " strjoin(fit.failed_limits, ", ")];
  endif
  if (fit.reduced_chi >= 1.5)
    reasons{end+1} = sprintf ("reduced chi-square %.3f is 1.5 or more", fit.reduced_chi);
  elseif (fit.reduced_chi <= 0.5)
    reasons{end+1} = sprintf ("reduced chi-square %.3f is too small for counts of this kind",
                              fit.reduced_chi);
  endif
  if (! fit.errors_ok)
    reasons{end+1} = "HESSE found no valid errors";
  endif
  text = strjoin (reasons, "; ");
endfunction

function text = field_words (run)
  if (isfinite (run.field_G) && run.field_G != 0)
    text = sprintf ("Field %s", run.field_text);
  else
    text = "Zero field";
  endif
endfunction

function text = ifelse_text (cond, yes, no)
  if (cond)
    text = yes;
  else
    text = no;
  endif
endfunction

## The asymmetry corrected for alpha, with its errors, in coarser bins for the eye, and the fitted
## curve; drawn through gnuplot without a display and written as a PNG file.
function draw (fit, picture)
  p = fit.par;
  alpha = p(ifelse_text (numel (p) == 6, 5, 3));
  d = fit.display;
  a = 1 + alpha;
  c = 1 - alpha;
  A = (a * d(:, 2) - c) ./ (a - c * d(:, 2));
  sA = 4 * alpha ./ (a - c * d(:, 2)) .^ 2 .* d(:, 3);
  t = linspace (0, fit.data(end, 1), 2000)';
  [~, curve] = asymmetry_model (p, t);
  if (fit.describes)
    state = sprintf ("reduced chi-square %.3f", fit.reduced_chi);
  else
    state = "does not describe the run";
  endif
  if (fit.transverse)
    model = sprintf ("damped cosine, %.4f MHz", p(3));
  else
    model = "exponential relaxation";
  endif
  ok_ = false;
  msg_ = "";
  ## The file's name stays out of the title: gnuplot would take its underscores for subscripts.
  label = sprintf ("%s; %s", model, state);
  printed = evalc ("try, plot_to_png (picture, d(:, 1), A, sA, t, curve, label); ok_ = true; catch err_, msg_ = err_.message; end_try_catch");
  listing = dir (picture);
  if (ok_ && isscalar (listing) && listing.bytes > 0)
    printf ("Picture of the asymmetry and the fit: %s\n", picture);
  else
    printf ("No picture: %s\n", strtrim (regexprep ([msg_ " " printed], "\\s+", " ")));
  endif
endfunction

function plot_to_png (picture, t, A, sA, tt, curve, label)
  graphics_toolkit ("gnuplot");
  folder = fileparts (picture);
  if (! isempty (folder) && ! exist (folder, "dir"))
    mkdir (folder);
  endif
  h = figure ("visible", "off");
  unwind_protect
    errorbar (t, A, sA, "o");
    set (get (gca, "children"), "markersize", 2, "color", [0.1 0.3 0.7]);
    hold on;
    plot (tt, curve, "-", "color", [0.85 0.1 0.1], "linewidth", 2);
    xlabel ("time after t0 (us)");
    ylabel ("asymmetry");
    ## gnuplot's fonts come out large in a PNG: small sizes keep the title on the picture.
    set (gca, "fontsize", 7);
    title (label, "fontsize", 7);
    xlim ([0, max(tt)]);
    grid on;
    print (h, "-dpngcairo", "-S900,540", picture);
  unwind_protect_cleanup
    close (h);
  end_unwind_protect
endfunction
