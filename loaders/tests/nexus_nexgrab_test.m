## nexgrab in Octave: argument checks, outputs, printed lines and error texts, the layout memory.
1;

## Writes a NeXus file with mknexus: format "hdf4" or "hdf5", then script statements.
function path = nexus_file (name, format, varargin)
  path = fixture ("mknexus", tmpfile (name), format, varargin{:});
endfunction

function four_outputs (x)
  [a, b, c, d] = nexgrab (x);
endfunction

## The EMU/MUSR statements of the writer's preset, with "stop_time" followed by "end_time" too.
function lines = emu_with_both_keys ()
  lines = {"group run NXentry", "text notes both keys", "text start_time 2008-05-07T13:45:10", ...
           "text stop_time 2008-05-07T14:00:00", "text end_time 2008-05-07T14:00:00", ...
           "group sample NXSample", "text name Cu", "data temperature float32 1 300", ...
           "attr units text K", "data magnetic_field float32 1 100", "attr units text G", ...
           "text shape disc", "end", "group instrument NXinstrument", "group beam NXbeam", ...
           "data daereads int32 1 7", "data frames int32 1 6", "end", "end", ...
           "group histogram_data_1 NXdata", "data counts int32 1x2 5", "attr number int32 1", ...
           "attr length int32 2", "data resolution int32 1 16000", "end", "end"};
endfunction

function case_usage_and_argument_errors ()
  usage = "nexgrab: Usage: [histos, t, head] = nexgrab(filename);";
  expect_eq (error_text (@() nexgrab ()), usage, "no input");
  expect_eq (error_text (@() nexgrab ("a", "b")), usage, "two inputs");
  expect_eq (error_text (@() four_outputs (3)), "nexgrab: Input must be a string", "numeric");
  expect_eq (error_text (@() nexgrab (repmat ("a", 1, 256))), "nexgrab: File name too long", "256");
  expect_eq (error_text (@() four_outputs ("x")), "nexgrab: Too many output arguments", "four");
endfunction

function case_emu_musr_outputs ()
  f = nexus_file ("emu.nxs", "hdf4", "preset emu 3 4");
  expected = [1:4; 1001:1004; 2001:2004]';
  expect_eq (nexgrab (f), expected, "one output");
  [h, t, head] = nexgrab (f);
  expect_eq (h, expected, "histos");
  expect_eq (t, 16000, "t");
  expect_eq (head, {"Cu        disc         300K    100G     "; ["EMU test run" blanks(50)]; ...
                    "Run started on 07-MAY-08 at 13:45:10, stopped on 07-MAY-08 at 14:00:00"},
             "head");
  delete (f);
endfunction

