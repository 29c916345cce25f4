## Runs the named test cases of a script, prints one line per case and the totals, and exits
## non-zero when any case failed. A case that called skip_case makes the script exit with 77,
## which CTest reports as skipped; when the environment variable CI is set it fails instead.
function run_cases (names)
  failed = 0;
  skipped = 0;
  for i = 1:numel (names)
    try
      feval (names{i});
      printf ("PASS %s\n", names{i});
    catch err
      if (strcmp (err.identifier, "musr:skip"))
        skipped = skipped + 1;
        printf ("SKIP %s: %s\n", names{i}, err.message);
        continue;
      endif
      failed = failed + 1;
      printf ("FAIL %s: %s\n", names{i}, err.message);
      for k = 1:numel (err.stack)
        printf ("    at %s line %d\n", err.stack(k).name, err.stack(k).line);
      endfor
    end_try_catch
  endfor
  printf ("%d passed, %d failed, %d skipped\n", numel (names) - failed - skipped, failed, skipped);
  if (failed > 0)
    exit (1);
  elseif (skipped > 0)
    if (! isempty (getenv ("CI")))
      printf ("CI is set: a skipped case counts as a failure\n");
      exit (1);
    endif
    exit (77);
  endif
endfunction
