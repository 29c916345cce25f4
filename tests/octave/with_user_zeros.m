## r = with_user_zeros (f): f () while a user function zeros, which fails when called, is first on
## the path; a module that makes its result through the interpreter must not pick it up.
function r = with_user_zeros (f)
  folder = tmpfile ("user_zeros");
  mkdir (folder);
  fid = fopen (fullfile (folder, "zeros.m"), "w");
  fprintf (fid, "function z = zeros (varargin)\n  error (\"the user's zeros was called\");\nend\n");
  fclose (fid);
  state = warning ("off", "Octave:shadowed-function");
  addpath (folder);
  unwind_protect
    r = f ();
  unwind_protect_cleanup
    rmpath (folder);
    warning (state);
    delete (fullfile (folder, "zeros.m"));
    rmdir (folder);
  end_unwind_protect
endfunction
