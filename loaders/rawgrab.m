% RAWGRAB  Read an ISIS muon raw histogram file.
%
%   [histos, t, head] = rawgrab(filename)
%
%   Reads one ISIS muon raw file (a VMS variable-length-record file; a file
%   whose record structure was damaged in transfer is read with a workaround,
%   and a notice says so).
%
%   Outputs (each only as far as requested; histos is made also with none):
%     histos  counts, double: one column per histogram, one row per time bin.
%     t       bin width: the header's integer time value, as the file stores
%             it (no scale applied).
%     head    3 x 1 cell of character rows:
%               head{1}  40-column summary: sample (columns 1-10),
%                        orientation (11-20), temperature ending in 'K'
%                        (21-27), field ending in 'G' (29-35);
%               head{2}  the run comment (62 characters);
%               head{3}  'Run started on DATE at TIME, stopped on DATE at TIME'.
%
%   Failures
%     A wrong call ends with an error message: 'Usage: [histos, t, head] =
%     rawgrab(filename);' (not exactly one input), 'Input must be a string',
%     'File name too long' (more than 255 characters), 'Too many output
%     arguments' (more than three), 'Out of memory error'.
%     A file that cannot be read prints its reason on the console, e.g.
%       File run.raw does not exist or permission denied
%       Error: EOF in file header
%     and then ends the call with an empty error message, so the printed line
%     is the only explanation; catch it with try/catch as any error.
%
%   Example
%     [histos, t, head] = rawgrab('run.raw');
%     disp(head); plot(sum(histos, 2));
%
%   See also BINGRAB, NEXGRAB, TDGRAB, FITGATE.
