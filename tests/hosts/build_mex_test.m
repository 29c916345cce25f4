## build_mex under Octave: the modules it builds answer help and calls as the CMake ones do, and
## give the same outputs, printed lines and errors on the real run files and on fixtures.
1;

## What the modules in folder give for the inputs, through a separate Octave process (two modules
## of the same name are not loaded into one process).
function r = results_in (folder, inputs)
  output = [tempname() ".mat"];
  here = fileparts (mfilename ("fullpath"));
  command = sprintf ("'%s' --no-gui --no-window-system --quiet --no-history --path '%s' --path '%s' --path '%s' --eval \"collect_results ('%s', '%s')\"",
                     getenv ("MUSR_OCTAVE_CLI"), folder, here,
                     fullfile (getenv ("MUSR_SOURCE_DIR"), "tests", "octave"), inputs, output);
  [status, out] = system (command);
  expect_eq (status, 0, ["collecting results in " folder ": " out]);
  r = load (output).r;
  delete (output);
endfunction

function case_build_mex_modules_match_cmake ()
  in.psibin = {real_data_file("deltat_tdc_gpd_0902.bin"), real_data_file("deltat_tdc_gps_0432.bin"), ...
               "/nonexistent/run.bin"};
  in.nexus = {real_data_file("EMU00020882.nxs"), real_data_file("argus0044309.nxs"), ...
              real_data_file("HIFI00180594.nxs")};
  in.isis = {fixture("mkisis", tmpfile ("run.raw"), "histos=3", "bins=500", "t=16000", "sample=Cu"), ...
             fixture("mkisis", tmpfile ("dmg.raw"), "layout=damaged", "histos=2", "bins=1000")};
  in.mdu = {fixture("mkmdu", tmpfile ("run.mdu"), "format=T4", "histos=2", "bins=10")};
  inputs = [tempname() ".mat"];
  save ("-binary", inputs, "-struct", "in");
  out = tempname ();
  unwind_protect
    addpath (getenv ("MUSR_SOURCE_DIR"));
    built = evalc ("build_mex (out);");
    rmpath (getenv ("MUSR_SOURCE_DIR"));
    names = {"bingrab.mex", "rawgrab.mex", "nexgrab.mex", "nexgrab_reader", "tdgrab.mex", ...
             "fitgate.mex"};
    expect_eq (built, sprintf ("build_mex: %s\n", fullfile (out, names){:}), "build_mex's report");
    addpath (out);
    check_modules (out);
    rmpath (out);
    ours = results_in (out, inputs);
    cmake = results_in (getenv ("MUSR_MEX_DIR"), inputs);
    expect_eq (ours, cmake, "results");
    ## The calls did run: counts of a real file, the refusal of the HDF5 one, the fit's minimum.
    expect_eq (size (cmake.bingrab{1, 1}{1}), [8192 2], "bingrab's counts");
    expect_eq (cmake.nexgrab(3, 2:3), {sprintf("Invalid nexus file %s\n", in.nexus{3}), " "},
               "nexgrab's refusal");
    assert (cmake.fit.par, [1 1], 0.01);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    if (exist (out, "dir"))
      rmdir (out, "s");
    endif
    delete (inputs);
    cellfun (@delete, [in.isis, in.mdu]);
  end_unwind_protect
endfunction

## Without pkg-config's answer the NeXus flags are asked for, and given they build nexgrab alone.
function case_nexus_flags_given_by_hand ()
  emu = real_data_file ("EMU00020882.nxs");
  fake_bin = tempname ();
  mkdir (fake_bin);
  fid = fopen (fullfile (fake_bin, "pkg-config"), "w");
  fprintf (fid, "#!/bin/sh\necho 'Package nexus was not found' >&2\nexit 1\n");
  fclose (fid);
  chmod_status = system (sprintf ("chmod +x '%s'", fullfile (fake_bin, "pkg-config")));
  expect_eq (chmod_status, 0, "chmod");
  old_path = getenv ("PATH");
  out = tempname ();
  unwind_protect
    setenv ("PATH", [fake_bin pathsep() old_path]);
    addpath (getenv ("MUSR_SOURCE_DIR"));
    msg = error_text (@() build_mex (out, "modules", {"nexgrab"}));
    expect_eq (msg, ["build_mex: pkg-config found no nexus and hdf5 (Package nexus was not found); ", ...
                     "give the flags with 'nexus_cflags' and 'nexus_libs', or leave nexgrab out ", ...
                     "with 'modules'"], "without flags");
    expect_eq (error_text (@() build_mex (out, "modules", {"nexgrab", "bingrap"})),
               "build_mex: unknown module bingrap", "unknown module");
    expect_eq (error_text (@() build_mex (out, "modules")),
               "build_mex: options come in name, value pairs", "odd options");
    hdf5 = "/usr/lib/x86_64-linux-gnu/hdf5/serial";
    evalc ("build_mex (out, 'modules', {'nexgrab'}, 'nexus_cflags', '-I/usr/include/nexus -I/usr/include/hdf5/serial', 'nexus_libs', ['-lNeXus -L' hdf5 ' -lhdf5']);");
    expect_eq (sort ({dir(out).name}), {".", "..", "nexgrab.m", "nexgrab.mex", "nexgrab_reader"}, "built");
    [status, shown] = system (sprintf ("'%s' --no-gui --quiet --path '%s' --eval \"disp (size (nexgrab ('%s')))\"",
                                       getenv ("MUSR_OCTAVE_CLI"), out, emu));
    expect_eq (status, 0, shown);
    expect_eq (strtrim (shown), "2000     96", "nexgrab reads the EMU file");
  unwind_protect_cleanup
    setenv ("PATH", old_path);
    rmpath (getenv ("MUSR_SOURCE_DIR"));
    confirm_recursive_rmdir (false, "local");
    rmdir (fake_bin, "s");
    if (exist (out, "dir"))
      rmdir (out, "s");
    endif
  end_unwind_protect
endfunction

run_cases ({"case_build_mex_modules_match_cmake", "case_nexus_flags_given_by_hand"});
