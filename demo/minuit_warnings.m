## lines = minuit_warnings (text): the distinct lines of MINUIT's console text that warn (a
## parameter at or outside a limit, a failed MIGRAD or HESSE, an error matrix not positive),
## which a batch fit's captured console would otherwise hide.
function lines = minuit_warnings (text)
  lines = strtrim (strsplit (text, "\n"));
  flagged = regexp (lines, ["WARNING|OUTSIDE LIMITS|AT LIMIT|ALLOWED LIMIT|NOT POS|FAILS|" ...
                            "WITHOUT CONVERGENCE|BROUGHT BACK|EXCEEDS ITS LIMIT|NOT A NUMBER"], "once");
  lines = unique (lines(! cellfun (@isempty, flagged)), "stable");
endfunction
