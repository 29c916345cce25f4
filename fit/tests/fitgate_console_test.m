## fitgate in fresh Octave processes: the first-call notice, the run number, and interactive mode
## with MINUIT's commands typed on standard input.
1;

function exe = octave_program ()
  exe = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
  if (! exist (exe, "file"))
    exe = "octave-cli";
  endif
endfunction

## Runs `lines` (the script, then whatever its input calls read) in a new Octave process in a
## fresh directory holding the user function cq.m; returns the status and everything printed.
function [status, out, dir] = run_octave (lines)
  dir = tempname ();
  mkdir (dir);
  fid = fopen (fullfile (dir, "cq.m"), "w");
  fprintf (fid, "function f = cq (x)\n  f = (x(1) - 1)^2 + 4 * (x(2) + 2)^2;\nend\n");
  fclose (fid);
  fid = fopen (fullfile (dir, "boom.m"), "w");
  fprintf (fid, "function f = boom (x)\n  error ('boom: no value');\nend\n");
  fclose (fid);
  fid = fopen (fullfile (dir, "input.txt"), "w");
  fprintf (fid, "%s\n", lines{:});
  fclose (fid);
  mexdir = getenv ("MUSR_MEX_DIR");
  cmd = sprintf ("cd '%s' && '%s' --no-gui --no-window-system --quiet --no-history --path '%s' < input.txt 2>&1",
                 dir, octave_program (), mexdir);
  [status, out] = system (cmd);
endfunction

function cleanup (dir)
  confirm_recursive_rmdir (false, "local");
  rmdir (dir, "s");
endfunction

function n = count_of (out, text)
  n = numel (strfind (out, text));
endfunction

function expect_contains (out, text)
  if (isempty (strfind (out, text)))
    error ("output lacks '%s':\n%s", text, out);
  endif
endfunction

function v = value_after (out, tag)
  t = regexp (out, [tag "=(\\[[^\\]]*\\]|\\S+)"], "tokens", "once");
  if (isempty (t))
    error ("no %s in the output:\n%s", tag, out);
  endif
  v = eval (t{1});
endfunction

function case_notice_once_and_run_number ()
  notice = "fitgate: MINUIT fits of MATLAB functions";
  [status, out, dir] = run_octave ({
    "try, fitgate ('cq'), catch e, disp (e.message), end"
    "try, fitgate ('cq', [0 0], '-q'), catch e, disp (e.message), end"
    "disp ('CHECKS DONE')"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"
    "try, fitgate ('boom', [0 0], 'b'), catch e, disp (e.message), end"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"});
  cleanup (dir);
  assert (status, 0);
  assert (count_of (out, notice), 1);
  assert (strfind (out, "CHECKS DONE") < strfind (out, notice));
  expect_contains (out, "fitgate: Too few input arguments");
  expect_contains (out, "fitgate: Unknown option switch");
  expect_contains (out, "boom: no value");
  expect_contains (out, "FITGATE: run no. 1, fcn=\"cq\"");
  expect_contains (out, "FITGATE: run no. 2, fcn=\"cq\"");
  ## The failing probe counted as the third run.
  assert (count_of (out, "FITGATE: run no. 3"), 0);
  expect_contains (out, "FITGATE: run no. 4, fcn=\"cq\"");
endfunction

function case_interactive_fit_and_save ()
  [status, out, dir] = run_octave ({
    "[p, e, c] = fitgate ('cq', [0 0], 'xyz');"
    "MIGRAD"
    ""
    ["SHOW " repmat("W", 1, 5000)]
    "SAVE"
    "RETURN"
    "printf ('P=%s\\n', mat2str (p, 6));"
    "printf ('E=%s\\n', mat2str (e, 6));"
    "printf ('FORT7<<%s>>\\n', fileread ('fort.7'));"});
  saved = fileread (fullfile (dir, "fort.7"));
  cleanup (dir);
  assert (status, 0);
  expect_contains (out, " ENTER MINUIT COMMAND:");
  p = value_after (out, "P");
  e = value_after (out, "E");
  assert (abs (p - [1 -2]) < 1e-3);
  assert (abs (e - [1 0.5]) < 1e-2);
  ## The saved text is complete when the call returns, before the process ends.
  t = regexp (out, "FORT7<<(.*)>>", "tokens", "once");
  assert (! isempty (t));
  assert (t{1}, saved);
  expect_contains (saved, "PARAMETERS");
  expect_contains (saved, "'Par  #1   '");
  expect_contains (saved, "'Par  #2   '");
endfunction

function case_workspace_commands_stay_unrun ()
  [status, out, dir] = run_octave ({
    "commands = 'MIGRAD';"
    "p = fitgate ('cq', [0.5 0.5]);"
    "RETURN"
    "printf ('P=%s\\n', mat2str (p, 6));"
    "q = fitgate ('cq', [0.25 0.5], '-c', '');"
    "RETURN"
    "printf ('Q=%s\\n', mat2str (q, 6));"
    "[r, e] = fitgate ('cq', [0.25 0.5]);"
    "MIGRAD"
    "RETURN 1"
    "printf ('R=%s\\n', mat2str ([r, e], 6));"});
  cleanup (dir);
  assert (status, 0);
  expect_contains (out, " ENTER MINUIT COMMAND:");
  assert (value_after (out, "P"), [0.5 0.5]);
  assert (value_after (out, "Q"), [0.25 0.5]);
  ## No final call: the outputs stay as they were created.
  assert (value_after (out, "R"), [0 0 0 0]);
  assert (count_of (out, " ENTER MINUIT COMMAND:") >= 2);
endfunction

function case_end_of_input_ends_the_call ()
  [status, out, dir] = run_octave ({
    "try, p = fitgate ('cq', [0 0]); catch e, disp (['CAUGHT ' e.message]), end"
    "MIGRAD"});
  cleanup (dir);
  expect_contains (out, "CAUGHT");
endfunction

run_cases ({"case_notice_once_and_run_number", "case_interactive_fit_and_save", ...
            "case_workspace_commands_stay_unrun", "case_end_of_input_ends_the_call"});
