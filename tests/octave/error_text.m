## [msg, printed] = error_text (f): the message of the error that calling f raises ("" when it
## raises none) and everything printed during the call.
function [msg, printed] = error_text (f)
  msg = "";
  printed = evalc ("try, f (); catch err_, msg = err_.message; end_try_catch");
endfunction
