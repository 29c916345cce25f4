## tmpfile (name): a path for a test's run file, unique to this Octave process.
function p = tmpfile (name)
  p = fullfile (tempdir (), sprintf ("musr_test_%d_%s", getpid (), name));
endfunction
