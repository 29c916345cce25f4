## fitgate in batch mode: argument errors, warnings, the sorting of the extras, names, steps and
## bounds, the outputs and the covariance matrix, the second function and user-function failures.
1;

## ---- user functions reached through fitgate ----

## A correlated quadratic chi-square: its covariance is exactly inv(tf_A()).
function A = tf_A ()
  A = [2 0.6 0.3; 0.6 1 0.2; 0.3 0.2 0.5];
endfunction

function f = tf_quad (x)
  d = x(:) - [1; -2; 3];
  f = d' * tf_A () * d;
endfunction

function f = tf_rec (x, aux)
  global TF
  TF.nargin = nargin;
  TF.size = size (x);
  if (nargin > 1)
    TF.aux = aux;
  endif
  f = sum ((x(:) - 3) .^ 2) + 8;
endfunction

function f = tf_sq (x)
  f = sum ((x(:) - 0.5) .^ 2);
endfunction

## Prints one line at every call, so that the probe's place in the output shows.
function f = tf_loud (x)
  printf ("tf_loud at %g\n", x(1));
  f = sum ((x(:) - 0.5) .^ 2);
endfunction

function f = tf_empty (x)
  f = [];
endfunction

function f = tf_vec (x)
  f = [1 2];
endfunction

function f = tf_cplx (x)
  f = 1 + 2i;
endfunction

function f = tf_int (x)
  f = int32 (1);
endfunction

function f = tf_fail (x)
  error ("tf_fail: deliberate failure");
endfunction

## Good at the probe, then whatever TF.later says.
function f = tf_later (x)
  global TF
  TF.calls = TF.calls + 1;
  if (TF.calls == 1)
    f = 1;
  elseif (ischar (TF.later) && strcmp (TF.later, "error"))
    error ("tf_later: failure in call %d", TF.calls);
  else
    f = TF.later;
  endif
endfunction

function r = tf_second (varargin)
  global TF
  TF.second = varargin;
  r = 0;
endfunction

function r = tf_second_fail (varargin)
  global TF
  TF.second = varargin;
  error ("tf_second_fail: deliberate");
endfunction

## A fit started from inside the running one; with TF.catch set the refusal is caught and kept.
function start_inner_fit ()
  global TF
  if (TF.catch)
    try
      fitgate ("tf_sq", [0 0], "batch", "-c", "MIGRAD");
    catch err
      TF.refusals{end + 1} = err.message;
    end_try_catch
  else
    fitgate ("tf_sq", [0 0], "batch", "-c", "MIGRAD");
  endif
endfunction

