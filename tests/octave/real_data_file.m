## real_data_file (name): the path of a real facility run file in MUSR_REAL_DATA; skips the
## running case when the file is not there.
function path = real_data_file (name)
  dir = getenv ("MUSR_REAL_DATA");
  path = fullfile (dir, name);
  if (isempty (dir) || ! exist (path, "file"))
    skip_case (sprintf ("%s not available (MUSR_REAL_DATA unset or file absent)", name));
  endif
endfunction
