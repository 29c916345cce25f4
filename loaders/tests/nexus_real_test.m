## nexgrab on real facility run files, counts checked against a separate libNeXus walk (nxdump),
## and on damaged copies of them.
1;

## The data set at group path in file, as nxdump prints it: dimensions, then the values.
function [dims, values] = nxdump (file, dataset)
  [status, out] = system (sprintf ("'%s' '%s' '%s'", fullfile (getenv ("MUSR_BIN_DIR"), "nxdump"),
                                   file, dataset));
  if (status != 0)
    error ("nxdump failed: %s", out);
  endif
  eol = find (out == "\n", 1);
  dims = sscanf (out(1:eol), "%d")';
  values = sscanf (out(eol+1:end), "%f");
endfunction

function case_emu_file ()
  f = real_data_file ("EMU00020882.nxs");
  [printed] = evalc ("[h, t, head] = nexgrab (f);");
  expect_eq (printed, "", "nothing printed");
  expect_eq (size (h), [2000 96], "size");
  expect_eq (t, 16000, "bin width");
  expect_eq (head, {"copper    Powder       280K      0G     "; ["Scan" blanks(58)]; ...
                    "Run started on 27-MAY-10 at 14:30:56, stopped on 27-MAY-10 at 14:35:04"},
             "head");
  [dims, values] = nxdump (f, "run/histogram_data_1/counts");
  expect_eq (dims, [96 2000], "stored shape");
  expect_eq (h, reshape (values, 2000, 96), "counts");
  [~, res] = nxdump (f, "run/histogram_data_1/resolution");
  expect_eq (t, res, "resolution");
endfunction

function case_argus_file ()
  f = real_data_file ("argus0044309.nxs");
  [printed] = evalc ("[h, t, head] = nexgrab (f);");
  expect_eq (printed, "", "nothing printed");
  expect_eq (size (h), [2000 192], "size");
  expect_eq (t, 16000, "bin width");
  expect_eq (head, {"FeTe                50.536K      0G     "; ["FeTe single ZF" blanks(48)]; ...
                    "Run started on 03-MAR-12 at 17:26:29, stopped on 03-MAR-12 at 17:27:40"},
             "head");
  [dims, values] = nxdump (f, "run/instrument/detector_fb/counts");
  expect_eq (dims, [1 192 2000], "stored shape");
  expect_eq (h, reshape (values, 2000, 192), "counts");
  [~, res] = nxdump (f, "run/instrument/detector_fb/histogram_resolution");
  expect_eq (t, double (single (res)) * 1000, "resolution");
endfunction

function case_hifi_file_refused ()
  f = real_data_file ("HIFI00180594.nxs");
  [msg, printed] = error_text (@() nexgrab (f));
  expect_eq (printed, sprintf ("Invalid nexus file %s\n", f), "printed");
  expect_eq (msg, " ", "empty error");
endfunction

## Damaged copies of the real HDF4 files, one after another in this one process: each is loaded or
## refused in the reader's style, the process lives on, and the good files still load exactly as
## they did before.
function bytes = file_bytes (path)
  fid = fopen (path, "r");
  bytes = fread (fid, Inf, "uint8=>uint8");
  fclose (fid);
endfunction

function write_bytes (path, bytes)
  fid = fopen (path, "w");
  fwrite (fid, bytes, "uint8");
  fclose (fid);
endfunction

function r = load_file (f)
  r.msg = "";
  r.printed = evalc ("try, [r.h, r.t, r.head] = nexgrab (f); catch err, r.msg = err.message; end");
endfunction

## What a mutant may give: its outputs, or a refusal whose last line is one of the reader's.
function kind = outcome_kind (r, f)
  if (isempty (r.msg))
    kind = "loaded";
    return;
  endif
  expect_eq (r.msg, " ", "empty error");
  not_opened = sprintf ("File %s does not exist with read permission, or wrong data format\n", f);
  invalid = sprintf ("Invalid nexus file %s\n", f);
  if (strcmp (r.printed, not_opened))
    kind = "not opened";
  elseif (numel (r.printed) >= numel (invalid) && strcmp (r.printed(end-numel(invalid)+1:end), invalid))
    kind = "invalid";
    if (! isempty (strfind (r.printed, "crashed")) || ! isempty (strfind (r.printed, "ended with")))
      kind = "reader stopped";
    elseif (! isempty (strfind (r.printed, "took longer")))
      kind = "too slow";
    endif
  else
    error ("mutant refused with [%s]", r.printed);
  endif
endfunction

## count mutants of bytes, each with 1 to 4 bytes replaced, half of them within the first 4 KiB
## (where HDF4 keeps its descriptor blocks), half anywhere.
function [offsets, values] = mutations (count, size)
  offsets = cell (count, 1);
  values = cell (count, 1);
  for i = 1:count
    n = randi (4);
    span = size;
    if (mod (i, 2) == 1)
      span = min (size, 4096);
    endif
    offsets{i} = randi (span, n, 1);
    values{i} = uint8 (randi ([0 255], n, 1));
  endfor
endfunction

function case_mutants_refused_or_loaded_and_good_files_unharmed ()
  files = {real_data_file("EMU00020882.nxs"), real_data_file("argus0044309.nxs")};
  if (any (cellfun (@isempty, files))) return; endif
  ## Longer than any good read takes, short enough for the ones that hang in the libraries.
  setenv ("MUSR_NEXUS_TIME_LIMIT", "5");
  for k = 1:2
    first(k) = load_file (files{k});
    expect_eq (first(k).msg, "", "good file");
    expect_eq (first(k).printed, "", "good file prints nothing");
  endfor

  m = tmpfile ("mutant.nxs");
  ## One byte of 0x80 at offset 496 of the EMU file made libNeXus write past an entry name.
  bytes = file_bytes (files{1});
  bytes(497) = 0x80;
  write_bytes (m, bytes);
  kind = outcome_kind (load_file (m), m);
  printf ("the 496/0x80 mutant: %s\n", kind);
  if (! any (strcmp (kind, {"invalid", "reader stopped"})))
    error ("the 496/0x80 mutant gave %s", kind);
  endif

  rand ("twister", 20882);
  kinds = {};
  for k = 1:2
    original = file_bytes (files{k});
    [offsets, values] = mutations (200, numel (original));
    for i = 1:numel (offsets)
      bytes = original;
      bytes(offsets{i}) = values{i};
      write_bytes (m, bytes);
      kinds{end+1} = outcome_kind (load_file (m), m);
    endfor
  endfor
  delete (m);
  [names, ~, index] = unique (kinds);
  summary = strjoin (cellfun (@(n, c) sprintf ("%d %s", c, n), names, ...
                              num2cell (accumarray (index(:), 1))', "UniformOutput", false), ", ");
  printf ("%d mutants: %s\n", numel (kinds), summary);

  for k = 1:2
    again = load_file (files{k});
    expect_eq (again, first(k), ["good file again: " files{k}]);
  endfor
  unsetenv ("MUSR_NEXUS_TIME_LIMIT");
endfunction

run_cases ({"case_emu_file", "case_argus_file", "case_hifi_file_refused", ...
            "case_mutants_refused_or_loaded_and_good_files_unharmed"});
