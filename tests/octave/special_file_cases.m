## special_file_cases (loader, refusal, directory): a FIFO, /dev/null and /dev/zero are refused at
## once (within 2 s) with the empty error and exactly refusal(path) printed; a directory keeps its
## outcome, directory(path) printed. A FIFO gets a writer after 3 s, so that a loader that blocks in
## its open holds up the test without hanging it.
function special_file_cases (loader, refusal, directory)
  fifo = tmpfile ("fifo");
  [status, out] = system (sprintf ("mkfifo '%s'", fifo));
  if (status != 0)
    error ("special_file_cases: mkfifo failed: %s", out);
  endif
  unwind_protect
    system (sprintf ("timeout 10 sh -c 'sleep 3; exec 3>\"%s\"' >/dev/null 2>&1 &", fifo));
    for p = {fifo, "/dev/null", "/dev/zero"}
      t0 = tic ();
      [msg, printed] = error_text (@() loader (p{1}));
      elapsed = toc (t0);
      expect_eq (msg, " ", ["empty error, " p{1}]);
      expect_eq (printed, refusal (p{1}), ["printed, " p{1}]);
      if (elapsed > 2)
        error ("special_file_cases: %s took %.1f s", p{1}, elapsed);
      endif
    endfor
  unwind_protect_cleanup
    delete (fifo);
  end_unwind_protect
  folder = tmpfile ("folder");
  mkdir (folder);
  unwind_protect
    [msg, printed] = error_text (@() loader (folder));
    expect_eq (msg, " ", "empty error, directory");
    expect_eq (printed, directory (folder), "printed, directory");
  unwind_protect_cleanup
    rmdir (folder);
  end_unwind_protect
endfunction
