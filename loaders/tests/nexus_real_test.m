## nexgrab on real facility run files, counts checked against a separate libNeXus walk (nxdump).
1;

## The data set at group path in file, as nxdump prints it: dimensions, then the values.
function [dims, values] = nxdump (file, dataset)
  [status, out] = system (sprintf ("'%s' '%s' '%s'", fullfile (getenv ("MUSR_BIN_DIR"), "nxdump"),
                                   file, dataset));
  if (status != 0)
    error ("nxdump failed: %s", out);
  endif
  eol = find (out == "\n", 1);
  dims = sscanf (out(1:eol), "%d")';
  values = sscanf (out(eol+1:end), "%f");
endfunction

function case_emu_file ()
  f = real_data_file ("EMU00020882.nxs");
  [printed] = evalc ("[h, t, head] = nexgrab (f);");
  expect_eq (printed, "", "nothing printed");
  expect_eq (size (h), [2000 96], "size");
  expect_eq (t, 16000, "bin width");
  expect_eq (head, {"copper    Powder       280K      0G     "; ["Scan" blanks(58)]; ...
                    "Run started on 27-MAY-10 at 14:30:56, stopped on 27-MAY-10 at 14:35:04"},
             "head");
  [dims, values] = nxdump (f, "run/histogram_data_1/counts");
  expect_eq (dims, [96 2000], "stored shape");
  expect_eq (h, reshape (values, 2000, 96), "counts");
  [~, res] = nxdump (f, "run/histogram_data_1/resolution");
  expect_eq (t, res, "resolution");
endfunction

function case_argus_file ()
  f = real_data_file ("argus0044309.nxs");
  [printed] = evalc ("[h, t, head] = nexgrab (f);");
  expect_eq (printed, "", "nothing printed");
  expect_eq (size (h), [2000 192], "size");
  expect_eq (t, 16000, "bin width");
  expect_eq (head, {"FeTe                50.536K      0G     "; ["FeTe single ZF" blanks(48)]; ...
                    "Run started on 03-MAR-12 at 17:26:29, stopped on 03-MAR-12 at 17:27:40"},
             "head");
  [dims, values] = nxdump (f, "run/instrument/detector_fb/counts");
  expect_eq (dims, [1 192 2000], "stored shape");
  expect_eq (h, reshape (values, 2000, 192), "counts");
  [~, res] = nxdump (f, "run/instrument/detector_fb/histogram_resolution");
  expect_eq (t, double (single (res)) * 1000, "resolution");
endfunction

function case_hifi_file_refused ()
  f = real_data_file ("HIFI00180594.nxs");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (printed, sprintf ("Invalid nexus file %s\n", f), "printed");
  expect_eq (msg, " ", "empty error");
endfunction

run_cases ({"case_emu_file", "case_argus_file", "case_hifi_file_refused"});