function case_riken_outputs ()
  f = nexus_file ("riken.nxs", "hdf4", "preset riken 2 3");
  [h, t, head] = nexgrab (f);
  expect_eq (h, [1:3; 1001:1003]', "histos");
  expect_eq (t, double (single (0.025)) * 1000, "t");
  expect_eq (t, 25.00000037252903, "t as in the file");
  expect_eq (head{1}, "ZnO powder sample   12.345K    100G     ", "summary");
  expect_eq (head{3}, "Run started on 07-MAY-08 at 13:45:10, stopped on 08-MAY-08 at 01:02:03",
             "run time");
  delete (f);
endfunction

## Older ISIS files store "resolution" as a 32-bit float.
function case_float_resolution_read_as_what_it_is ()
  f = nexus_file ("fres.nxs", "hdf4", "group run NXentry", "text notes n",
                  "text start_time 2008-05-07T13:45:10", "text stop_time 2008-05-07T14:00:00",
                  "group sample NXSample", "text name Cu", "data temperature float32 1 300",
                  "data magnetic_field float32 1 100", "text shape disc", "end",
                  "group instrument NXinstrument", "group beam NXbeam", "data daereads int32 1 7",
                  "data frames int32 1 6", "end", "end", "group histogram_data_1 NXdata",
                  "data counts int32 1x2 5", "attr number int32 1", "attr length int32 2",
                  "data resolution float32 1 16000", "end", "end");
  [h, t, head] = nexgrab (f);
  expect_eq (t, 16000, "t");
  ## No "units": blank unit columns.
  expect_eq (head{1}, "Cu        disc         300     100      ", "summary");
  delete (f);
endfunction

function case_empty_units_text_ends_summary_early ()
  ## HDF4 holds no empty attribute, and HDF5 files list "sample" by name, which the layout
  ## refuses: a units text of one NUL stands in for the empty text.
  f = nexus_file ("eunits.nxs", "hdf4", "group run NXentry", "text notes n",
                  "text start_time 2008-05-07T13:45:10", "text stop_time 2008-05-07T14:00:00",
                  "group sample NXSample", "text name Cu", "data temperature float32 1 300",
                  "attr units text \\0", "data magnetic_field float32 1 100", "text shape disc",
                  "end", "group instrument NXinstrument", "group beam NXbeam",
                  "data daereads int32 1 7", "data frames int32 1 6", "end", "end",
                  "group histogram_data_1 NXdata", "data counts int32 1x2 5",
                  "attr number int32 1", "attr length int32 2", "data resolution int32 1 8",
                  "end", "end");
  [h, t, head] = nexgrab (f);
  expect_eq (head{1}, "Cu        disc         300", "summary cut at the unit column");
  delete (f);
endfunction

function case_refusals_print_reason_and_empty_error ()
  missing = tmpfile ("missing.nxs");
  [msg, printed] = error_text (@() nexgrab (missing));
  expect_eq (msg, " ", "empty error");
  expect_eq (printed,
             sprintf ("File %s does not exist with read permission, or wrong data format\n",
                      missing), "missing");
  [msg, printed] = error_text (@() nexgrab (tempdir ()));
  expect_eq (printed,
             sprintf ("File %s does not exist with read permission, or wrong data format\n",
                      tempdir ()), "directory");

  f = nexus_file ("other.nxs", "hdf4", "group raw_data_1 NXentry", "text stop_time x", "end");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (printed, sprintf ("Invalid nexus file %s\n", f), "no run group");

  f = nexus_file ("neither.nxs", "hdf4", "group run NXentry", "text notes x", "end");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (printed, sprintf ("%s: neither EMU/MUSR nor RIKEN data, unknown format,\nInvalid nexus file %s\n", f, f), "neither");
  expect_eq (msg, " ", "empty error");

  f = nexus_file ("big.nxs", "hdf4", "preset emu 1025 1024");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (printed, sprintf (["Unsupported data format: 1025 hystograms 1024 channels each, " ...
                                "total = 1049600, max number allowed is 1048576\n" ...
                                "Invalid nexus file %s\n"], f), "limit");
  delete (f);
  delete (tmpfile ("other.nxs"));
  delete (tmpfile ("neither.nxs"));
endfunction

## HDF5 lists the entries of a group by name: "magnetic_field" comes before "temperature", which
## the layout's order refuses.
function case_name_ordered_hdf5_refused ()
  for layout = {"emu", "riken"}
    f = nexus_file (["n." layout{1} ".h5"], "hdf5", ["preset " layout{1} " 2 3"]);
    [msg, printed] = error_text (@() nexgrab (f));
    expect_eq (printed, sprintf ("Invalid nexus file %s\n", f), layout{1});
    expect_eq (msg, " ", "empty error");
    delete (f);
  endfor
endfunction

function case_limit_size_read ()
  f = nexus_file ("1024.nxs", "hdf4", "preset emu 1024 1024");
  h = nexgrab (f);
  expect_eq (size (h), [1024 1024], "size");
  expect_eq (h(1024, 1024), 1023000 + 1024, "last count");
  delete (f);
endfunction

## A relative name means the file in Octave's current folder at the call, not where the first
## call was made.
function case_relative_name_from_the_current_folder ()
  first = nexus_file ("first.nxs", "hdf4", "preset emu 1 2");
  nexgrab (first);
  folder = tmpfile ("folder");
  mkdir (folder);
  fixture ("mknexus", fullfile (folder, "rel.nxs"), "hdf4", "preset emu 3 4");
  back = pwd ();
  unwind_protect
    cd (folder);
    expect_eq (nexgrab ("rel.nxs"), [1:4; 1001:1004; 2001:2004]', "read from the current folder");
  unwind_protect_cleanup
    cd (back);
  end_unwind_protect
  delete (fullfile (folder, "rel.nxs"));
  rmdir (folder);
  delete (first);
endfunction

## last_area lives as long as the module stays loaded: each sequence runs in a fresh Octave.
function out = fresh_octave (code)
  octave = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
  cmd = sprintf ("'%s' --no-gui --no-window-system --quiet --no-history --path '%s' --eval '%s' 2>&1",
                 octave, getenv ("MUSR_MEX_DIR"), strrep (code, "'", "'\\''"));
  [status, out] = system (cmd);
  if (status != 0)
    error ("fresh octave failed: %s", out);
  endif
endfunction

function case_layout_memory_in_fresh_processes ()
  both = nexus_file ("both.nxs", "hdf4", emu_with_both_keys (){:});
  riken = nexus_file ("r.nxs", "hdf4", "preset riken 1 2");
  emu = nexus_file ("e.nxs", "hdf4", "preset emu 1 2");
  probe = @(f) sprintf ("try, nexgrab ('%s'); printf ('ok\\n'); catch, printf ('fail\\n'); end;", f);
  ## First call after loading probes "stop_time": the file with both keys reads as EMU/MUSR.
  ## After a RIKEN file, "end_time" is probed first and its reader fails on that file; the
  ## failure keeps the memory; an EMU/MUSR file turns it back.
  out = fresh_octave ([probe(both) probe(riken) probe(both) probe(both) probe(emu) probe(both)]);
  invalid = sprintf ("Invalid nexus file %s\n", both);
  expect_eq (out, ["ok\nok\n" invalid "fail\n" invalid "fail\nok\nok\n"], "sequence");
  ## A fresh process starts over.
  out = fresh_octave ([probe(riken) probe(both)]);
  expect_eq (out, ["ok\n" invalid "fail\n"], "after RIKEN first");
  out = fresh_octave (probe(both));
  expect_eq (out, "ok\n", "fresh again");
  delete (both);
  delete (riken);
  delete (emu);
endfunction

run_cases ({"case_usage_and_argument_errors", "case_emu_musr_outputs", "case_riken_outputs", ...
            "case_float_resolution_read_as_what_it_is", ...
            "case_empty_units_text_ends_summary_early", ...
            "case_refusals_print_reason_and_empty_error", "case_name_ordered_hdf5_refused", ...
            "case_limit_size_read", "case_relative_name_from_the_current_folder", ...
            "case_layout_memory_in_fresh_processes"});
