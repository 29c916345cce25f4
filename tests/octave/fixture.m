## fixture (tool, path, key=value...): writes a run file with one of the fixture writers in
## MUSR_BIN_DIR (mkpsibin, ...) and returns its path.
function path = fixture (tool, path, varargin)
  cmd = fullfile (getenv ("MUSR_BIN_DIR"), tool);
  cmd = ["'" cmd "' '" path "'"];
  for i = 1:numel (varargin)
    cmd = [cmd " '" strrep(varargin{i}, "'", "'\\''") "'"];
  endfor
  [status, out] = system (cmd);
  if (status != 0)
    error ("fixture: %s failed: %s", cmd, out);
  endif
endfunction
