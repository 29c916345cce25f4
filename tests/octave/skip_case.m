## skip_case (reason): ends the running case as skipped (see run_cases): it could not run here,
## e.g. because its data or a tool is missing.
function skip_case (reason)
  error ("musr:skip", "%s", reason);
endfunction
