## loader_bench (work, repeats, rounds): the loaders against Octave's own fread of the same counts,
## in one Octave process, in the two ways a user loads:
##   freed  each result freed before the next load (a function loads, reduces and returns);
##   held   each result kept until the next load has replaced it.
## Each way and each reader has its own block of loads; the blocks run in turn for several
## rounds, so that both see the same machine load. Printed: median time of a load, minor page
## faults per load (/proc/self/stat) once warm, and each loader's ratio to its fread.
## The files in work: bench.bin (PSI stream, 16 x 65535, no record padding), bench.raw (ISIS VMS
## records of 1020 counts) and, when present, bench.nxs (NeXus HDF4, 1024 x 1024).
function loader_bench (work, repeats, rounds)
  if (nargin < 2)
    repeats = 30;
  endif
  if (nargin < 3)
    rounds = 5;
  endif
  bin = fullfile (work, "bench.bin");
  raw = fullfile (work, "bench.raw");
  len = 65535;
  nh = 16;
  cases = {"fread PSI", @() fread_psi (bin, len, nh), "";
           "bingrab", @() bingrab (bin), "fread PSI";
           "tdgrab", @() tdgrab (bin), "fread PSI";
           "fread ISIS", @() fread_isis (raw, len, nh), "";
           "rawgrab", @() rawgrab (raw), "fread ISIS"};
  for f = {"bench.nxs"}
    file = fullfile (work, f{1});
    if (exist (file, "file"))
      cases(end + 1, :) = {["nexgrab " f{1}], @() nexgrab (file), ""};
    endif
  endfor
  check_agreement (cases, len, nh);

  n = rows (cases);
  t_freed = t_held = zeros (repeats * rounds, n);
  f_freed = f_held = zeros (rounds, n);
  for r = 1:rounds
    at = (r - 1) * repeats + (1:repeats);
    for c = 1:n
      [t_freed(at, c), f_freed(r, c)] = freed_block (cases{c, 2}, repeats);
      [t_held(at, c), f_held(r, c)] = held_block (cases{c, 2}, repeats);
    endfor
  endfor

  printf ("%d x %d counts (NeXus 1024 x 1024); medians of %d loads (%d rounds of %d)\n", len, nh,
          repeats * rounds, rounds, repeats);
  printf ("%-16s %24s   %24s\n", "", "freed: time, faults/load", "held: time, faults/load");
  for c = 1:n
    printf ("%-16s %10.3f ms %8.1f     %10.3f ms %8.1f", cases{c, 1}, 1e3 * median (t_freed(:, c)),
            mean (f_freed(:, c)), 1e3 * median (t_held(:, c)), mean (f_held(:, c)));
    ref = find (strcmp (cases(:, 1), cases{c, 3}));
    if (! isempty (ref))
      printf ("   ratio to %s: freed %.2f, held %.2f", cases{c, 3},
              median (t_freed(:, c)) / median (t_freed(:, ref)),
              median (t_held(:, c)) / median (t_held(:, ref)));
    endif
    printf ("\n");
  endfor
  printf ("targets: bingrab at most 1.25 x fread in both ways, 0 faults a load; tdgrab at most 2 x\n");
endfunction

function c = fread_psi (file, len, nh)
  fid = fopen (file, "r", "ieee-le");
  fseek (fid, 1024, SEEK_SET);
  c = fread (fid, [len, nh], "int32=>double");
  fclose (fid);
endfunction

## VMS records: 4 bytes of length word and pad before the 1024 header bytes and before each
## record's 1020 counts.
function c = fread_isis (file, len, nh)
  fid = fopen (file, "r", "ieee-le");
  fseek (fid, 1032, SEEK_SET);
  c = fread (fid, [len, nh], "1020*int32=>double", 4);
  fclose (fid);
endfunction

function check_agreement (cases, len, nh)
  want = cases{1, 2} ();
  for c = 2:rows (cases)
    h = cases{c, 2} ();
    if (strncmp (cases{c, 1}, "nexgrab", 7))
      ok = isequal (size (h), [1024, 1024]);
    elseif (strcmp (cases{c, 1}, "fread ISIS"))
      want = h;
      ok = isequal (size (h), [len, nh]);
    else
      ok = isequal (h, want);
    endif
    if (! ok)
      error ("loader_bench: %s does not give the counts of its fread", cases{c, 1});
    endif
  endfor
endfunction

function n = minor_faults ()
  stat = fileread ("/proc/self/stat");
  fields = strsplit (stat(find (stat == ")", 1, "last") + 2:end), " ");
  n = str2double (fields{8});
endfunction

## The result lives only inside this function.
function t = load_reduce (load)
  t0 = tic ();
  h = load ();
  t = toc (t0);
  s = sum (h(:));
endfunction

function [t, faults] = freed_block (load, repeats)
  for i = 1:3
    load_reduce (load);
  endfor
  t = zeros (repeats, 1);
  f0 = minor_faults ();
  for i = 1:repeats
    t(i) = load_reduce (load);
  endfor
  faults = (minor_faults () - f0) / repeats;
endfunction

function [t, faults] = held_block (load, repeats)
  for i = 1:3
    h = load ();
  endfor
  t = zeros (repeats, 1);
  f0 = minor_faults ();
  for i = 1:repeats
    t0 = tic ();
    h = load ();
    t(i) = toc (t0);
  endfor
  faults = (minor_faults () - f0) / repeats;
endfunction
