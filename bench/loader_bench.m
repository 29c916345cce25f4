## loader_bench (file, repeats): median time of bingrab against Octave's own fread of the same
## counts, on a PSI binary stream file of 16 histograms of 65535 bins.
function loader_bench (file, repeats)
  if (nargin < 2)
    repeats = 30;
  endif
  fid = fopen (file, "r", "ieee-le");
  fseek (fid, 28, SEEK_SET);
  len = fread (fid, 1, "uint16");
  nh = fread (fid, 1, "uint16");
  fclose (fid);

  t_bingrab = zeros (repeats, 1);
  t_fread = zeros (repeats, 1);
  for i = 1:repeats
    tic;
    h = bingrab (file);
    t_bingrab(i) = toc;
    tic;
    fid = fopen (file, "r", "ieee-le");
    fseek (fid, 1024, SEEK_SET);
    c = reshape (fread (fid, len * nh, "int32=>double"), len, nh);
    fclose (fid);
    t_fread(i) = toc;
  endfor
  if (! isequal (h, c))
    error ("loader_bench: bingrab and fread disagree");
  endif
  printf ("%d x %d counts, %d runs each\n", len, nh, repeats);
  printf ("bingrab: median %.3f ms\n", 1e3 * median (t_bingrab));
  printf ("fread:   median %.3f ms\n", 1e3 * median (t_fread));
  printf ("ratio bingrab/fread: %.2f\n", median (t_bingrab) / median (t_fread));
  if (exist ("tdgrab_bench", "file"))
    tdgrab_bench (file, repeats, median (t_bingrab));
  endif
endfunction