## The objective that starts a fit of its own, one at a time as TF.depth keeps it.
function f = tf_reenter (x)
  global TF
  f = sum ((x(:)' - (1:numel (x))) .^ 2);
  if (TF.depth == 0)
    TF.depth = 1;
    start_inner_fit ();
    TF.depth = 0;
  endif
endfunction

## The second function of CALL FCN 5 starting a fit.
function r = tf_second_reenter (varargin)
  global TF
  TF.second = varargin;
  start_inner_fit ();
  r = 0;
endfunction

## ---- helpers ----

## Runs fitgate with all four outputs in this function's workspace, where `ws` puts the
## variables parnames, stepbounds and commands that fitgate reads from its caller.
function [out, p, e, c, m] = fit4 (ws, varargin)
  vars = fieldnames (ws);
  for k = 1:numel (vars)
    eval ([vars{k} " = ws.(vars{k});"]);
  endfor
  out = evalc ("[p, e, c, m] = fitgate (varargin{:});");
endfunction

function msg = fit_error (varargin)
  msg = "";
  try
    evalc ("fitgate (varargin{:});");
  catch err
    msg = err.message;
  end_try_catch
endfunction

function expect_error (text, varargin)
  msg = fit_error (varargin{:});
  if (! strcmp (msg, ["fitgate: " text]))
    error ("expected '%s', got '%s'", text, msg);
  endif
endfunction

## The parameter definitions MINUIT prints: number, name, value, step (0 for constant), limits.
function defs = pardefs (out)
  defs = struct ("num", {}, "name", {}, "value", {}, "step", {}, "limits", {});
  lines = strsplit (out, "\n");
  for k = 1:numel (lines)
    t = regexp (lines{k}, "^\\s*(\\d+)\\s+'([^']*)'\\s+(\\S+)\\s+(.*)$", "tokens", "once");
    if (isempty (t))
      continue;
    endif
    rest = strsplit (strtrim (t{4}));
    d.num = str2double (t{1});
    d.name = strtrim (t{2});
    d.value = str2double (t{3});
    d.limits = [];
    if (strcmp (rest{1}, "constant"))
      d.step = 0;
    else
      d.step = str2double (rest{1});
      if (numel (rest) >= 3 && ! strcmp (rest{2}, "no"))
        d.limits = [str2double(rest{2}), str2double(rest{3})];
      endif
    endif
    defs(end + 1) = d;
  endfor
endfunction

## What fitgate and the user function printed before MINUIT's banner.
function pre = preamble (out)
  k = strfind (out, "  MINUIT RELEASE 96.03  INITIALIZED.");
  if (isempty (k))
    error ("no MINUIT banner in the output:\n%s", out);
  endif
  pre = out(1:k(1) - 1);
endfunction

function expect_preamble (out, want)
  got = preamble (out);
  if (! strcmp (got, want))
    show = @(t) strrep (strrep (t, "\a", "\\a"), "\n", "\\n");
    error ("printed before MINUIT:\n  got  '%s'\n  want '%s'", show (got), show (want));
  endif
endfunction

function expect_contains (out, text)
  if (isempty (strfind (out, text)))
    error ("output lacks '%s'", strrep (strrep (text, "\a", "\\a"), "\n", "\\n"));
  endif
endfunction

function expect_lacks (out, text)
  if (! isempty (strfind (out, text)))
    error ("output unexpectedly holds '%s'", strrep (strrep (text, "\a", "\\a"), "\n", "\\n"));
  endif
endfunction

function expect_near (got, want, tol, what)
  if (! isequal (size (got), size (want)) || any (abs (got(:) - want(:)) > tol))
    error ("%s: got %s, want %s", what, mat2str (got, 8), mat2str (want, 8));
  endif
endfunction

## The commands MINUIT echoes: text (upper case) and numeric arguments, in order.
function cmds = echoed_commands (out)
  cmds = struct ("text", {}, "args", {});
  lines = strsplit (out, "\n");
  k = 1;
  while (k <= numel (lines))
    t = regexp (lines{k}, "^ \\*\\*\\s*\\d+ \\*\\*(.*)$", "tokens", "once");
    k += 1;
    if (isempty (t))
      continue;
    endif
    words = strsplit (strtrim (t{1}));
    words = words(! cellfun ("isempty", words));
    while (k <= numel (lines) && isempty (strfind (lines{k}, " **********")))
      more = strsplit (strtrim (lines{k}));
      words = [words, more(! cellfun ("isempty", more))];
      k += 1;
    endwhile
    isnum = ! isnan (str2double (words)) | strcmpi (words, "inf");
    first = find (isnum, 1);
    if (isempty (first))
      first = numel (words) + 1;
    endif
    cmds(end + 1) = struct ("text", strjoin (upper (words(1:first - 1)), " "),
                            "args", str2double (words(first:end)));
  endwhile
endfunction

## ---- cases ----

function case_getcmd_examples ()
  examples = {
    "MIGRAD 1000 0.1; HESSE", {"MIGRAD", [1000 0.1]; "HESSE", []}
    "SET ERR 0.5", {"SET ERR", 0.5}
    "FIX 1,2,3", {"FIX", [1 2 3]}
    "MINI 500 x 0.1", {"MINI", [500 0.1]}
    "MINOS 1 2 3 4 5 6 7 8 9 10 11", {"MINOS", 1:10}
    "MINI;;HESSE", {"MINI", []; "", []; "HESSE", []}
    "MINI; ", {"MINI", []; "", []}
    "  mini", {"MINI", []}
    "1 2", {"", [1 2]}
    sprintf("MIGRAD\n500"), {"MIGRAD", 500}
    "CALL FCN 1e3/SHOW FCN", {"CALL FCN", 1000; "SHOW FCN", []}
    "SET PRINT 0 quiet", {"SET PRINT", 0}};
  for k = 1:rows (examples)
    out = fit4 (struct (), "tf_sq", [0 0], "-c", examples{k, 1});
    got = echoed_commands (out);
    want = [examples{k, 2}; {"RETURN", []}];
    if (numel (got) != rows (want))
      error ("'%s': %d commands echoed, %d expected", examples{k, 1}, numel (got), rows (want));
    endif
    for j = 1:rows (want)
      if (! strcmp (got(j).text, want{j, 1}) || ! isequal (got(j).args(:), want{j, 2}(:)))
        error ("'%s': command %d is '%s' %s", examples{k, 1}, j, got(j).text, mat2str (got(j).args));
      endif
    endfor
  endfor
endfunction

function case_argument_error_texts ()
  try
    [a, b, c, d, e] = fitgate ("tf_sq");
    error ("no error");
  catch err
    assert (err.message, "fitgate: Too many output arguments (4 at most).");
  end_try_catch
  expect_error ("Too few input arguments", "tf_sq");
  expect_error ("Too few input arguments", "tf_sq", "tf_second");
  expect_error ("Function name must be a string.", 1, 2);
  expect_error ("Function name too long.", repmat ("a", 1, 256), 1);
  expect_error ("Function name too long.", "tf_sq", repmat ("a", 1, 256), 1);
  ## 255 characters pass the check and fail only where the function is called.
  msg = fit_error (repmat ("a", 1, 255), 1, "b");
  assert (isempty (strfind (msg, "too long")));
  msg = fit_error ("tf_sq", repmat ("a", 1, 255), 1, "b");
  assert (isempty (strfind (msg, "too long")));
  for x0 = {[], zeros(2, 2), int32([1 2]), sparse([1 2]), {1}}
    expect_error ("Initial guess matrix must be a vector", "tf_sq", x0{1});
  endfor
  expect_error ("Initial guess matrix must be a vector", "tf_sq", "tf_second", "x");
  expect_error ("Unknown option switch", "tf_sq", 1, "-x");
  expect_error ("Unknown option switch", "tf_sq", 1, "-");
  expect_error ("Unknown option switch", "tf_sq", 1, "-9");
  expect_error ("Unmatched option switch", "tf_sq", 1, "-n");
  expect_error ("Unmatched option switch", "tf_sq", 1, "b", "-S");
  expect_error ("Unmatched option switch", "tf_sq", 1, "-c");
endfunction

function case_parameter_limit ()
  out = "";
  try
    out = evalc ("fitgate ('tf_sq', zeros (1, 151), 'b');");
    error ("no error");
  catch err
    assert (err.message, " ");
  end_try_catch
  ## evalc drops the output of a failed call: check the printed line separately.
  out = evalc ("try, fitgate ('tf_sq', zeros (151, 1), 'b'); catch, end");
  assert (out, "Minuit minimizes functions of 150 parameters at most.\n");
endfunction

function case_error_bar_refused ()
  for eb = {0, NaN, Inf, sparse(0)}
    expect_error ("Error bar must be a finite non-zero number.", "tf_sq", [1 2], "b", eb{1});
  endfor
endfunction

function case_probe_results ()
  expect_error ("'User function' does not return anything", "tf_empty", [1 2], "b");
  expect_error ("'User function' must yield a real scalar", "tf_vec", [1 2], "b");
  expect_error ("'User function' must yield a real scalar", "tf_cplx", [1 2], "b");
  expect_error ("'User function' must yield a real scalar", "tf_int", [1 2], "b");
  ## The user function's own error ends the call with its own message.
  assert (fit_error ("tf_fail", [1 2], "b"), "tf_fail: deliberate failure");
endfunction

function case_later_results_end_the_call ()
  global TF
  bad = {[], "'User function' does not return anything"; [1 2], "'User function' must yield a real scalar";
         1i, "'User function' must yield a real scalar"; true, "'User function' must yield a real scalar";
         int8(3), "'User function' must yield a real scalar"};
  for k = 1:rows (bad)
    TF = struct ("calls", 0, "later", bad{k, 1});
    expect_error (bad{k, 2}, "tf_later", [1 2], "b");
  endfor
  TF = struct ("calls", 0, "later", "error");
  assert (fit_error ("tf_later", [1 2], "b"), "tf_later: failure in call 2");
  ## The module is usable again after such an ending.
  [out, p] = fit4 (struct (), "tf_sq", [0 0], "b");
  expect_near (p, [0.5 0.5], 1e-4, "par");
endfunction

function case_outputs_per_count ()
  evalc ("fitgate ('tf_sq', [0; 0; 0], 'b'); r = ans;");
  expect_near (r, [0.5; 0.5; 0.5], 1e-4, "ans");
  evalc ("p = fitgate ('tf_sq', [0 0], 'b');");
  expect_near (p, [0.5 0.5], 1e-4, "par");
  evalc ("[p, e] = fitgate ('tf_sq', [0 0], 'b');");
  expect_near (e, [1 1], 1e-3, "err");
  evalc ("[p, e, c] = fitgate ('tf_sq', [0 0], 'b');");
  expect_near (c, 0, 1e-8, "chi");
  [out, p, e, c, m] = fit4 (struct (), "tf_quad", [0 0 0], "b");
  expect_near (p, [1 -2 3], 3e-3, "par");
  expect_near (m, inv (tf_A ()), 1e-3, "errmat");
  expect_near (e, sqrt (diag (inv (tf_A ())))', 1e-3, "err");
  assert (c < 1e-5);
endfunction

function case_error_bar_scaling ()
  ## The user value 8 at the minimum with error bar 2: MINUIT sees 2, errors grow by 2.
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], "b", 2);
  expect_near (p, [3 3], 1e-3, "par");
  expect_near (c, 2, 1e-8, "chi");
  expect_near (e, [2 2], 2e-3, "err");
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], "b", -0.5);
  expect_near (c, 32, 1e-6, "chi");
  expect_near (e, [0.5 0.5], 1e-3, "err");
