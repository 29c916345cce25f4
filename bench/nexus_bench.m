## nexus_bench (file, format, bare_ms, bare_sum, repeats): median time of nexgrab on a NeXus file
## against the bare libNeXus read of its counts (timed outside Octave) and Octave's own load.
function nexus_bench (file, format, bare_ms, bare_sum, repeats)
  printf ("NeXus %s, 1024 x 1024 counts, %d runs each\n", format, repeats);
  printf ("bare NXgetdata read: median %.3f ms\n", bare_ms);
  t_nexgrab = zeros (repeats, 1);
  ok = true;
  for i = 1:repeats
    tic;
    try
      evalc ("h = nexgrab (file);");
    catch
      ok = false;
    end_try_catch
    t_nexgrab(i) = toc;
  endfor
  if (ok)
    if (sum (h(:)) != bare_sum)
      error ("nexus_bench: nexgrab and the bare read disagree");
    endif
    printf ("nexgrab: median %.3f ms\n", 1e3 * median (t_nexgrab));
    printf ("ratio nexgrab/bare read: %.2f\n", 1e3 * median (t_nexgrab) / bare_ms);
  else
    printf ("nexgrab: refused the file (median %.3f ms to the refusal)\n",
            1e3 * median (t_nexgrab));
  endif
  t_load = zeros (repeats, 1);
  try
    for i = 1:repeats
      tic;
      s = load (file);
      t_load(i) = toc;
    endfor
    printf ("Octave load: median %.3f ms\n", 1e3 * median (t_load));
    if (ok)
      printf ("ratio nexgrab/load: %.2f\n", median (t_nexgrab) / median (t_load));
    endif
  catch err
    printf ("Octave load: cannot read the file (%s)\n", strtrim (err.message));
  end_try_catch
endfunction
