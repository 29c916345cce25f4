## Loads one run file with bingrab and prints its header and a line per histogram; then fits
## the asymmetry of two opposite histograms when the fit demo is present.
function show_run (filename)
  [histos, t, head] = bingrab (filename);
  printf ("%s: %d histograms of %d bins, bin width %g ps\n", filename, columns (histos),
          rows (histos), t);
  disp (head);
  for h = 1:columns (histos)
    [peak, at] = max (histos(:, h));
    printf ("histogram %2d: %10d counts, peak %8d at bin %5d, last bin %6d\n", h,
            sum (histos(:, h)), peak, at - 1, histos(end, h));
  endfor
  if (exist ("fit_demo", "file") && columns (histos) >= 2)
    fit_demo (histos, t);
  endif
endfunction
