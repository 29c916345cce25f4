## help at the Octave prompt for every module in build/mex, from the help file beside it, and what
## each says of the calling syntax and the units.
1;

function case_help_files_beside_the_modules ()
  check_modules (getenv ("MUSR_MEX_DIR"));
endfunction

function case_help_gives_syntax_and_units ()
  facts = {"bingrab", "   [histos, t, head] = bingrab(filename)", "t       bin width in picoseconds";
           "rawgrab", "   [histos, t, head] = rawgrab(filename)", "as the file stores";
           "nexgrab", "   [histos, t, head] = nexgrab(filename)", "t       bin width in picoseconds";
           "tdgrab", "   [histos, dt, header, info] = tdgrab(filename)", "dt      bin width in picoseconds";
           "fitgate", "   [par, err, chi, errmat] = fitgate(fcnname, x0, extras...)", ...
           "parnames, stepbounds and commands"};
  for i = 1:rows (facts)
    shown = evalc (["help " facts{i, 1}]);
    for k = 2:3
      expect_eq (! isempty (strfind (shown, facts{i, k})), true,
                 sprintf ("help %s shows '%s'", facts{i, 1}, facts{i, k}));
    endfor
  endfor
endfunction

run_cases ({"case_help_files_beside_the_modules", "case_help_gives_syntax_and_units"});
