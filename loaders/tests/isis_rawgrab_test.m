## rawgrab in Octave: argument checks, outputs, printed lines and error texts.
1;

function four_outputs (x)
  [a, b, c, d] = rawgrab (x);
endfunction

function case_usage_and_argument_errors ()
  usage = "rawgrab: Usage: [histos, t, head] = rawgrab(filename);";
  expect_eq (error_text (@() rawgrab ()), usage, "no input");
  expect_eq (error_text (@() rawgrab ("a", "b")), usage, "two inputs");
  expect_eq (error_text (@() four_outputs (3)), "rawgrab: Input must be a string", "numeric");
  expect_eq (error_text (@() rawgrab (repmat ("a", 1, 256))), "rawgrab: File name too long", "256");
  expect_eq (error_text (@() four_outputs ("x")), "rawgrab: Too many output arguments", "four");
endfunction

function case_outputs ()
  f = fixture ("mkisis", tmpfile ("run.raw"), "histos=3", "bins=5", "t=16000", "sample=Cu",
               "orient=perp", "temp=   4.20", "field=  100", "comment=test run",
               "start_date=19-MAY-17", "start_time=09:53:48", "stop_date=20-MAY-17",
               "stop_time=09:57:09");
  expected = [1:5; 1001:1005; 2001:2005]';
  printed = evalc ("rawgrab (f)");
  expect_eq (ans, expected, "ans with no outputs");
  [h, t] = rawgrab (f);
  expect_eq (h, expected, "histos");
  expect_eq (t, 16000, "t");
  [h, t, head] = rawgrab (f);
  expect_eq (head, {"Cu        perp         4.2K    100G     "; ["test run" blanks(54)]; ...
                    "Run started on 19-MAY-17 at 09:53:48, stopped on 20-MAY-17 at 09:57:09"},
             "head");
  f = fixture ("mkisis", f, "histos=1", "bins=3", "t=-250", "count=0:0:-2147483648",
               "count=0:2:2147483647");
  [h, t] = rawgrab (f);
  expect_eq (h, [-2147483648; 2; 2147483647], "int32 extremes");
  expect_eq (t, -250, "negative t handed back");
  delete (f);
endfunction

function case_damaged_file_and_warnings ()
  f = fixture ("mkisis", tmpfile ("dmg.raw"), "layout=damaged", "histos=2", "bins=1000");
  [printed] = evalc ("h = rawgrab (f);");
  expect_eq (printed, [ ...
    "Hmmm, this doesn't look a variable-length-record VMS file (it may have been corrupted by " ...
    "FTP). Trying a workaround.\n" sprintf("FILE %s RECOVERED!\n", f)], "printed");
  expect_eq (h, [1:1000; 1001:2000]', "counts");
  f = fixture ("mkisis", f, "histos=1", "bins=4", "extra=6");
  [printed] = evalc ("h = rawgrab (f);");
  expect_eq (printed, sprintf ([" Warning: file %s is larger than expected (%d bytes,data = %d " ...
                                "bytes). Trailing garbage ignored.\n"], f, 1028 + 20 + 10, 1048),
             "larger than expected");
  delete (f);
endfunction

function case_refusals ()
  missing = tmpfile ("missing.raw");
  [msg, printed] = error_text (@() rawgrab (missing));
  expect_eq (msg, " ", "empty error");
  expect_eq (printed, sprintf ("File %s does not exist or permission denied\n", missing), "missing");
  f = fixture ("mkisis", tmpfile ("big.raw"), "histos=0", "bins=0", "set16=28:4000",
               "set16=30:300");
  [msg, printed] = error_text (@() rawgrab (f));
  expect_eq (printed, sprintf (["%s: 300 hystograms 4000 channels each, total = 1200000, max " ...
                                "number allowed is 1048576. Did you select the correct file " ...
                                "format?\n"], f), "limit");
  expect_eq (msg, " ", "empty error");
  f = fixture ("mkisis", f, "histos=2", "bins=8", "truncate=1060");
  [msg, printed] = error_text (@() rawgrab (f));
  expect_eq (printed, "Unexpected EOF.\n", "cut record");
  delete (f);
endfunction

function case_zero_histograms ()
  f = fixture ("mkisis", tmpfile ("zero.raw"), "histos=0", "bins=7");
  [h, t, head] = rawgrab (f);
  expect_eq (size (h), [7 0], "no columns");
  expect_eq (t, 16000, "t");
  delete (f);
endfunction

## A FIFO would block the open and a device never end: refused as files that cannot be opened.
function case_fifo_and_devices_refused ()
  special_file_cases (@rawgrab, @(p) sprintf ("File %s could not be opened \n", p),
                      @(p) "Input file looks empty\n");
endfunction

run_cases ({"case_usage_and_argument_errors", "case_outputs", "case_damaged_file_and_warnings", ...
            "case_refusals", "case_zero_histograms", ...
            "case_fifo_and_devices_refused"});
