## bingrab in Octave: argument checks, outputs per output count, printed lines, real run files.
1;

function four_outputs (x)
  [a, b, c, d] = bingrab (x);
endfunction

function case_usage_and_argument_errors ()
  usage = "bingrab: Usage: [histos, t, head] = bingrab(filename);";
  expect_eq (error_text (@() bingrab ()), usage, "no input");
  expect_eq (error_text (@() bingrab ("a", "b")), usage, "two inputs");
  ## The input checks come before the output count.
  [msg] = error_text (@() four_outputs (3));
  expect_eq (msg, "bingrab: Input must be a string", "numeric input, four outputs");
  expect_eq (error_text (@() bingrab ({"x"})), "bingrab: Input must be a string", "cell input");
  expect_eq (error_text (@() bingrab (repmat ("a", 1, 256))), "bingrab: File name too long", "256");
  expect_eq (error_text (@() bingrab (repmat ("a", 16, 16))), "bingrab: File name too long", "16x16");
  [msg] = error_text (@() four_outputs ("x"));
  expect_eq (msg, "bingrab: Too many output arguments", "four outputs");
endfunction

function case_long_name_accepted_and_missing_file_reported ()
  name = ["/tmp/" repmat("n", 1, 250)];
  [msg, printed] = error_text (@() bingrab (name));
  expect_eq (msg, " ", "empty error as Octave shows it");
  expect_eq (printed, sprintf ("File %s does not exist or permission denied\n", name), "printed");
endfunction

function case_name_matrix_read_in_column_order ()
  f = tmpfile ("cm.bin");
  if (mod (numel (f), 2) == 1)
    f = tmpfile ("cm2.bin");
  endif
  fixture ("mkpsibin", f, "histos=1", "bins=3");
  n = numel (f);
  ## Rows chosen so that column order spells the path.
  m = reshape (f, 2, n / 2);
  h = bingrab (m);
  expect_eq (h, [1; 2; 3], "counts");
  delete (f);
endfunction

function case_outputs_per_count ()
  f = tmpfile ("out.bin");
  fixture ("mkpsibin", f, "histos=3", "bins=5", "record_bins=4", "res=2", "sample=Cu",
           "orient=perp", "temp=5.00 K", "field=  1.5 T", "comment=test run",
           "start_date=19-MAY-17", "start_time=09:53:48", "stop_date=20-MAY-17",
           "stop_time=09:57:09");
  expected = [1:5; 1001:1005; 2001:2005]';
  printed = evalc ("bingrab (f)");
  expect_eq (ans, expected, "ans with no outputs");
  expect_eq (printed, sprintf ("ans =\n\n%s\n", disp (expected)), "shown as the answer");
  h = bingrab (f);
  expect_eq (h, expected, "one output");
  [h, t] = bingrab (f);
  expect_eq (t, 312.5, "bin width");
  [h, t, head] = bingrab (f);
  expect_eq (size (head), [3 1], "head size");
  expect_eq (head{1}, "Cu        perp           5K     1.5T    ", "summary");
  expect_eq (head{2}, ["test run" repmat(" ", 1, 54)], "comment");
  expect_eq (head{3}, "Run started on 19-MAY-17 at 09:53:48, stopped on 20-MAY-17 at 09:57:09",
             "run time");
  delete (f);
endfunction

function case_nul_in_texts_shortens_rows ()
  f = tmpfile ("nul.bin");
  ## NUL bytes at offsets 140 (in the sample) and 864 (in the comment).
  fixture ("mkpsibin", f, "histos=1", "bins=2", "sample=Ag-foil", "comment=test run",
           "set16=140:0", "set16=864:0");
  [h, t, head] = bingrab (f);
  expect_eq (head(1:2), {"Ag"; "test"}, "rows cut at the NUL");
  delete (f);
endfunction

function case_zero_histograms_and_extreme_counts ()
  f = tmpfile ("zero.bin");
  fixture ("mkpsibin", f, "histos=0", "bins=7");
  [h, t, head] = bingrab (f);
  expect_eq (size (h), [7 0], "no columns");
  expect_eq (t, 625, "t");
  fixture ("mkpsibin", f, "histos=1", "bins=3", "count=0:0:-2147483648", "count=0:2:2147483647");
  expect_eq (bingrab (f), [-2147483648; 2; 2147483647], "int32 extremes");
  delete (f);
endfunction