endfunction

function case_extras_sorting ()
  global TF
  M = magic (3);
  TF = struct ();
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], 2, M, 4, "b");
  assert (TF.nargin, 2);
  assert (TF.aux, 2);       # the earlier scalar; M is not passed on
  expect_near (c, 0.5, 1e-8, "chi");
  TF = struct ();
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], M, 4, "batch");
  assert (TF.aux, M);
  expect_near (c, 0.5, 1e-8, "chi");
  TF = struct ();
  fit4 (struct (), "tf_rec", [0 0], "Bogus", int32 (7));
  assert (TF.aux, int32 (7));
  TF = struct ();
  fit4 (struct (), "tf_rec", [0; 0], [], "-B");
  assert (TF.aux, []);
  assert (TF.size, [2 1]);
  TF = struct ();
  ## -b and -a take nothing with them: the scalar after them is the error bar.
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], "-batch", 4, "-a", "ignored text");
  assert (TF.nargin, 1);
  expect_near (c, 0.5, 1e-8, "chi");
  ## -a last is accepted and does nothing.
  [out, p, e, c] = fit4 (struct (), "tf_rec", [0 0], "b", "-A");
  expect_near (c, 8, 1e-8, "chi");
endfunction

function case_names_sources ()
  ws.parnames = "ws1 ws2";
  out = fit4 (ws, "tf_sq", [0 0], "b");
  d = pardefs (out);
  assert ({d.name}, {"ws1", "ws2"});
  ## A switch replaces the workspace variable, also when its value is then rejected.
  out = fit4 (ws, "tf_sq", [0 0], "b", "-n", sprintf (" ,amp;\tfreq\n, "));
  d = pardefs (out);
  assert ({d.name}, {"amp", "freq"});
  out = fit4 (ws, "tf_sq", [0 0], "b", "-N", 5);
  d = pardefs (out);
  assert ({d.name}, {"Par  #1", "Par  #2"});
  ## A names text beginning with b is names, not a batch word.
  out = fit4 (struct (), "tf_sq", [0 0], "-n", "bx by", "-b");
  d = pardefs (out);
  assert ({d.name}, {"bx", "by"});
  out = fit4 (struct (), "tf_sq", zeros (1, 12), "b", "-c", "RETURN");
  d = pardefs (out);
  assert (d(9).name, "Par  #9");
  assert (d(12).name, "Par #12");
  ## An empty value falls back to the defaults silently; so does a numeric workspace variable.
  ws.parnames = 7;
  out = fit4 (ws, "tf_sq", [0 0], "b", "-c", "RETURN");
  expect_lacks (out, "\a");
  out = fit4 (struct (), "tf_sq", [0 0], "b", "-n", "", "-c", "RETURN");
  expect_lacks (out, "\a");
  d = pardefs (out);
  assert ({d.name}, {"Par  #1", "Par  #2"});
