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
## With `seconds`, a process still running after that long is killed.
function [status, out, dir] = run_octave (lines, seconds)
  dir = tempname ();
  mkdir (dir);
  fid = fopen (fullfile (dir, "cq.m"), "w");
  fprintf (fid, "function f = cq (x)\n  f = (x(1) - 1)^2 + 4 * (x(2) + 2)^2;\nend\n");
  fclose (fid);
  fid = fopen (fullfile (dir, "loud.m"), "w");
  fprintf (fid, "function f = loud (x)\n  printf ('LOUD %%g\\n', x(1));\n  f = sum (x .^ 2);\nend\n");
  fclose (fid);
  fid = fopen (fullfile (dir, "boom.m"), "w");
  fprintf (fid, "function f = boom (x)\n  error ('boom: no value');\nend\n");
  fclose (fid);
  fid = fopen (fullfile (dir, "input.txt"), "w");
  fprintf (fid, "%s\n", lines{:});
  fclose (fid);
  mexdir = getenv ("MUSR_MEX_DIR");
  limit = "";
  if (nargin > 1)
    limit = sprintf ("timeout -s KILL %d ", seconds);
  endif
  cmd = sprintf ("cd '%s' && %s'%s' --no-gui --no-window-system --quiet --no-history --path '%s' < input.txt 2>&1",
                 dir, limit, octave_program (), mexdir);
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
  notice = ["\n fitgate: MINUIT fits of MATLAB functions (MINUIT release 96.03 interface)\n" ...
            " [par, err, chi, errmat] = fitgate(fcnname, [fcn2name,] x0, extras...)\n\n"];
  [status, out, dir] = run_octave ({
    "try, fitgate ('cq'), catch e, disp (e.message), end"
    "try, fitgate ('cq', [0 0], '-q'), catch e, disp (e.message), end"
    "try, fitgate ('cq', [0 0], 'b', 0), catch e, disp (e.message), end"
    "try, fitgate ('cq', zeros (1, 151), 'b'), catch e, disp (e.message), end"
    "disp ('CHECKS DONE')"
    "fitgate ('loud', [0 0], '-n', 'a', '-c', 'SHOW TITLE');"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"
    "try, fitgate ('boom', [0 0], 'b'), catch e, disp (e.message), end"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"
    "clear fitgate"
    "disp ('RELOADED')"
    "fitgate ('cq', [0 0], '-c', 'SHOW TITLE');"});
  cleanup (dir);
  assert (status, 0);
  ## Calls that fail their argument checks neither print the notice nor count.
  expect_contains (out, "fitgate: Too few input arguments");
  expect_contains (out, "fitgate: Unknown option switch");
  expect_contains (out, "fitgate: Error bar must be a finite non-zero number.");
  expect_contains (out, "Minuit minimizes functions of 150 parameters at most.\n");
  expect_contains (out, "boom: no value");
  k = strfind (out, notice);
  assert (numel (k), 2);
  reloaded = strfind (out, "RELOADED");
  assert (strfind (out, "CHECKS DONE") < k(1) && k(1) < reloaded && reloaded < k(2));
  ## The notice, then what the probe prints, the names warning and MINUIT's banner.
  first = out(k(1):reloaded);
  names = "\aWarning: no. of names in 'parnames' >< no. of parameters; default names are used\n\n";
  want = [notice "LOUD 0\n" names "  MINUIT RELEASE 96.03  INITIALIZED."];
  assert (strncmp (first, want, numel (want)));
  ## The title: run number, function name and the local time as ctime writes it (MINUIT keeps
  ## 50 characters of it).
  assert (! isempty (regexp (first, ['FITGATE: run no\. 1, fcn="loud", [A-Z][a-z]{2} [A-Z][a-z]{2} ' ...
                                     '[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5]'], "once")));
  expect_contains (first, "FITGATE: run no. 2, fcn=\"cq\"");
  ## The failing probe counted as the third run.
  assert (count_of (out, "FITGATE: run no. 3"), 0);
  expect_contains (first, "FITGATE: run no. 4, fcn=\"cq\"");
  ## A module loaded anew starts counting again.
  expect_contains (out(k(2):end), "FITGATE: run no. 1, fcn=\"cq\"");
endfunction

function case_interactive_fit_and_save ()
  [status, out, dir] = run_octave ({
    "[p, e, c] = fitgate ('cq', [0 0], 'xyz');"
    "SHOW WIDTH"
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
  ## The empty line is an empty record; the page is the interactive one of 80 columns.
  expect_contains (out, " BLANK COMMAND IGNORED.\n");
  expect_contains (out, "  80 COLUMNS");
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
    "printf ('R=%s\\n', mat2str ([r, e], 6));"
    "s = fitgate ('cq', [0.75 0.5], '-c', 7);"
    "RETURN"
    "printf ('NUMCMD=%s\\n', mat2str (s, 6));"});
  cleanup (dir);
  assert (status, 0);
  expect_contains (out, " ENTER MINUIT COMMAND:");
  assert (value_after (out, "P"), [0.5 0.5]);
  assert (value_after (out, "Q"), [0.25 0.5]);
  ## A numeric command string is refused and leaves the call interactive.
  expect_contains (out, "\aA string of commands is expected as 4th argument. Option ignored\n\n");
  assert (value_after (out, "NUMCMD"), [0.75 0.5]);
  ## No final call: the outputs stay as they were created.
  assert (value_after (out, "R"), [0 0 0 0]);
  assert (count_of (out, " ENTER MINUIT COMMAND:") >= 2);
