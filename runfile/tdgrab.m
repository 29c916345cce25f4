% TDGRAB  Read a PSI binary or MDU muSR run file, with its run information.
%
%   [histos, dt, header, info] = tdgrab(filename)
%
%   Reads one PSI binary run file ("1N") or MDU run file ("M3", "T4", "T5")
%   through the run-file class MuSR_td_PSI_bin; the format is told by the two
%   bytes at the start of the file.
%
%   Outputs (each only as far as requested; histos is made also with none):
%     histos  counts, double: one column per histogram, one row per time bin.
%     dt      bin width in picoseconds (the run's width, held in microseconds
%             as a single-precision number, times 1e6).
%     header  3 x 1 cell of character rows, as bingrab's head:
%               header{1}  40-column summary: sample (columns 1-10),
%                          orientation (11-20), temperature with its unit
%                          letter (21-30), field with its unit letter (31-40);
%               header{2}  the run comment;
%               header{3}  'Run started on DATE at TIME, stopped on DATE at TIME'.
%     info    structure of run information:
%               comment, sample, orient   texts as the file holds them
%               run_number                the run number (double)
%               temperatures_vector       1 x n measured temperatures
%               devTemperatures_vector    1 x n their deviations
%               time_start, time_stop     'DATE TIME' texts
%               events_histo_vector       1 x histograms: events per histogram
%             (n is 0 for a run without temperatures).
%
%   Failures
%     A wrong call ends with an error message: 'Usage: [histos, dt, header,
%     info] = tdgrab(filename);' (not exactly one input), 'Input must be a
%     string', 'File name too long' (more than 255 characters), 'Too many
%     output arguments' (more than four).
%     A file that cannot be read prints one line, the file name, the reason
%     and a code, e.g.
%       run.bin: ERROR Open run.bin failed! [code #1]
%     and then ends the call with an empty error message; catch it with
%     try/catch as any error. Codes: 1 open, header or record error, 2 format
%     not handled, 3 out of memory, 4 more than one histogram per record,
%     5 no histogram, 6 read error in the data. Warnings of the reader go to
%     the process's standard output (the terminal), not the command window.
%
%   Example
%     [histos, dt, header, info] = tdgrab('deltat_tdc_gps_0432.bin');
%     info.run_number            % 432
%     t_ns = (0:rows(histos) - 1)' * dt / 1000;
%     plot(t_ns, histos); title(header{1});
%
%   See also BINGRAB, RAWGRAB, NEXGRAB, FITGATE.
