## -*- texinfo -*-
## @deftypefn {} {@var{run} =} read_run (@var{filename})
## Reads a run file with the loader that its first bytes call for, whatever its name: PSI binary
## ("1N") and MDU ("M3", "T4", "T5") with tdgrab, PSI record files ("1N" behind a record word)
## with bingrab, ISIS raw files (VMS record word 1026) with rawgrab, NeXus files (HDF4 or HDF5)
## with nexgrab.  A file that none of them reads raises the error "demo:unreadable" whose
## message is one sentence for the user.
##
## @var{run} has the fields histos, bin_ps, head (the loader's outputs), format, loader,
## names (the histogram names a PSI header gives, else @{@}), field_G (NaN when the header gives
## none), field_text (what the header says about the field), transverse (true for a transverse
## field run), geometry (how transverse was decided) and pulsed (true for a pulsed muon source).
## @end deftypefn
function run = read_run (filename)
  [format, loader, header_at] = identify (filename);
  [histos, bin_ps, head, printed] = load_with (loader, filename, format);
  if (! isempty (strtrim (printed)))
    printf ("%s", printed);
  endif
  run = struct ("histos", histos, "bin_ps", bin_ps, "head", {head}, "format", format,
                "loader", loader, "names", {{}}, "pulsed", any (strcmp (loader, {"rawgrab", "nexgrab"})));
  if (header_at >= 0)
    run.names = psi_histogram_names (filename, header_at, columns (histos));
  endif
  [run.field_G, run.field_text] = field_of (head{1});
  [run.transverse, run.geometry] = geometry_of (head, run.field_G);
endfunction

## The format by the file's first bytes, the loader for it and, for PSI files, the offset of the
## 1024-byte header in the file (-1 for other formats).
function [format, loader, header_at] = identify (filename)
  fid = fopen (filename, "rb");
  if (fid < 0)
    error ("demo:unreadable", "%s: the file cannot be opened.", filename);
  endif
  lead = fread (fid, 8, "uint8=>double")';
  fclose (fid);
  if (isempty (lead))
    error ("demo:unreadable", "%s is empty.", filename);
  endif
  given = lead(1:min (4, end));
  lead(end+1:8) = -1;
  header_at = -1;
  record_word = lead(1) + 256 * lead(2);
  if (isequal (lead(1:2), double ("1N")))
    format = "PSI binary";  loader = "tdgrab";  header_at = 0;
  elseif (any (strcmp (char (max (lead(1:2), 0)), {"M3", "T4", "T5"})))
    format = "MDU";  loader = "tdgrab";
  elseif (isequal (lead(5:6), double ("1N")) && record_word == 1026)
    format = "PSI binary, VMS records";  loader = "bingrab";  header_at = 4;
  elseif (isequal (lead(3:4), double ("1N")))
    format = "PSI binary, damaged records";  loader = "bingrab";  header_at = 2;
  elseif (record_word == 1026)
    format = "ISIS raw";  loader = "rawgrab";
  elseif (isequal (lead(1:4), [14 3 19 1]))
    format = "NeXus (HDF4)";  loader = "nexgrab";
  elseif (isequal (lead, [137 double("HDF") 13 10 26 10]))
    format = "NeXus (HDF5)";  loader = "nexgrab";
  else
    error ("demo:unreadable", ["%s is not a run file this demo knows (PSI binary, MDU, ISIS " ...
                               "raw or NeXus): it begins with the bytes %s."], filename, ...
           sprintf ("%02x ", given)(1:end-1));
  endif
endfunction

## The loader's outputs and what it printed; its failure becomes one sentence with its reason.
function [histos, bin_ps, head, printed] = load_with (loader, filename, format)
  histos = [];  bin_ps = 0;  head = {};  msg_ = "";
  printed = evalc ("try, [histos, bin_ps, head] = feval (loader, filename); catch err_, msg_ = err_.message; end_try_catch");
  reason = strtrim (regexprep (strtrim (printed), "\\s+", " "));
  if (isempty (reason))
    reason = strtrim (msg_);
  endif
  if (! isempty (msg_) || isempty (histos))
    if (isempty (reason))
      reason = "it returned no histograms";
    endif
    error ("demo:unreadable", "%s looks like a %s file, but %s refused it (%s), so there is nothing to show.",
           filename, format, loader, reason);
  endif
endfunction

## The 4-character histogram names of a PSI header (offset 948 in the header).
function names = psi_histogram_names (filename, header_at, count)
  fid = fopen (filename, "rb");
  fseek (fid, header_at + 948, SEEK_SET);
  text = fread (fid, [1 64], "uint8=>char");
  fclose (fid);
  text(end+1:64) = " ";
  text(text == char (0)) = " ";
  names = cellfun (@strtrim, cellstr (reshape (text, 4, 16)'), "UniformOutput", false)';
  names = names(1:min (count, 16));
  if (all (cellfun (@isempty, names)))
    names = {};
  endif
endfunction

## The field in gauss from the summary line (sample, orientation, temperature, field): the second
## number with its unit letter after column 20.
function [gauss, text] = field_of (summary)
  gauss = NaN;  text = "";
  tokens = regexp (summary(min (21, end + 1):end), "(-?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?) *([A-Za-z]?)", "tokens");
  if (numel (tokens) < 2)
    return;
  endif
  value = str2double (tokens{2}{1});
  unit = tokens{2}{2};
  text = strtrim ([tokens{2}{1} " " unit]);
  switch (upper (unit))
    case {"G", ""}
      gauss = value;
    case "T"
      gauss = 1e4 * value;
  endswitch
endfunction

## Transverse or not: "TF", "LF" or "ZF" in the orientation or the comment decide; without them a
## field of at least 1 G is taken as transverse.
function [transverse, how] = geometry_of (head, gauss)
  words = regexp ([head{1}(min (11, end + 1):min (20, end)) " " head{2}], "(?<![A-Za-z])(TF|LF|ZF)(?![A-Za-z])", "tokens");
  if (! isempty (words))
    transverse = strcmp (words{1}{1}, "TF");
    how = sprintf ("the run says %s", words{1}{1});
  elseif (isfinite (gauss) && abs (gauss) >= 1)
    transverse = true;
    how = "taken as transverse: the run names no geometry";
  else
    transverse = false;
    how = "no field in the header";
  endif
  if (transverse && ! (isfinite (gauss) && abs (gauss) > 0))
    transverse = false;
    how = [how ", but no field is given: fitted as a relaxation"];
  endif
endfunction
