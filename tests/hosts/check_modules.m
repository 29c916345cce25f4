## check_modules (folder): each module in folder is what a call of its name reaches, and help
## answers with its help file, a copy of the source's that holds nothing but comments.
function check_modules (folder)
  modules = {"bingrab", "loaders", "bingrab: Usage: [histos, t, head] = bingrab(filename);";
             "rawgrab", "loaders", "rawgrab: Usage: [histos, t, head] = rawgrab(filename);";
             "nexgrab", "loaders", "nexgrab: Usage: [histos, t, head] = nexgrab(filename);";
             "tdgrab", "runfile", "tdgrab: Usage: [histos, dt, header, info] = tdgrab(filename);";
             "fitgate", "fit", "fitgate: Too few input arguments"};
  for i = 1:rows (modules)
    [name, dir, usage] = modules{i, :};
    expect_eq (which (name), fullfile (folder, [name ".mex"]), [name " found"]);
    expect_eq (exist (name), 3, [name " is a module"]);
    expect_eq (error_text (@() feval (name)), usage, [name " called without arguments"]);
    help_file = fullfile (folder, [name ".m"]);
    text = fileread (help_file);
    expect_eq (text, fileread (fullfile (getenv ("MUSR_SOURCE_DIR"), dir, [name ".m"])),
               [help_file " as in the source"]);
    lines = strsplit (regexprep (text, "\n$", ""), "\n");
    expect_eq (all (strncmp (lines, "%", 1)), true, [help_file " holds only comments"]);
    [help_text, format] = get_help_text (name);
    expect_eq (format, "plain text", [name " help format"]);
    expected = strjoin (cellfun (@(l) l(2:end), lines, "UniformOutput", false), "\n");
    expect_eq (help_text, [expected "\n"], [name " help text"]);
  endfor
endfunction
