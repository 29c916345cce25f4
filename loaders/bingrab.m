% BINGRAB  Read a PSI binary muSR run file.
%
%   [histos, t, head] = bingrab(filename)
%
%   Reads one PSI binary run file: the stream layout (format identifier "1N"),
%   VMS record files, and record files whose length words were damaged in
%   transfer (read with a workaround; a notice says so).
%
%   Outputs (each only as far as requested; histos is made also with none):
%     histos  counts, double: one column per histogram, one row per time bin.
%     t       bin width in picoseconds: the header's bin width in microseconds
%             times 1e6, or, when that field is zero, 78.125 ps x 2^code from
%             the resolution code (0 to 9).
%     head    3 x 1 cell of character rows:
%               head{1}  40-column summary: sample (columns 1-10),
%                        orientation (11-20), temperature with its unit letter
%                        (21-30), field with its unit letter (31-40);
%               head{2}  the run comment (62 characters);
%               head{3}  'Run started on DATE at TIME, stopped on DATE at TIME'.
%
%   Failures
%     A wrong call ends with an error message: 'Usage: [histos, t, head] =
%     bingrab(filename);' (not exactly one input), 'Input must be a string',
%     'File name too long' (more than 255 characters), 'Too many output
%     arguments' (more than three), 'Out of memory error'.
%     A file that cannot be read prints its reason on the console, e.g.
%       File run.bin does not exist or permission denied
%     and then ends the call with an empty error message, so the printed line
%     is the only explanation; catch it with try/catch as any error.
%
%   Example
%     [histos, t, head] = bingrab('deltat_tdc_gps_0432.bin');
%     time_ns = (0:rows(histos) - 1)' * t / 1000;   % bin start times in ns
%     plot(time_ns, histos(:, 1)); title(head{1});
%
%   See also RAWGRAB, NEXGRAB, TDGRAB, FITGATE.
