## nexgrab with a stand-in reader program (nexus_fake_reader) that crashes, hangs or answers
## unsoundly as the file name asks: each such read is refused in the reader's style, nothing is
## left running, and the next read works.
1;

function path = fake (name)
  path = fullfile (tempdir (), name);
endfunction

function expect_refusal (name, reason)
  f = fake (name);
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (msg, " ", [name " error"]);
  expect_eq (printed, sprintf ("%s: %s,\nInvalid nexus file %s\n", f, reason, f), name);
endfunction

## Pids of the processes whose parent is pid, from the kernel's list of each task's children.
function pids = children_of (pid)
  pids = [];
  for task = dir (sprintf ("/proc/%d/task", pid))'
    if (task.name(1) != ".")
      text = fileread (sprintf ("/proc/%d/task/%s/children", pid, task.name));
      pids = [pids sscanf(text, "%d")'];
    endif
  endfor
endfunction

function state = process_state (pid)
  stat = fileread (sprintf ("/proc/%d/stat", pid));
  state = stat(find (stat == ")", 1, "last") + 2);
endfunction

## The children of pid that have not ended, and the number that have (zombies).
function [pids, ended] = live_children_of (pid)
  pids = children_of (pid);
  zombie = arrayfun (@(p) process_state (p) == "Z", pids);
  ended = sum (zombie);
  pids = pids(! zombie);
endfunction

## Octave's one child is the reader program; the program's one child is the process that waits
## for the next request: the reading process is gone. (After a good read, its process is reaped
## while the next file is read; until then it is a zombie, which is no process left running.)
function expect_nothing_left_running (what)
  server = children_of (getpid ());
  expect_eq (numel (server), 1, [what ": reader program"]);
  [waiting, ended] = live_children_of (server);
  if (ended > 1)
    error ("%s: %d ended reading processes not reaped", what, ended);
  endif
  expect_eq (numel (waiting), 1, [what ": processes of the reader program"]);
  ## Waiting, or still getting ready for its request on a busy machine; not a leftover.
  state = process_state (waiting);
  if (! any (state == "SRD"))
    error ("%s: the waiting process is in state %s", what, state);
  endif
endfunction

function [h, t, head] = good_read (what)
  [printed, h, t, head] = evalc ("nexgrab (fake ('good.nxs'))");
  expect_eq (printed, "", [what ": nothing printed"]);
  expect_eq (h, [1:3; 1001:1003]', [what ": histos"]);
endfunction

function case_sound_reply_handed_over ()
  [h, t, head] = good_read ("first");
  expect_eq (t, 16000, "t");
  expect_eq (head, {["fake" blanks(36)]; ["last_area 0" blanks(51)]; ...
                    "Run started on 07-MAY-08 at 13:45:10, stopped on 07-MAY-08 at 14:00:00"},
             "head");
  ## The reply's layout memory is kept and passed to the next read.
  [h, t, head] = good_read ("second");
  expect_eq (head{2}, ["last_area 1" blanks(51)], "layout passed on");
  [h, t, head] = good_read ("third");
  expect_eq (head{2}, ["last_area 0" blanks(51)], "layout passed on again");
endfunction

function case_reader_refusal_printed_as_the_reader_printed_it ()
  f = fake ("refused.nxs");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (msg, " ", "empty error");
  expect_eq (printed, sprintf ("first line\nInvalid nexus file %s\n", f), "printed");
endfunction

function case_unsound_replies_refused ()
  malformed = "the NeXus reader's answer is malformed";
  cases = {"killed.nxs", "the NeXus libraries crashed reading it (signal 9)";
           "exit3.nxs", "the NeXus reader ended with status 3";
           "short.nxs", malformed;
           "huge.nxs", malformed;
           "chatty.nxs", malformed;
           "unterminated.nxs", malformed;
           "trailing.nxs", malformed};
  for i = 1:rows (cases)
    expect_refusal (cases{i, :});
    expect_nothing_left_running (cases{i, 1});
    good_read (["after " cases{i, 1}]);
  endfor
endfunction

function case_time_limit ()
  setenv ("MUSR_NEXUS_TIME_LIMIT", "0.5");
  for name = {"hang.nxs", "lingering.nxs"}
    tic;
    expect_refusal (name{1}, "reading took longer than 0.5 s and was stopped");
    took = toc;
    if (took < 0.5 || took > 5)
      error ("%s: refused after %g s", name{1}, took);
    endif
    expect_nothing_left_running (name{1});
    good_read (["after " name{1}]);
  endfor
  unsetenv ("MUSR_NEXUS_TIME_LIMIT");
endfunction

## Ctrl-C at the terminal reaches the reading process too (the reader program ignores it): a read
## that hangs ends at once. The process that will read is the one waiting now.
function case_interrupted_read ()
  good_read ("before");
  waiting = live_children_of (children_of (getpid ()));
  signaller = system (sprintf ("sleep 0.3; kill -INT %d", waiting), false, "async");
  tic;
  expect_refusal ("hang.nxs", "reading was interrupted");
  took = toc;
  waitpid (signaller);
  if (took > 5)
    error ("the interrupted read took %g s", took);
  endif
  expect_nothing_left_running ("after the interrupt");
  good_read ("after the interrupt");
endfunction

## Clearing the module ends the reader program with it; loaded again, nexgrab starts a new one.
function case_cleared_module_leaves_nothing_running ()
  good_read ("before");
  clear ("nexgrab");
  expect_eq (numel (children_of (getpid ())), 0, "reader program left");
  good_read ("loaded again");
  expect_nothing_left_running ("loaded again");
endfunction

## The reader program ended by someone else is started again; one that cannot be started is
## named in the refusal.
function case_reader_program_lost ()
  good_read ("before");
  server = children_of (getpid ());
  kill (server, 9);
  pause (0.1);
  good_read ("after the program was killed");
  setenv ("MUSR_NEXUS_READER", fake ("no_such_program"));
  kill (children_of (getpid ()), 9);
  pause (0.1);
  expect_refusal ("good.nxs", sprintf ("the NeXus reader program %s could not be started",
                                       fake ("no_such_program")));
  expect_eq (numel (children_of (getpid ())), 0, "no program left");
  setenv ("MUSR_NEXUS_READER", fullfile (getenv ("MUSR_BIN_DIR"), "nexus_fake_reader"));
  good_read ("with the program back");
endfunction

setenv ("MUSR_NEXUS_READER", fullfile (getenv ("MUSR_BIN_DIR"), "nexus_fake_reader"));
run_cases ({"case_sound_reply_handed_over", ...
            "case_reader_refusal_printed_as_the_reader_printed_it", ...
            "case_unsound_replies_refused", "case_time_limit", "case_interrupted_read", ...
            "case_cleared_module_leaves_nothing_running", "case_reader_program_lost"});