endfunction

## A parameter defined at MINUIT's prompt beyond x0 has no place in errmat: with parameter 1
## fixed, its row and column stay zero whatever MINUIT's covariance holds for the extra one.
function case_extra_parameter_stays_out_of_errmat ()
  [status, out, dir] = run_octave ({
    "[p, e, c, m] = fitgate ('cq', [0 0]);"
    "SET PRINT -1"
    "PARAMETERS"
    "3 'extra' 1.0 0.1"
    ""
    "FIX 1"
    "SET COVARIANCE 2"  # the lower triangle in fields of 11 columns
    "       0.25        0.1          4"
    "RETURN"
    "printf ('M=%s\\n', mat2str (m, 6));"
    "printf ('E=%s\\n', mat2str (e, 6));"});
  cleanup (dir);
  assert (status, 0);
  assert (value_after (out, "M"), [0 0; 0 0.25]);
  assert (value_after (out, "E"), [0 0.5]);
endfunction

function case_end_of_input_ends_the_call ()
  [status, out, dir] = run_octave ({
    "try, p = fitgate ('cq', [0 0]); catch e, disp (['CAUGHT ' e.message]), end"
    "MIGRAD"});
  cleanup (dir);
  expect_contains (out, "CAUGHT");
endfunction

## SET INPUT at MINUIT's prompt: a device or a FIFO is refused (reading them would spin or
## block for ever); the prompt goes on.
function case_set_input_refuses_special_files ()
  [status, out, dir] = run_octave ({
    "mkfifo ('in.fifo', 600);"
    "p = fitgate ('cq', [0 0]);"
    "SET INPUT 8 /dev/zero"
    "SET INPUT 9 in.fifo"
    "MIGRAD"
    "RETURN"
    "printf ('P=%s\\n', mat2str (p, 6));"}, 120);
  cleanup (dir);
  assert (status, 0);
  expect_contains (out, " SET INPUT: /dev/zero IS A DEVICE, NOT A FILE.  IGNORED.\n");
  expect_contains (out, " SET INPUT: in.fifo IS A FIFO, NOT A FILE.  IGNORED.\n");
  assert (abs (value_after (out, "P") - [1 -2]) < 1e-3);
endfunction

## The save file: refused where it cannot be created; opened once, where the first SAVE of the
## loaded module happened; closed, complete, when the module is cleared and opened anew after.
function case_save_file_of_the_module ()
  [status, out, dir] = run_octave ({
    "addpath (pwd); mkdir ('ro'); mkdir ('ro/fort.7'); mkdir ('a'); mkdir ('b'); mkdir ('c');"
    "fid = fopen ('late.m', 'w'); fprintf (fid, 'function f = late (x)\\n  if (exist (''fort.7'', ''file'')), error (''late: after SAVE''), end\\n  f = sum (x .^ 2);\\nend\\n'); fclose (fid);"
    "open_fort7 = @() any (cellfun (@(f) ! isempty (strfind (readlink (f), 'fort.7')), glob (sprintf ('/proc/%d/fd/*', getpid ()))));"
    "cd ro; fitgate ('cq', [0 0], '-c', 'MIGRAD; SAVE'); cd ..;"
    "printf ('RO=%d\\n', open_fort7 ());"
    "cd a; try, fitgate ('late', [0 0], '-c', 'SAVE; CALL FCN 4'); catch e, disp (e.message), end, cd ..;"
    "cd b; fitgate ('cq', [0 0], '-c', 'SAVE'); cd ..;"
    "printf ('OPEN=%d\\n', open_fort7 ());"
    "clear fitgate"
    "printf ('CLEARED=%d\\n', open_fort7 ());"
    "cd c; fitgate ('cq', [0 0], '-c', 'SAVE'); cd ..;"});
  saved_a = fileread (fullfile (dir, "a", "fort.7"));
  saved_c = fileread (fullfile (dir, "c", "fort.7"));
  in_b = exist (fullfile (dir, "b", "fort.7"), "file");
  in_ro = readdir (fullfile (dir, "ro", "fort.7"));
  cleanup (dir);
  assert (status, 0);
  ## Where fort.7 cannot be created: said so, nothing claimed, no records on the console.
  expect_contains (out, [" UNIT   7 IS NOT OPENED.  CANNOT OPEN FILE: fort.7\n" ...
                         " NO RECORDS WRITTEN TO UNIT   7:fort.7\n"]);
  assert (count_of (out, "PARAMETERS\n"), 0);
  assert (numel (in_ro), 2);
  assert (value_after (out, "RO"), 0);
  ## Opened in a by the call that then failed; the call made in b wrote there too.
  expect_contains (out, "late: after SAVE");
  assert (value_after (out, "OPEN"), 1);
  assert (in_b, 0);
  assert (count_of (saved_a, "SET TITLE"), 2);
  expect_contains (saved_a, "fcn=\"late\"");
  expect_contains (saved_a, "fcn=\"cq\"");
  ## Cleared: the file is closed; the reloaded module opens it anew where it saves first.
  assert (value_after (out, "CLEARED"), 0);
  assert (count_of (saved_c, "SET TITLE"), 1);
  expect_contains (saved_c, "'Par  #1   '");
endfunction

run_cases ({"case_notice_once_and_run_number", "case_interactive_fit_and_save", ...
            "case_workspace_commands_stay_unrun", "case_extra_parameter_stays_out_of_errmat", ...
            "case_end_of_input_ends_the_call", "case_set_input_refuses_special_files", ...
            "case_save_file_of_the_module"});
