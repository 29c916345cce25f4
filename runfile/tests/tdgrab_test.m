## Tests of the tdgrab module: arguments, outputs, header rows, info fields, read failures.
1;

function p = tmp_run (tool, varargin)
  p = fixture (tool, [tempname() ".run"], varargin{:});
endfunction

function ramp = ramp_counts (bins, histos)
  ramp = repmat ((1:bins)', 1, histos) + repmat (1000 * (0:histos-1), bins, 1);
endfunction

function case_argument_errors ()
  usage = "tdgrab: Usage: [histos, dt, header, info] = tdgrab(filename);";
  expect_eq (error_text (@() tdgrab ()), usage, "no input");
  expect_eq (error_text (@() tdgrab ("a", "b")), usage, "two inputs");
  expect_eq (error_text (@() tdgrab (5)), "tdgrab: Input must be a string", "number");
  expect_eq (error_text (@() tdgrab (repmat ("a", 1, 256))), "tdgrab: File name too long", "256");
  [msg, printed] = error_text (@() tdgrab (repmat ("a", 1, 255)));
  expect_eq (msg, " ", "255 characters pass the checks");
  expect_eq (printed, [repmat("a", 1, 255) ": ERROR Open " repmat("a", 1, 255) ...
                       " failed! [code #1]\n"], "255 line");
  f = tmp_run ("mkpsibin", "histos=1", "bins=4");
  try
    [a, b, c, d, e] = tdgrab (f);
    error ("no error for five outputs");
  catch err
    expect_eq (err.message, "tdgrab: Too many output arguments", "five outputs");
  end_try_catch
  delete (f);
endfunction

function case_read_failures_print_one_line ()
  f = [tempname() ".bin"];
  [msg, printed] = error_text (@() tdgrab (f));
  expect_eq (msg, " ", "missing file");
  expect_eq (printed, sprintf ("%s: ERROR Open %s failed! [code #1]\n", f, f), "missing line");
  fid = fopen (f, "w"); fwrite (fid, "1n"); fclose (fid);
  [msg, printed] = error_text (@() tdgrab (f));
  expect_eq (printed, sprintf ("%s: ERROR Unknown file format in %s! [code #2]\n", f, f), "id");
  g = tmp_run ("mkpsibin", "histos=2", "bins=300", "truncate=2000");
  [msg, printed] = error_text (@() tdgrab (g));
  expect_eq (printed, sprintf ("%s: ERROR Reading data in %s failed! [code #6]\n", g, g), "short");
  g2 = tmp_run ("mkpsibin", "histos=2", "bins=8", "set16=30:40");
  [msg, printed] = error_text (@() tdgrab (g2));
  expect_eq (printed, sprintf ("%s: ERROR Reading %s: 40 histograms, more than 32 [code #1]\n", ...
                               g2, g2), "too many histograms");
  delete (f); delete (g); delete (g2);
endfunction

function case_outputs_for_each_count ()
  f = tmp_run ("mkpsibin", "histos=3", "bins=50", "res=0", "binwidth_us=0");
  h = tdgrab (f);
  expect_eq (h, ramp_counts (50, 3), "histos alone");
  tdgrab (f);
  [h, dt] = tdgrab (f);
  expect_eq (dt, 78.12499825377017, "dt from resolution code 0");
  [h, dt, header] = tdgrab (f);
  expect_eq (size (header), [3 1], "header cell");
  [h, dt, header, info] = tdgrab (f);
  expect_eq (h, ramp_counts (50, 3), "histos of four outputs");
  expect_eq (fieldnames (info), {"comment"; "sample"; "orient"; "run_number"; ...
                                 "temperatures_vector"; "devTemperatures_vector"; ...
                                 "time_start"; "time_stop"; "events_histo_vector"}, "fields");
  delete (f);
endfunction

function case_header_rows_and_info ()
  f = tmp_run ("mkpsibin", "histos=2", "bins=8", "sample=Ag sample ", "orient=100", ...
               "temp=300.00K", "field=100G", "comment=the comment", "start_date=06-JUL-12", ...
               "start_time=16:05:55", "stop_date=07-JUL-12", "stop_time=16:14:25", "run=902", ...
               "set32=296:17", "set32=300:-4", "setf=716:1.5", "setf=738:0.25", ...
               "binwidth_us=0.2");
  [h, dt, header, info] = tdgrab (f);
  expect_eq (dt, double (single (0.2)) * 1e6, "dt");
  expect_eq (header{1}, "Ag sample 100          300K     100G    ", "row 1");
  expect_eq (header{2}, ["the comment" repmat(" ", 1, 51)], "row 2");
  expect_eq (header{3}, "Run started on 06-JUL-12 at 16:05:55, stopped on 07-JUL-12 at 16:14:25", ...
             "row 3");
  expect_eq (info.comment, header{2}, "comment");
  expect_eq (info.sample, "Ag sample ", "sample");
  expect_eq (info.orient, "100       ", "orient");
  expect_eq (info.run_number, 902, "run number");
  expect_eq (info.temperatures_vector, [1.5 0 0 0], "temperatures");
  expect_eq (info.devTemperatures_vector, [0.25 0 0 0], "deviations");
  expect_eq (info.time_start, "06-JUL-12 16:05:55", "start");
  expect_eq (info.time_stop, "07-JUL-12 16:14:25", "stop");
  expect_eq (info.events_histo_vector, [17 -4], "events");
  delete (f);
endfunction

function case_short_texts_and_values_without_unit ()
  f = tmp_run ("mkmdu", "format=T4", "histos=1", "bins=4", "sample=Ag", "temp=300", ...
               "field=5 mT");
  [h, dt, header, info] = tdgrab (f);
  expect_eq (header{1}, ["Ag        " repmat(" ", 1, 10) repmat(" ", 1, 10) "    5T    "], "row 1");
  expect_eq (info.sample, "Ag        ", "sample as stored");
  delete (f);
  ## A sample of two characters: padded in row 1, handed out as it is in info.
  g = tmp_run ("mkmdu", "format=T4", "histos=1", "bins=4", "sample_nul=Ag", "orient=up");
  [h, dt, header, info] = tdgrab (g);
  expect_eq (header{1}(1:20), "Ag        up        ", "two-character sample in row 1");
  expect_eq (info.sample, "Ag", "two-character sample");
  delete (g);
endfunction

function case_mdu_formats ()
  for fmt = {"M3", "T4", "T5"}
    f = tmp_run ("mkmdu", ["format=" fmt{1}], "histos=3", "bins=20", "temps=1.5 2.5", ...
                 "devs=0.1 0.2 0.3", "sample=Cu", "run=77");
    [h, dt, header, info] = tdgrab (f);
    expect_eq (h, ramp_counts (20, 3), [fmt{1} " histos"]);
    expect_eq (dt, ifelse_num (strcmp (fmt{1}, "M3"), double (single (7.8125e-5)) * 1e6, ...
                               double (single (9.765625e-5)) * 1e6), [fmt{1} " dt"]);
    expect_eq (info.run_number, 77, [fmt{1} " run"]);
    expect_eq (info.temperatures_vector, double (single ([1.5 2.5])), [fmt{1} " temperatures"]);
    expect_eq (info.devTemperatures_vector, double (single ([0.1 0.2])), [fmt{1} " deviations"]);
    expect_eq (info.time_start, "21-DEC-26 12:34:56", [fmt{1} " start"]);
    expect_eq (header{3}, "Run started on 21-DEC-26 at 12:34:56, stopped on 22-DEC-26 at 01:02:03", ...
               [fmt{1} " row 3"]);
    delete (f);
  endfor
endfunction

function v = ifelse_num (c, a, b)
  if (c) v = a; else v = b; endif
endfunction

function case_mdu_without_temperatures_or_histograms ()
  f = tmp_run ("mkmdu", "format=M3", "histos=2", "bins=10", "select=");
  [h, dt, header, info] = tdgrab (f);
  expect_eq (size (h), [0 0], "no histograms");
  expect_eq (info.events_histo_vector, zeros (1, 0), "no events");
  expect_eq (info.temperatures_vector, zeros (1, 0), "no temperatures");
  expect_eq (info.devTemperatures_vector, zeros (1, 0), "no deviations");
  delete (f);
  g = tmp_run ("mkmdu", "format=T4", "histos=2", "bins=10", "truncate=1900");
  [msg, printed] = error_text (@() tdgrab (g));
  expect_eq (printed, sprintf ("%s: ERROR Reading %s hist failed! [code #6]\n", g, g), "cut");
  delete (g);
endfunction

function case_long_histograms_as_bingrab ()
  ## 40000 bins and records: both size words are beyond the signed 16-bit range.
  f = tmp_run ("mkpsibin", "histos=2", "bins=40000", "record_bins=40000");
  h = tdgrab (f);
  expect_eq (h, ramp_counts (40000, 2), "40000 bins");
  if (exist ("bingrab") == 3)
    expect_eq (h, bingrab (f), "as bingrab");
  endif
  delete (f);
endfunction

function case_real_psi_files_match_bingrab ()
  dir = getenv ("MUSR_REAL_DATA");
  if (isempty (dir) || ! exist (dir, "dir"))
    skip_case ("MUSR_REAL_DATA is not set (no ../shared/data/real)");
  endif
  expected = {"deltat_tdc_gpd_0902.bin", "BIOPD5                 300K      50G    ", 902, ...
              "06-JUL-12 16:05:55", "06-JUL-12 16:14:25", [8192 2];
              "deltat_tdc_gps_0432.bin", "Yb-trensalpowder       150K      30G    ", 432, ...
              "19-MAY-17 09:53:48", "19-MAY-17 09:57:09", [25600 6]};
  for i = 1:rows (expected)
    f = fullfile (dir, expected{i, 1});
    [h, dt, header, info] = tdgrab (f);
    expect_eq (size (h), expected{i, 6}, [f " size"]);
    fid = fopen (f, "r", "ieee-le");
    fseek (fid, 1012, SEEK_SET);
    width_us = fread (fid, 1, "float32=>double");
    fseek (fid, 0, SEEK_SET);
    raw = fread (fid, Inf, "uint8=>uint8");
    fclose (fid);
    expect_eq (dt, width_us * 1e6, [f " dt"]);
    if (exist ("bingrab") == 3)
      [hb, tb, headb] = bingrab (f);
      expect_eq (h, hb, [f " histos as bingrab"]);
      expect_eq (header, headb, [f " header as bingrab"]);
    else
      printf ("bingrab not built: comparing with a direct decode\n");
    endif
    % Independent decode of the counts from the raw bytes.
    u16 = @(o) double (typecast (raw(o+1:o+2), "int16"));
    rb = u16 (130); rph = u16 (132);
    words = double (typecast (raw(1025:end), "int32"));
    for k = 0:columns (h) - 1
      expect_eq (h(:, k+1), words(k*rb*rph + (1:rows (h))), sprintf ("%s histogram %d", f, k));
    endfor
    expect_eq (header{1}, expected{i, 2}, [f " row 1"]);
    expect_eq (info.run_number, expected{i, 3}, [f " run"]);
    expect_eq (info.time_start, expected{i, 4}, [f " start"]);
    expect_eq (info.time_stop, expected{i, 5}, [f " stop"]);
    expect_eq (info.comment, header{2}, [f " comment"]);
    expect_eq (size (info.events_histo_vector), [1 columns(h)], [f " events"]);
  endfor
endfunction

## A FIFO would block the open and a device never end: refused as files that cannot be opened.
function case_fifo_and_devices_refused ()
  special_file_cases (@tdgrab, @(p) sprintf ("%s: ERROR Open %s failed! [code #1]\n", p, p),
                      @(p) sprintf ("%s: ERROR Reading %s header failed! [code #1]\n", p, p));
endfunction

## histos comes here too from the interpreter's own zeros, not from a user function of that name.
function case_user_zeros_not_picked_up ()
  f = tmpfile ("tduz.bin");
  fixture ("mkpsibin", f, "histos=2", "bins=3");
  expect_eq (with_user_zeros (@() tdgrab (f)), [1:3; 1001:1003]', "counts");
  delete (f);
endfunction

run_cases ({"case_argument_errors", "case_read_failures_print_one_line", ...
            "case_outputs_for_each_count", "case_header_rows_and_info", ...
            "case_short_texts_and_values_without_unit", "case_mdu_formats", ...
            "case_mdu_without_temperatures_or_histograms", "case_long_histograms_as_bingrab", ...
            "case_real_psi_files_match_bingrab", ...
            "case_fifo_and_devices_refused", "case_user_zeros_not_picked_up"});