endfunction

function case_names_warnings ()
  count = "\aWarning: no. of names in 'parnames' >< no. of parameters; default names are used\n\n";
  for names = {"one", "one two three"}
    out = fit4 (struct (), "tf_sq", [0 0], "b", "-n", names{1}, "-c", "RETURN");
    expect_preamble (out, count);
    d = pardefs (out);
    assert ({d.name}, {"Par  #1", "Par  #2"});
  endfor
  out = fit4 (struct ("parnames", repmat ("p ", 1, 151)), "tf_sq", [0 0], "b", "-c", "RETURN");
  expect_preamble (out, count);
  out = fit4 (struct (), "tf_sq", [0 0], 1, "b", "-n", 5, "-c", "RETURN");
  expect_preamble (out, "\aA string of names is expected as 6th argument. Using default names\n\n");
  d = pardefs (out);
  assert ({d.name}, {"Par  #1", "Par  #2"});
endfunction

function case_stepbounds_sources ()
  ws.stepbounds = [1 0.25];
  out = fit4 (ws, "tf_sq", [2 -3 0], "b", "-c", "RETURN");
  d = pardefs (out);
  expect_near ([d.step], [0.25 0.03 1e-5], 1e-9, "steps from the workspace");
  ## -s replaces the workspace matrix: bounds only, default steps.
  out = fit4 (ws, "tf_sq", [2 -3 0], "b", "-s", [3 -1 1; 2 -5 5], "-c", "RETURN");
  d = pardefs (out);
  expect_near ([d.step], [0.02 0.03 1e-5], 1e-9, "default steps");
  assert (isempty (d(1).limits));
  expect_near (d(2).limits, [-5 5], 1e-9, "limits 2");
  expect_near (d(3).limits, [-1 1], 1e-9, "limits 3");
  ## ... also when its value is refused.
  out = fit4 (ws, "tf_sq", [2 -3 0], "b", "-s", int32 ([1 1]), "-c", "RETURN");
  d = pardefs (out);
  expect_near ([d.step], [0.02 0.03 1e-5], 1e-9, "defaults after a refused -s");
  ## Step 0 fixes the parameter; -1 and NaN give the default; the first row of a number counts.
  out = fit4 (struct (), "tf_sq", [2 -3 1], "b", "-s", [2.9 0 -1 1; 2.1 0.7 -1 1; 1 -1 0 0; 3 NaN 0 0],
              "-c", "RETURN");
  d = pardefs (out);
  expect_near ([d.step], [0.02 0 0.01], 1e-9, "row steps");
  out = fit4 (struct (), "tf_sq", [2 -3], "b", "-s", [], "-c", "RETURN");
  expect_lacks (out, "\a");
  ## Wrong kinds in the workspace are passed over silently.
  out = fit4 (struct ("stepbounds", sparse ([1 0.5])), "tf_sq", [2 -3], "b", "-c", "RETURN");
  expect_lacks (out, "\a");
  d = pardefs (out);
  expect_near ([d.step], [0.02 0.03], 1e-9, "defaults");