function case_printed_lines ()
  f = tmpfile ("lines.bin");
  fixture ("mkpsibin", f, "histos=2", "bins=10", "record_bins=8", "trailing=5");
  [msg, printed] = error_text (@() bingrab (f));
  expect_eq (msg, "", "no error");
  expect_eq (printed, sprintf ("In %s: trailing junk (offset 1153:1157) discarded\n", f),
             "trailing junk");
  fixture ("mkpsibin", f, "layout=damaged", "histos=2", "bins=1000");
  [msg, printed] = error_text (@() bingrab (f));
  expect_eq (printed, sprintf (["Hmmm, this doesn't look a variable-length-record VMS file (it may " ...
                                "have been corrupted by FTP). Trying a workaround.\nFILE %s RECOVERED!\n"], f),
             "workaround");
  fixture ("mkpsibin", f, "histos=17", "bins=10", "record_bins=10");
  [msg, printed] = error_text (@() bingrab (f));
  expect_eq (msg, " ", "limit error");
  expect_eq (printed, sprintf (["%s: 17 hystograms (max allowed 16), 10 channels each, total = 170, " ...
                                "max number allowed is 1048576. Did you select the correct file format?\n"], f),
             "limit line");
  fixture ("mkpsibin", f, "layout=vms", "histos=2", "bins=1000", "truncate=3000");
  [msg, printed] = error_text (@() bingrab (f));
  expect_eq ({msg, printed}, {" ", sprintf("Unexpected EOF.\n")}, "walk failure");
  delete (f);
endfunction

## Independent decode of a stream-mode PSI file with fread, for the real runs.
function [counts, width_ps, rows] = decode_psi_stream (f)
  fid = fopen (f, "r", "ieee-le");
  fseek (fid, 28, SEEK_SET); len = fread (fid, 1, "uint16");
  nh = fread (fid, 1, "uint16");
  fseek (fid, 130, SEEK_SET); rb = fread (fid, 1, "uint16");
  fseek (fid, 1012, SEEK_SET); width_ps = double (fread (fid, 1, "single=>single")) * 1e6;
  padded = rb * ceil (len / rb);
  counts = zeros (len, nh);
  for k = 1:nh
    fseek (fid, 1024 + (k - 1) * padded * 4, SEEK_SET);
    counts(:, k) = fread (fid, len, "int32");
  endfor
  fclose (fid);
endfunction

function case_real_psi_runs ()
  dir = getenv ("MUSR_REAL_DATA");
  if (isempty (dir) || ! exist (dir, "dir"))
    skip_case ("MUSR_REAL_DATA not set (no ../shared/data/real)");
  endif
  runs = {
    "deltat_tdc_gpd_0902.bin", [8192 2], 1171.8750465661287, 2396026, "BIOPD5                 300K      50G    ", ...
      "BIOPD5% mom68mevc 50TF", "Run started on 06-JUL-12 at 16:05:55, stopped on 06-JUL-12 at 16:14:25";
    "deltat_tdc_gps_0432.bin", [25600 6], 390.62500582076609, 1856733, "Yb-trensalpowder       150K      30G    ", ...
      "Yb-trensal - alpha calibration", "Run started on 19-MAY-17 at 09:53:48, stopped on 19-MAY-17 at 09:57:09"};
  for i = 1:rows (runs)
    f = fullfile (dir, runs{i, 1});
    [h, t, head] = bingrab (f);
    [counts, width] = decode_psi_stream (f);
    expect_eq (size (h), runs{i, 2}, [runs{i, 1} " size"]);
    expect_eq (h, counts, [runs{i, 1} " counts"]);
    expect_eq (t, width, [runs{i, 1} " bin width"]);
    ## The float width in microseconds, widened and scaled: not a round number of picoseconds.
    expect_eq (t, runs{i, 3}, [runs{i, 1} " bin width value"]);
    expect_eq (sum (h(:)), runs{i, 4}, [runs{i, 1} " total counts"]);
    expect_eq (head{1}, runs{i, 5}, [runs{i, 1} " summary"]);
    expect_eq (deblank (head{2}), runs{i, 6}, [runs{i, 1} " comment"]);
    expect_eq (numel (head{2}), 62, [runs{i, 1} " comment width"]);
    expect_eq (head{3}, runs{i, 7}, [runs{i, 1} " run time"]);
  endfor
endfunction

function case_module_version ()
  expect_eq (exist ("bingrab"), 3, "a MEX module");
endfunction

## A FIFO would block the open and a device never end: refused as files that cannot be opened.
function case_fifo_and_devices_refused ()
  special_file_cases (@bingrab, @(p) sprintf ("File %s could not be opened \n", p),
                      @(p) "Input file looks empty\n");
endfunction

## histos comes from the interpreter's own zeros, not from a user function of that name.
function case_user_zeros_not_picked_up ()
  f = tmpfile ("uz.bin");
  fixture ("mkpsibin", f, "histos=2", "bins=3");
  expect_eq (with_user_zeros (@() bingrab (f)), [1:3; 1001:1003]', "counts");
  delete (f);
endfunction

run_cases ({"case_usage_and_argument_errors", ...
            "case_long_name_accepted_and_missing_file_reported", ...
            "case_name_matrix_read_in_column_order", "case_outputs_per_count", ...
            "case_nul_in_texts_shortens_rows", ...
            "case_zero_histograms_and_extreme_counts", "case_printed_lines", ...
            "case_real_psi_runs", "case_module_version", ...
            "case_fifo_and_devices_refused", "case_user_zeros_not_picked_up"});
