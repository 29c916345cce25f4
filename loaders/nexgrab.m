% NEXGRAB  Read a NeXus muon run file (EMU/MUSR or RIKEN layout).
%
%   [histos, t, head] = nexgrab(filename)
%
%   Reads one NeXus muon file through libNeXus, in the EMU/MUSR layout (group
%   run, data in histogram_data_1) or the RIKEN layout (data in
%   instrument/detector_fb). HDF4 NeXus files are read; HDF5 NeXus files of
%   either layout are refused ('Invalid nexus file'). The layout that matched
%   last is tried first on the next call.
%
%   Outputs (each only as far as requested; histos is made also with none):
%     histos  counts, double: one column per histogram, one row per time bin.
%     t       bin width in picoseconds: EMU/MUSR the integer "resolution" as
%             stored (e.g. 16000); RIKEN the "histogram_resolution" (in ns)
%             times 1000.
%     head    3 x 1 cell of character rows:
%               head{1}  40-column summary: sample, orientation, temperature
%                        with its unit letter, field with its unit letter;
%               head{2}  the run comment (62 characters);
%               head{3}  'Run started on DATE at TIME, stopped on DATE at TIME'.
%
%   Failures
%     A wrong call ends with an error message: 'Usage: [histos, t, head] =
%     nexgrab(filename);' (not exactly one input), 'Input must be a string',
%     'File name too long' (more than 255 characters), 'Too many output
%     arguments' (more than three), 'Out of memory error'.
%     A file that cannot be read prints its reason on the console, e.g.
%       Invalid nexus file run.nxs
%     and then ends the call with an empty error message, so the printed line
%     is the only explanation; catch it with try/catch as any error.
%
%   Example
%     [histos, t, head] = nexgrab('EMU00020882.nxs');
%     size(histos)            % 2000 bins x 96 histograms
%     t                       % 16000 ps
%
%   See also BINGRAB, RAWGRAB, TDGRAB, FITGATE.
