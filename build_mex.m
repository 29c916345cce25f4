function build_mex(outdir, varargin)
  % BUILD_MEX  Build the muSR modules with this host's own mex command.
  %
  %   build_mex(outdir)
  %   build_mex(outdir, name, value, ...)
  %
  %   Compiles bingrab, rawgrab, nexgrab, tdgrab and fitgate (C++17) with the mex
  %   command of the running MATLAB or Octave and puts each module and its help
  %   file into outdir (created when missing); addpath(outdir) then makes them
  %   callable, and 'help bingrab' answers. Run it from any folder: the sources
  %   are found beside this file.
  %
  %   nexgrab links libNeXus and the HDF5 library it is built on. Their compiler
  %   and linker flags come from pkg-config (packages nexus and hdf5) when it is
  %   present; otherwise, or to override it, give them yourself:
  %     'nexus_cflags'  e.g. '-I/opt/nexus/include -I/opt/hdf5/include'
  %     'nexus_libs'    e.g. '-L/opt/nexus/lib -lNeXus -L/opt/hdf5/lib -lhdf5'
  %   Other options:
  %     'modules'       cell of module names to build (default: all), e.g.
  %                     {'bingrab', 'tdgrab'} on a machine without libNeXus
  %     'verbose'       true to show the compiler commands
  %
  %   Examples
  %     build_mex(fullfile(pwd, 'mex'));  addpath(fullfile(pwd, 'mex'));
  %     build_mex('mex', 'nexus_cflags', '-I/opt/nexus/include', ...
  %               'nexus_libs', '-L/opt/nexus/lib -lNeXus -lhdf5');

  if nargin < 1 || ~ischar(outdir) || isempty(outdir)
    error('build_mex: give the output folder, e.g. build_mex(''mex'')');
  end
  opts = parse_options(varargin);
  root = fileparts(mfilename('fullpath'));
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  targets = build_targets();
  unknown = setdiff(opts.modules, {targets.module});
  if ~isempty(unknown)
    error('build_mex: unknown module %s', strjoin(unknown, ', '));
  end
  includes = strcat('-I', fullfile(root, {'loaders', 'runfile', 'fit', 'minuit'}));
  for k = 1:numel(targets)
    t = targets(k);
    if ~any(strcmp(t.module, opts.modules))
      continue;
    end
    flags = [includes, needed_flags(t.needs, opts)];
    sources = fullfile(root, t.sources);
    if strcmp(t.kind, 'module')
      file = compile_module(t.name, sources, flags, outdir, opts.verbose);
      copyfile(fullfile(root, t.help), outdir);
    else
      file = compile_program(t.name, sources, flags, outdir, opts.verbose);
    end
    fprintf('build_mex: %s\n', file);
  end
end

% What to build: one entry per module (kind 'module', with its help file) or per program that
% a module runs (kind 'program', built with its module and put beside it); needs names what else a
% target takes ('nexus': libNeXus and HDF5, 'dl': the dynamic loader, 'mex_headers').
function t = build_targets()
  loader = {'loaders/interface.cpp', 'loaders/mex_result.cpp', 'loaders/getdata_common.cpp', ...
            'loaders/mexversion.cpp'};
  psibin = {'loaders/getpsibindata.cpp', 'loaders/reader_file.cpp', 'loaders/vms_records.cpp', ...
            'loaders/psibinheader.cpp'};
  runfile = strcat('runfile/', {'MuSR_td_PSI_bin.cpp', 'MuSR_td_PSI_bin_readbin.cpp', ...
                                 'MuSR_td_PSI_bin_readmdu.cpp', 'MuSR_td_PSI_bin_access.cpp', ...
                                 'MuSR_td_PSI_bin_compute.cpp', 'MuSR_td_PSI_TORVE_bin.cpp'});
  minuit = strcat('minuit/', {'minuit_api.cpp', 'mnio.cpp', 'fformat.cpp', 'mnparams.cpp', ...
                              'mnlinalg.cpp', 'mnmigrad.cpp', 'mnsimplex.cpp', 'mnsearch.cpp', ...
                              'mnscan.cpp', 'mnminos.cpp', 'mnprint.cpp', 'mncommand.cpp', ...
                              'mninteractive.cpp'});
  fit = strcat('fit/', {'fitgate.cpp', 'intrac.cpp', 'WrapIO_Matlab.cpp', 'doflush.cpp', ...
                        'getcmd.cpp', 'fitargs.cpp', 'iobuffer.cpp'});
  t = struct('name', {}, 'kind', {}, 'sources', {}, 'needs', {}, 'help', {}, 'module', {});
  t(end + 1) = module_target('bingrab', [loader, {'loaders/psidef.cpp'}, psibin], {});
  t(end + 1) = module_target('rawgrab', [loader, {'loaders/mcsdef.cpp', 'loaders/getisisdata.cpp', ...
                                           'loaders/reader_file.cpp', 'loaders/vms_records.cpp'}], {});
  % nexgrab runs libNeXus only in its reader program, beside the module.
  t(end + 1) = module_target('nexgrab', [loader, strcat('loaders/', {'nxsdef.cpp', ...
                                         'nexus_isolated.cpp', 'nexus_reply.cpp'})], {'dl'});
  t(end + 1) = program_target('nexgrab_reader', strcat('loaders/', {'nexgrab_reader.cpp', ...
                              'nexus_server.cpp', 'nexus_reply.cpp', 'getnexusdata.cpp', ...
                              'getdata_common.cpp', 'psibinheader.cpp', 'printed_text.cpp'}), ...
                              {'nexus', 'mex_headers'}, 'nexgrab');
  t(end + 1) = module_target('tdgrab', [{'runfile/tdgrab.cpp'}, runfile, ...
                                 {'loaders/mex_result.cpp', 'loaders/getdata_common.cpp', ...
                                  'loaders/mexversion.cpp'}, ...
                                 psibin], {});
  t(end + 1) = module_target('fitgate', [fit, minuit, {'loaders/mexversion.cpp'}], {});
