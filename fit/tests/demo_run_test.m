## demo/run end to end on the sample run, on a file of no known format and on the real facility
## runs: what it prints, its exit status, the picture, and no temporary file left behind.
1;

## Runs demo/run with the given arguments and a temporary folder of its own; fails unless that
## folder is empty afterwards, and unless the picture the demo announces is a PNG file, which is
## then removed.  The modules are built already (MUSR_MEX_DIR), so nothing builds.
function [status, out] = demo_run (varargin)
  tmp = tempname ();
  mkdir (tmp);
  unwind_protect
    cmd = sprintf ("TMPDIR='%s' '%s'", tmp, fullfile (getenv ("MUSR_SOURCE_DIR"), "demo", "run"));
    for i = 1:numel (varargin)
      cmd = [cmd " '" varargin{i} "'"];
    endfor
    [status, out] = system ([cmd " 2>&1"]);
    left = dir (tmp);
    left = {left(! ismember ({left.name}, {".", ".."})).name};
    assert (isempty (left), "demo/run left %s in its temporary folder", strjoin (left, ", "));
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (tmp, "s");
  end_unwind_protect
  assert (isempty (regexp (out, "(^|\n)error:", "once")), "Octave error in:\n%s", out);
  m = regexp (out, "\nPicture of the asymmetry and the fit: ([^\n]+\\.png)\n", "tokens", "once");
  if (! isempty (m))
    fid = fopen (m{1}, "rb");
    assert (fid >= 0, "no file %s", m{1});
    magic = fread (fid, 8, "uint8")';
    fclose (fid);
    delete (m{1});
    expect_eq (magic, [137 80 78 71 13 10 26 10], "PNG signature");
  endif
endfunction

## The value of "  NAME = VALUE +- ERROR UNIT" and the chi-square and degrees of freedom.
function [value, err] = printed_value (out, name)
  m = regexp (out, ["\n  " name " *= *(\\S+) \\+- *(\\S+)"], "tokens", "once");
  assert (! isempty (m), "no %s line in:\n%s", name, out);
  value = str2double (m{1});
  err = str2double (m{2});
endfunction

function [chi, ndf] = printed_chi (out)
  m = regexp (out, "\n  chi-square = (\\S+) for (\\d+) degrees of freedom\n", "tokens", "once");
  assert (! isempty (m), "no chi-square line in:\n%s", out);
  chi = str2double (m{1});
  ndf = str2double (m{2});
endfunction

## The demo said it wrote a picture (demo_run has checked the file).
function expect_picture (out)
  assert (! isempty (strfind (out, "\nPicture of the asymmetry and the fit: ")), out);
endfunction

## The folder of the real facility runs; skips the running case when it is not there.
function dir = real_data ()
  dir = fileparts (real_data_file ("deltat_tdc_gps_0432.bin"));
endfunction

function case_sample_run ()
  [status, out] = demo_run ();
  expect_eq (status, 0, "exit status");
  ## The sample: asymmetry 0.22 damped by exp(-0.15 t), 1.355 MHz (histograms 1 and 3).
  [freq, err] = printed_value (out, "freq");
  assert (abs (freq - 1.355) < 5 * err, "freq %g +- %g", freq, err);
  [asym, err] = printed_value (out, "asym");
  assert (abs (asym - 0.22) < 5 * err, "asym %g +- %g", asym, err);
  [chi, ndf] = printed_chi (out);
  assert (chi / ndf < 1.5);
  expect_picture (out);
endfunction

function case_unknown_format_in_one_sentence ()
  file = [tempname() ".dat"];
  unwind_protect
    ## Text; shorter than the widest magic number; empty.
    cases = {"not a run file", "it begins with the bytes 6e 6f 74 20.";
             "1", "it begins with the bytes 31."
             "", ""};
    for i = 1:rows (cases)
      fid = fopen (file, "wb");
      fwrite (fid, cases{i, 1});
      fclose (fid);
      [status, out] = demo_run (file);
      expect_eq (status, 1, "exit status");
      if (isempty (cases{i, 1}))
        expect_eq (out, sprintf ("%s is empty.\n", file), "output");
      else
        expect_eq (out, sprintf (["%s is not a run file this demo knows (PSI binary, MDU, ISIS " ...
                                  "raw or NeXus): %s\n"], file, cases{i, 2}), "output");
      endif
    endfor
  unwind_protect_cleanup
    delete (file);
  end_unwind_protect
endfunction

