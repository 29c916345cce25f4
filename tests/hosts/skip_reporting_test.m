## A case that calls skip_case makes its script report itself skipped to CTest (exit status 77),
## and fail when the environment variable CI is set; a failing case fails either way.
1;

function [status, out] = run_script (cases, ci)
  script = [tempname() ".m"];
  fid = fopen (script, "w");
  fprintf (fid, "1;\nfunction case_passes ()\nendfunction\n");
  fprintf (fid, "function case_skips ()\n  skip_case (\"no data here\");\nendfunction\n");
  fprintf (fid, "function case_fails ()\n  error (\"wrong\");\nendfunction\n");
  fprintf (fid, "run_cases ({%s});\n", strjoin (strcat ("\"", cases, "\""), ", "));
  fclose (fid);
  env = "env -u CI";
  if (ci)
    env = "env CI=true";
  endif
  [status, out] = system (sprintf ("%s '%s' --no-gui --no-window-system --quiet --no-history --path '%s' '%s'",
                                   env, getenv ("MUSR_OCTAVE_CLI"),
                                   fullfile (getenv ("MUSR_SOURCE_DIR"), "tests", "octave"), script));
  delete (script);
endfunction

function case_outcomes ()
  ## cases, CI set, exit status, the last printed lines
  table = {{"case_passes"}, false, 0, "PASS case_passes\n1 passed, 0 failed, 0 skipped\n";
           {"case_passes", "case_skips"}, false, 77, ...
           "SKIP case_skips: no data here\n1 passed, 0 failed, 1 skipped\n";
           {"case_passes", "case_skips"}, true, 1, ...
           "1 passed, 0 failed, 1 skipped\nCI is set: a skipped case counts as a failure\n";
           {"case_skips", "case_fails"}, false, 1, "0 passed, 1 failed, 1 skipped\n"};
  for i = 1:rows (table)
    [status, out] = run_script (table{i, 1}, table{i, 2});
    what = sprintf ("%s with CI %d", strjoin (table{i, 1}, "+"), table{i, 2});
    expect_eq (status, table{i, 3}, [what ": exit status"]);
    tail = table{i, 4};
    expect_eq (out(max (1, end - numel (tail) + 1):end), tail, [what ": printed"]);
  endfor
endfunction

run_cases ({"case_outcomes"});