end

function e = module_target(name, sources, needs)
  folders = struct('bingrab', 'loaders', 'rawgrab', 'loaders', 'nexgrab', 'loaders', ...
                   'tdgrab', 'runfile', 'fitgate', 'fit');
  e = struct('name', name, 'kind', 'module', 'sources', {sources}, 'needs', {needs}, ...
             'help', [folders.(name) '/' name '.m'], 'module', name);
end

% A program that module runs: built with it, beside it.
function e = program_target(name, sources, needs, module)
  e = struct('name', name, 'kind', 'program', 'sources', {sources}, 'needs', {needs}, ...
             'help', '', 'module', module);
end

function opts = parse_options(args)
  opts = struct('modules', {{'bingrab', 'rawgrab', 'nexgrab', 'tdgrab', 'fitgate'}}, ...
                'nexus_cflags', {[]}, 'nexus_libs', {[]}, 'verbose', false);
  if mod(numel(args), 2) ~= 0
    error('build_mex: options come in name, value pairs');
  end
  for k = 1:2:numel(args)
    name = lower(args{k});
    if ~ischar(name) || ~isfield(opts, name)
      error('build_mex: unknown option %s', num2str(args{k}));
    end
    opts.(name) = args{k + 1};
  end
  if ischar(opts.modules)
    opts.modules = {opts.modules};
  end
end

% The flags of what a target needs: libNeXus and HDF5, the dynamic loader's library, the MEX
% headers (for a program whose code prints through mexPrintf, which it defines itself).
function flags = needed_flags(needs, opts)
  flags = {};
  if any(strcmp(needs, 'nexus'))
    flags = [flags, nexus_flags(opts)];
  end
  if any(strcmp(needs, 'dl')) && isunix() && ~ismac()
    flags = [flags, {'-ldl'}];
  end
  if any(strcmp(needs, 'mex_headers'))
    if is_octave()
      octinclude = strtrim(mkoctfile('-p', 'OCTINCLUDEDIR'));
      flags = [flags, {['-I' octinclude], ['-I' fileparts(octinclude)]}];
    else
      flags = [flags, {['-I' fullfile(matlabroot(), 'extern', 'include')]}];
    end
  end
end

% libNeXus and HDF5 flags as separate words: the options given, else pkg-config's.
function flags = nexus_flags(opts)
  cflags = opts.nexus_cflags;
  libs = opts.nexus_libs;
  if isempty(cflags) && isempty(libs)
    [status, out] = system('pkg-config --cflags --libs nexus hdf5 2>&1');
    if status ~= 0
      error(['build_mex: pkg-config found no nexus and hdf5 (%s); give the flags with ', ...
             '''nexus_cflags'' and ''nexus_libs'', or leave nexgrab out with ''modules'''], ...
            strtrim(out));
    end
    libs = out;
  end
  flags = [split_words(cflags), split_words(libs)];
end

function words = split_words(text)
  if isempty(text)
    words = {};
  else
    words = regexp(strtrim(text), '\s+', 'split');
  end
end

function file = compile_module(name, sources, flags, outdir, verbose)
  if is_octave()
    file = fullfile(outdir, [name '.mex']);
    restore = set_cxxflags([strtrim(mkoctfile('-p', 'CXXFLAGS')) ' -std=c++17']);
    args = [{'--mex', '-o', file}, flags, sources];
    if verbose
      args = [{'-v'}, args];
    end
    [out, status] = mkoctfile(args{:});
    restore();
    if status ~= 0
      error('build_mex: %s failed:\n%s', name, out);
    end
  else
    if ispc
      std = 'COMPFLAGS=$COMPFLAGS /std:c++17';
    else
      std = 'CXXFLAGS=$CXXFLAGS -std=c++17';
    end
    args = [{'-outdir', outdir, '-output', name, std}, flags, sources];
    if verbose
      args = [{'-v'}, args];
    end
    mex(args{:});
    file = fullfile(outdir, [name '.' mexext()]);
  end
end

% A program that a module starts, built with the C++ compiler of this host's mex command.
function file = compile_program(name, sources, flags, outdir, verbose)
  file = fullfile(outdir, name);
  if is_octave()
    cxx = strtrim(mkoctfile('-p', 'CXX'));
  else
    cc = mex.getCompilerConfigurations('C++', 'Selected');
    cxx = cc.Details.CompilerExecutable;
  end
  words = [{cxx, '-std=c++17', '-O2', '-o', file}, sources, flags];
  command = strjoin(strcat('''', strrep(words, '''', '''\'''''), ''''), ' ');
  if verbose
    disp(command);
  end
  [status, out] = system(command);
  if status ~= 0
    error('build_mex: %s failed:\n%s', name, out);
  end
end

% Octave's mex reads its compiler flags from the environment; the old value comes back after.
function restore = set_cxxflags(value)
  old = getenv('CXXFLAGS');
  setenv('CXXFLAGS', value);
  if isempty(old)
    restore = @() unsetenv('CXXFLAGS');
  else
    restore = @() setenv('CXXFLAGS', old);
  end
end

function yes = is_octave()
  yes = exist('OCTAVE_VERSION', 'builtin') ~= 0;
end
