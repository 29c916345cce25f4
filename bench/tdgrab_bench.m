## tdgrab_bench (file, repeats, t_bingrab): median time of tdgrab on the loader benchmark's PSI
## file against bingrab's, timed in alternation so that both see the same machine load; with a
## third argument (bingrab's median from loader_bench, seconds) that ratio is printed as well.
function tdgrab_bench (file, repeats, t_bingrab)
  if (nargin < 2)
    repeats = 30;
  endif
  t_td = zeros (repeats, 1);
  t_bin = zeros (repeats, 1);
  for i = 1:repeats
    tic;
    h = tdgrab (file);
    t_td(i) = toc;
    tic;
    hb = bingrab (file);
    t_bin(i) = toc;
  endfor
  if (! isequal (h, hb))
    error ("tdgrab_bench: tdgrab and bingrab disagree");
  endif
  printf ("tdgrab:  median %.3f ms, bingrab alongside: median %.3f ms\n", 1e3 * median (t_td),
          1e3 * median (t_bin));
  printf ("ratio tdgrab/bingrab: %.2f (target at most 1.5)\n", median (t_td) / median (t_bin));
  if (nargin > 2)
    printf ("ratio tdgrab/bingrab of loader_bench: %.2f\n", median (t_td) / t_bingrab);
  endif
endfunction
