## collect_results (inputs, output): runs every module on the run files named in the .mat file
## inputs (fields psibin, nexus, isis, mdu: cells of paths; fit: true) and saves what each call
## returns, prints and raises into output, for comparing two builds of the modules.
function collect_results (inputs, output)
  in = load (inputs);
  r = struct ();
  r.bingrab = calls (@bingrab, in.psibin, 3);
  r.nexgrab = calls (@nexgrab, in.nexus, 3);
  r.rawgrab = calls (@rawgrab, in.isis, 3);
  r.tdgrab = calls (@tdgrab, [in.psibin, in.mdu], 4);
  [r.fit.par, r.fit.err, r.fit.chi, r.fit.errmat] = fit_once ();
  save ("-binary", output, "r");
endfunction

function out = calls (module, files, nout)
  out = cell (numel (files), 3);
  for i = 1:numel (files)
    values = cell (1, nout);
    [message, printed] = error_text (@() set_outputs ());
    out(i, :) = {values, printed, message};
  endfor
  function set_outputs ()
    [values{:}] = module (files{i});
  endfunction
endfunction

function [par, err, chi, errmat] = fit_once ()
  evalc ("[par, err, chi, errmat] = fitgate ('fit_check_chi2', [-1.2 1], 'batch', '-n', 'a b', '-c', 'MIGRAD; HESSE; MINOS');");
endfunction