endfunction

function case_stepbounds_warnings ()
  index = "\aWarning: some index in 'stepbounds' < 1 or > no. of parameters; default values are used.\n\n";
  extra = "\aWarning: extra columns in 'stepbounds' ignored.\n\n";
  onecol = "\aWarning: 'stepbounds' must be a 2,3 or 4 column matrix; default values are used.\n\n";
  for bad = {0.5, 0, -1, NaN, 3}
    out = fit4 (struct (), "tf_sq", [2 -3], "b", "-s", [1 0.5; bad{1} 0.5], "-c", "RETURN");
    expect_preamble (out, index);
    d = pardefs (out);
    expect_near ([d.step], [0.02 0.03], 1e-9, "defaults after a bad index");
  endfor
  out = fit4 (struct (), "tf_sq", [2 -3], "b", "-s", [1 0.5 -9 9 7 7], "-c", "RETURN");
  expect_preamble (out, extra);
  d = pardefs (out);
  expect_near ([d(1).step, d(1).limits], [0.5 -9 9], 1e-9, "six columns");
  out = fit4 (struct ("stepbounds", [1; 2]), "tf_sq", [2 -3], "b", "-c", "RETURN");
  expect_preamble (out, onecol);
  out = fit4 (struct ("stepbounds", [5; 2]), "tf_sq", [2 -3], "b", "-c", "RETURN");
  expect_preamble (out, [index onecol]);
  ## A bad index with extra columns: both warnings, and no row is used.
  out = fit4 (struct (), "tf_sq", [2 -3], "b", "-s", [1 0.5 -9 9 7; 0 0 0 0 0], "-c", "RETURN");
  expect_preamble (out, [index extra]);
  d = pardefs (out);
  expect_near ([d.step], [0.02 0.03], 1e-9, "defaults after a bad index");
  assert (isempty ([d.limits]));
  kind = "\aA full matrix of steps and/or bounds is expected as 5th argument. Using default values\n\n";
  for m = {sparse([1 0.5]), int32([1 1]), "12"}
    out = fit4 (struct (), "tf_sq", [2 -3], "b", "-s", m{1}, "-c", "RETURN");
    expect_preamble (out, kind);
  endfor
  ## The probe's output first, then the names warning, steps and bounds, commands; then MINUIT.
  out = fit4 (struct (), "tf_loud", [2 -3], "-c", 1, "-s", [1 2 3 4 5], "-n", "x", "b");
  expect_preamble (out, ["tf_loud at 2\n" ...
                         "\aWarning: no. of names in 'parnames' >< no. of parameters; default names are used\n\n" ...
                         extra "\aA string of commands is expected as 4th argument. Option ignored\n\n"]);
