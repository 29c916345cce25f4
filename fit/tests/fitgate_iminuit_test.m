## fitgate against iminuit on a muSR-like damped-cosine chi-square: same data, same start.
1;

function f = mu_chi2 (p, data)
  t = data(:, 1);
  model = p(1) * exp (-p(2) * t) .* cos (2 * pi * p(3) * t + p(4));
  f = sum (((data(:, 2) - model) ./ data(:, 3)) .^ 2);
endfunction

## Asymmetry-like data: 320 bins of 25 ns, errors growing with the muon decay.
function data = musr_like_data ()
  t = (0:319)' * 0.025;
  s = 0.01 * exp (t / (2 * 2.197));
  randn ("state", 20882);
  y = 0.22 * exp (-0.35 * t) .* cos (2 * pi * 1.356 * t + 0.3) + s .* randn (size (t));
  data = [t, y, s];
endfunction

function case_matches_iminuit ()
  ## Python is not built with the sanitizers that a test build may preload into Octave.
  python = "env -u LD_PRELOAD /usr/bin/python3";
  [st, ~] = system ([python " -c 'import iminuit' 2>/dev/null"]);
  if (st != 0)
    skip_case ("/usr/bin/python3 with iminuit is not available");
  endif
  data = musr_like_data ();
  start = [0.2, 0.5, 1.3, 0.0];
  dfile = [tempname() ".txt"];
  sfile = [tempname() ".txt"];
  fid = fopen (dfile, "w");
  fprintf (fid, "%.17g %.17g %.17g\n", data');
  fclose (fid);
  fid = fopen (sfile, "w");
  fprintf (fid, "%.17g ", start);
  fclose (fid);
  script = fullfile (fileparts (mfilename ("fullpath")), "iminuit_ref.py");
  [st, text] = system (sprintf ("%s '%s' '%s' '%s'", python, script, dfile, sfile));
  delete (dfile);
  delete (sfile);
  assert (st, 0, text);
  ref = str2num (text);
  assert (size (ref), [5 2]);
  assert (ref(5, 2), 1, "iminuit did not converge");
  names = "amp lambda freq phase";
  evalc ("[p, e, chi] = fitgate ('mu_chi2', start, data, '-n', names, '-c', 'MIGRAD 5000 0.001; HESSE');");
  for k = 1:4
    if (abs (p(k) - ref(k, 1)) > 1e-3 * ref(k, 2))
      error ("parameter %d: fitgate %.10g, iminuit %.10g (error %.3g)", k, p(k), ref(k, 1), ref(k, 2));
    endif
    if (abs (e(k) / ref(k, 2) - 1) > 0.02)
      error ("error %d: fitgate %.6g, iminuit %.6g", k, e(k), ref(k, 2));
    endif
  endfor
  assert (abs (chi - ref(5, 1)) < 1e-6 * ref(5, 1));
endfunction

run_cases ({"case_matches_iminuit"});
