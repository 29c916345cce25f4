## The demo fit on a sample run written by mkpsibin and read with bingrab: the damped cosine of
## the sample's asymmetry is found within its errors.
1;

## The sample run's histograms, with the demo on the path.
function [histos, t] = sample_run ()
  tool = fullfile (getenv ("MUSR_BIN_DIR"), "mkpsibin");
  if (! exist (tool, "file") || ! exist ("bingrab"))
    skip_case ("mkpsibin or bingrab is not built");
  endif
  addpath (fullfile (getenv ("MUSR_SOURCE_DIR"), "demo"));
  file = [tempname() ".bin"];
  [st, text] = system (sprintf ("'%s' '%s' histos=4 bins=2000 res=8 counts=decay", tool, file));
  assert (st, 0, text);
  [histos, t] = bingrab (file);
  delete (file);
endfunction

function case_demo_fits_the_sample_run ()
  [histos, t] = sample_run ();
  out = evalc ("[par, err, chi] = fit_demo (histos, t);");
  assert (! isempty (strfind (out, "asym   ")));
  ## The sample: asymmetry 0.22 damped by exp(-0.15 t), 1.355 MHz, phase 0 (histograms 1 and 3).
  want = [0.22 0.15 1.355 0];
  assert (all (abs (par - want) < 5 * err), sprintf ("%s +- %s", mat2str (par, 5), mat2str (err, 3)));
  assert (all (err > 0));
  assert (chi / (2000 / 4) < 1.5);
endfunction

## Unequal counters (the backward one at a twentieth): the asymmetry reaches its bound, and
## MINUIT's warning about it is shown, not swallowed with the rest of its console; the starting
## amplitude is inside its bounds, so MINUIT has no starting value to move.
function case_demo_shows_minuit_warnings ()
  [histos, t] = sample_run ();
  histos(:, 3) = round (0.05 * histos(:, 3));
  out = evalc ("fit_demo (histos, t);");
  assert (! isempty (strfind (out, "\n  MINUIT: WARNING -   - ABOVE PARAMETER IS AT LIMIT.\n")), out);
  assert (isempty (strfind (out, "OUTSIDE LIMITS")), out);
endfunction

run_cases ({"case_demo_fits_the_sample_run", "case_demo_shows_minuit_warnings"});