endfunction

function case_commands ()
  ## -c selects batch mode and runs the commands; RETURN follows.
  [out, p, e] = fit4 (struct (), "tf_quad", [0 0 0], "-c", "MIGRAD; FIX 2; CALL FCN 3");
  expect_near (e(2), 0, 0, "fixed error");
  ## A long command ends the loop with the warning; earlier commands ran, RETURN still closes.
  long = ["MIGRAD; SHOW " repmat("X", 1, 300) "; FIX 1"];
  [out, p, e] = fit4 (struct (), "tf_quad", [0 0 0], "-c", long);
  expect_contains (out, "\aWARNING: Command too long in 'commands': execution terminated with Minuit EXIT\n\n");
  expect_near (p, [1 -2 3], 1e-3, "par after MIGRAD");
  assert (all (e > 0));
  ## Without commands: MINI, IMPROVE, RETURN; blank commands reach MINUIT as such.
  out = fit4 (struct (), "tf_sq", [0 0], "b");
  assert ({echoed_commands(out).text}, {"MINI", "IMPROVE", "RETURN"});
  out = fit4 (struct (), "tf_sq", [0 0], "-c", "   ");
  assert ({echoed_commands(out).text}, {"", "RETURN"});
  expect_contains (out, "\n BLANK COMMAND IGNORED.\n");
  ## Batch mode: no prompts, MINUIT's batch page of 120 columns.
  out = fit4 (struct (), "tf_sq", [0 0], "-c", "SHOW WIDTH");
  expect_contains (out, " 120 COLUMNS");
  expect_lacks (out, "ENTER MINUIT");
  ## Commands after END, EXIT, STOP or RETURN in the string still run.
  out = fit4 (struct (), "tf_sq", [0 0], "-c", "RETURN 1; STOP 1; SHOW FCN");
  assert ({echoed_commands(out).text}, {"RETURN", "STOP", "SHOW FCN", "RETURN"});
  ## A refused -c value replaces the workspace commands too: the default commands run.
  out = fit4 (struct ("commands", "FIX 1"), "tf_sq", [0 0], "b", "-c", {"FIX 1"});
  expect_preamble (out, "\aA string of commands is expected as 5th argument. Option ignored\n\n");
  assert ({echoed_commands(out).text}, {"MINI", "IMPROVE", "RETURN"});
  ## A workspace command string with a batch word is run.
  [out, p, e] = fit4 (struct ("commands", "MIGRAD; FIX 1"), "tf_quad", [0 0 0], "b");
  expect_near (e(1), 0, 0, "workspace commands ran");
endfunction

function case_errmat_fixed_in_place ()
  V = inv (tf_A ());
  [out, p, e, c, m] = fit4 (struct (), "tf_quad", [0 0 0], "-s", [2 0], "-c", "MIGRAD; HESSE");
  assert (e(2), 0);
  assert (m(2, :), [0 0 0]);
  assert (m(:, 2), [0; 0; 0]);
  Vr = inv (tf_A ()([1 3], [1 3]));
  expect_near (m([1 3], [1 3]), Vr, 1e-3, "covariance of the variable parameters");
  want = [1 0 3];
  want([1 3]) -= 2 * (Vr * tf_A ()([1 3], 2))';
  expect_near (p, want, 1e-3, "par with parameter 2 constant");
endfunction

