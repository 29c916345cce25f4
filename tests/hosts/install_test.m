## cmake --install puts every module and its help file into one folder that addpath takes.
1;

function case_install_folder ()
  prefix = tempname ();
  [status, out] = system (sprintf ("'%s' --install '%s' --prefix '%s'", getenv ("MUSR_CMAKE"),
                                   getenv ("MUSR_BUILD_DIR"), prefix));
  expect_eq (status, 0, ["cmake --install: " out]);
  unwind_protect
    folder = fullfile (prefix, getenv ("MUSR_INSTALL_DIR"));
    names = {"bingrab", "fitgate", "nexgrab", "rawgrab", "tdgrab"};
    expect_eq (sort (setdiff ({dir(folder).name}, {".", ".."})),
               sort ([strcat(names, ".m"), strcat(names, ".mex"), {"nexgrab_reader"}]),
               "installed files");
    addpath (folder);
    check_modules (folder);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (prefix, "s");
  end_unwind_protect
endfunction

run_cases ({"case_install_folder"});