## Each format goes to its loader by its first bytes, whatever the file's name; a run that the
## model does not describe, or that leaves no room for a fit, is said to be so.
function case_loader_by_content ()
  cases = {
    "mkpsibin", {"histos=4", "bins=2000", "res=8", "counts=decay", "layout=vms"}, ...
      "PSI binary, VMS records file read with bingrab", "\n  chi-square = ";
    "mkpsibin", {"histos=4", "bins=2000", "res=8", "counts=decay", "layout=damaged"}, ...
      "PSI binary, damaged records file read with bingrab", "\n  chi-square = ";
    "mkmdu", {"format=T5", "histos=4", "bins=2000", "counts=ramp"}, ...
      "MDU file read with tdgrab", ...
      "\nNo fit: t0 (bin 1999) leaves no room for a fit before the end of the histograms.\n";
    "mkisis", {"histos=4", "bins=2000", "t=16000", "counts=ramp"}, ...
      "ISIS raw file read with rawgrab", "\nThe model does not describe this run ("};
  for i = 1:rows (cases)
    file = fixture (cases{i, 1}, [tempname() ".run"], cases{i, 2}{:});
    unwind_protect
      [status, out] = demo_run (file);
    unwind_protect_cleanup
      delete (file);
    end_unwind_protect
    expect_eq (status, 0, [cases{i, 3} ": exit status"]);
    assert (! isempty (strfind (out, sprintf ("%s: %s: 4 histograms of 2000 bins", file, cases{i, 3}))), out);
    assert (! isempty (strfind (out, sprintf (cases{i, 4}))), out);
  endfor
endfunction

## The two transverse-field PSI runs: forward and backward from the histogram names, the
## precession within 10 % of the field's, a reduced chi-square below 1.5.
function case_transverse_field_psi_runs ()
  dir = real_data ();
  runs = {"deltat_tdc_gps_0432.bin", 30, "histogram 1 (Forw), backward histogram 2 (Back)";
          "deltat_tdc_gpd_0902.bin", 50, "histogram 2 (Forw), backward histogram 1 (Back)"};
  for i = 1:rows (runs)
    [status, out] = demo_run (fullfile (dir, runs{i, 1}));
    expect_eq (status, 0, [runs{i, 1} " exit status"]);
    assert (! isempty (strfind (out, ["\nForward " runs{i, 3} ": by the histogram names"])), out);
    assert (! isempty (strfind (out, "  MIGRAD converged;")), out);
    ## The frequency's line in the form the demo has always printed.
    assert (! isempty (regexp (out, "\n  freq    = +[0-9.]+ \\+- +[0-9.]+ MHz\n", "once")), out);
    expected = 0.013554 * runs{i, 2};
    freq = printed_value (out, "freq");
    assert (abs (freq - expected) < 0.1 * expected, "%s: freq %g, field gives %g", runs{i, 1},
            freq, expected);
    [chi, ndf] = printed_chi (out);
    assert (chi / ndf < 1.5, "%s: chi-square %g for %d", runs{i, 1}, chi, ndf);
    expect_picture (out);
  endfor
endfunction

## The groups by hand: the GPS run's Up and Down counters.
function case_groups_by_hand ()
  dir = real_data ();
  [status, out] = demo_run (fullfile (dir, "deltat_tdc_gps_0432.bin"), "4", "3");
  expect_eq (status, 0, "exit status");
  assert (! isempty (strfind (out, "\nForward histogram 4 (Down), backward histogram 3 (Up): as given.\n")), out);
  printed_chi (out);
  [status, out] = demo_run (fullfile (dir, "deltat_tdc_gps_0432.bin"), "1-2", "2,7");
  expect_eq (status, 1, "exit status");
  assert (! isempty (regexp (out, "\nThe backward group must name histograms between 1 and 6.\n$", "once")), out);
endfunction

## The NeXus runs: zero field, the usual halves, a relaxation; the HDF5 one refused in a sentence.
function case_nexus_runs ()
  dir = real_data ();
  runs = {"EMU00020882.nxs", "histograms 1-48, backward histograms 49-96";
          "argus0044309.nxs", "histograms 1-96, backward histograms 97-192"};
  for i = 1:rows (runs)
    [status, out] = demo_run (fullfile (dir, runs{i, 1}));
    expect_eq (status, 0, [runs{i, 1} " exit status"]);
    assert (! isempty (strfind (out, ["\nForward " runs{i, 2} ": the run names no groups, so"])), out);
    assert (! isempty (strfind (out, "exponential relaxation without oscillation")), out);
    assert (isempty (strfind (out, "  freq    =")), out);
    printed_chi (out);
    expect_picture (out);
  endfor
  file = fullfile (dir, "HIFI00180594.nxs");
  [status, out] = demo_run (file);
  expect_eq (status, 1, "exit status");
  expect_eq (out, sprintf (["%s looks like a NeXus (HDF5) file, but nexgrab refused it (Invalid " ...
                            "nexus file %s), so there is nothing to show.\n"], file, file), "output");
endfunction

run_cases ({"case_sample_run", "case_unknown_format_in_one_sentence", "case_loader_by_content", ...
            "case_transverse_field_psi_runs", "case_groups_by_hand", "case_nexus_runs"});