function case_two_final_calls ()
  [out, p, e, c, m] = fit4 (struct (), "tf_quad", [0 0 0], "-c", "MINI; CALL FCN 3; FIX 2; CALL FCN 3");
  assert (m(2, :), [0 0 0]);
  assert (m(:, 2), [0; 0; 0]);
  assert (e(2), 0);
  expect_near (m([1 3], [1 3]), inv (tf_A ()([1 3], [1 3])), 1e-3, "reduced covariance");
  expect_near (p, [1 -2 3], 1e-3, "par");
endfunction

function case_second_function ()
  global TF
  TF = struct ();
  [out, p, e, c, m] = fit4 (struct (), "tf_rec", "tf_second", [0 0], "-c", "MIGRAD; HESSE; CALL FCN 5");
  s = TF.second;
  assert (numel (s), 3);
  expect_near (s{1}, [3 3], 1e-3, "x");
  assert (s{2}, "tf_rec");
  expect_near (s{3}, m, 1e-9, "covariance");
  ## With an auxiliary argument it comes second; an error in the function leaves the fit running.
  TF = struct ();
  [out, p] = fit4 (struct (), "tf_rec", "tf_second_fail", [0 0], {"aux"}, "-c", "CALL FCN 5; MIGRAD");
  s = TF.second;
  assert (numel (s), 4);
  assert (s{2}, {"aux"});
  assert (s{3}, "tf_rec");
  assert (size (s{4}), [2 2]);
  expect_near (p, [3 3], 1e-3, "fit after the failing second function");
  ## Without a second function CALL FCN 5 only evaluates the user function.
  TF = struct ();
  fit4 (struct (), "tf_rec", [0 0], "-c", "CALL FCN 5");
  assert (! isfield (TF, "second"));
endfunction

## Every command that evaluates the function reaches the call's own state through the minimiser:
## the auxiliary argument, the error bar, the second function and the outputs.
function case_every_evaluating_command_reaches_the_call ()
  global TF
  TF = struct ();
  cmds = ["SEEK; SIMPLEX; MINIMIZE; MIGRAD; SCAN; HESSE; MINOS; IMPROVE; CONTOUR 1 2; " ...
          "MNCONTOUR 1 2 4; CALL FCN 5"];
  [out, p, e, c, m] = fit4 (struct (), "tf_rec", "tf_second", [0 0], {"aux"}, 2, "-c", cmds);
  assert ({echoed_commands(out).text}, {"SEEK", "SIMPLEX", "MINIMIZE", "MIGRAD", "SCAN", "HESSE", ...
                                        "MINOS", "IMPROVE", "CONTOUR", "MNCONTOUR", "CALL FCN", ...
                                        "RETURN"});
  ## MINUIT sees (|x - 3|^2 + 8) / 4: minimum 2 at 3, errors 2, covariance 4 I.
  expect_near (p, [3 3], 1e-3, "par");
  expect_near (e, [2 2], 1e-3, "err");
  expect_near (c, 2, 1e-6, "chi");
  expect_near (m, 4 * eye (2), 1e-3, "errmat");
  assert (TF.aux, {"aux"});
  s = TF.second;
  assert (numel (s), 4);
  expect_near (s{1}, [3 3], 1e-3, "x of the second function");
  assert (s([2 3]), {{"aux"}, "tf_rec"});
  expect_near (s{4}, m, 1e-9, "covariance of the second function");
endfunction

function n = run_number (out)
  t = regexp (out, "FITGATE: run no\\. (\\d+),", "tokens");
  if (numel (t) != 1)
    error ("%d run numbers in the output", numel (t));
  endif
  n = str2double (t{1}{1});
endfunction

