## Runs the named test cases of a script, prints one line per case and the totals, and exits
## non-zero when any case failed.
function run_cases (names)
  failed = 0;
  for i = 1:numel (names)
    try
      feval (names{i});
      printf ("PASS %s\n", names{i});
    catch err
      failed = failed + 1;
      printf ("FAIL %s: %s\n", names{i}, err.message);
      for k = 1:numel (err.stack)
        printf ("    at %s line %d\n", err.stack(k).name, err.stack(k).line);
      endfor
    end_try_catch
  endfor
  printf ("%d passed, %d failed\n", numel (names) - failed, failed);
  if (failed > 0)
    exit (1);
  endif
endfunction