## A fit started from inside a running fit is refused before it touches anything: the running
## fit goes on to its own result, the refused call neither prints nor counts, the next fit works.
function case_fit_inside_a_running_fit ()
  global TF
  refusal = "fitgate: Cannot start a fit from inside a running fit.";
  ## The same fit without the attempts (depth 1 from the start) gives the result to expect.
  TF = struct ("depth", 1);
  [out, p0, e0, c0] = fit4 (struct (), "tf_reenter", [0 0], "batch", "-c", "MIGRAD");
  expect_near (p0, [1 2], 1e-3, "par without attempts");
  TF = struct ("depth", 0, "catch", true, "refusals", {{}});
  [out, p, e, c] = fit4 (struct (), "tf_reenter", [0 0], "batch", "-c", "SHOW TITLE; MIGRAD");
  assert ([p, e, c], [p0, e0, c0]);
  ## Refused at the probe and at every evaluation of MIGRAD and the final call.
  assert (numel (TF.refusals) > 10);
  assert (all (strcmp (TF.refusals, refusal)));
  assert (numel (strfind (out, "MINUIT RELEASE 96.03  INITIALIZED.")), 1);
  first = run_number (out);
  ## Not caught: the refusal ends the running fit with its text.
  TF = struct ("depth", 0, "catch", false);
  assert (fit_error ("tf_reenter", [0 0], "batch", "-c", "MIGRAD"), refusal);
  ## That fit counted; the refused ones did not; the next fit works.
  [out, p] = fit4 (struct (), "tf_sq", [0 0], "b", "-c", "SHOW TITLE; MIGRAD");
  expect_near (p, [0.5 0.5], 1e-4, "par of the next fit");
  assert (run_number (out), first + 2);
  ## The second function of CALL FCN 5: refused too; caught or not, the fit goes on.
  for catching = [true false]
    TF = struct ("catch", catching, "refusals", {{}});
    [out, p, e, c, m] = fit4 (struct (), "tf_rec", "tf_second_reenter", [0 0], ...
                              "-c", "MIGRAD; CALL FCN 5; HESSE");
    expect_near (p, [3 3], 1e-3, "par after the second function");
    expect_near (c, 8, 1e-6, "chi after the second function");
    expect_near (TF.second{1}, [3 3], 1e-3, "x of the second function");
    assert (numel (TF.refusals), double (catching));
    assert (all (strcmp (TF.refusals, refusal)));
    assert (numel (strfind (out, "MINUIT RELEASE 96.03  INITIALIZED.")), 1);
    expect_lacks (out, "Cannot start");
  endfor
  [out, p] = fit4 (struct (), "tf_sq", [0 0], "b", "-c", "MIGRAD");
  expect_near (p, [0.5 0.5], 1e-4, "par after the second function's attempts");
endfunction

## A limit that is not a number is refused; the fit goes on without it to the right result.
function case_set_limits_refuses_a_limit_that_is_not_a_number ()
  for limits = {"NaN 3", "-Inf 3", "0 inf"}
    [out, p] = fit4 (struct (), "tf_sq", [0 0], "-c", ["SET LIMITS 2 " limits{1} "; MIGRAD"]);
    expect_contains (out, "\n LIMIT THAT IS NOT A NUMBER.  IGNORED.\n");
    expect_near (p, [0.5 0.5], 1e-4, "par");
  endfor
endfunction

function case_150_parameters ()
  [out, p, e, c, m] = fit4 (struct (), "tf_sq", zeros (1, 150), "-c", "MIGRAD; HESSE");
  assert (size (m), [150 150]);
  expect_near (p, 0.5 * ones (1, 150), 1e-3, "par");
  expect_near (diag (m)', ones (1, 150), 1e-2, "variances");
  d = pardefs (out);
  assert (d(150).name, "Par#150");
endfunction

function case_complex_inputs_use_real_parts ()
  [out, p, e, c] = fit4 (struct (), "tf_rec", [1+2i 0], "b", 2+5i, "-s", [1 0.3+2i]);
  d = pardefs (out);
  expect_near ([d.value], [1 0], 1e-9, "start values");
  expect_near ([d.step], [0.3 1e-5], 1e-9, "steps");
  expect_near (c, 2, 1e-6, "chi with error bar 2");
endfunction

## The first call of the process prints the notice; the cases compare the texts printed after it.
evalc ("fitgate ('tf_sq', 1, 'b');");

run_cases ({"case_getcmd_examples", "case_argument_error_texts", "case_parameter_limit", "case_error_bar_refused", ...
            "case_probe_results", "case_later_results_end_the_call", "case_outputs_per_count", ...
            "case_error_bar_scaling", "case_extras_sorting", "case_names_sources", ...
            "case_names_warnings", "case_stepbounds_sources", "case_stepbounds_warnings", ...
            "case_commands", "case_errmat_fixed_in_place", "case_two_final_calls", ...
            "case_second_function", "case_every_evaluating_command_reaches_the_call", ...
            "case_fit_inside_a_running_fit", ...
            "case_set_limits_refuses_a_limit_that_is_not_a_number", "case_150_parameters", ...
            "case_complex_inputs_use_real_parts"});
