## expect_eq (actual, expected, what): fails with both values shown unless they are equal (also in
## class and size); character rows are shown with their exact contents.
function expect_eq (actual, expected, what)
  if (nargin < 3)
    what = "value";
  endif
  if (! isequal (class (actual), class (expected)) || ! isequal (size (actual), size (expected))
      || ! isequal (actual, expected))
    error ("%s: expected [%s] (%s %s), got [%s] (%s %s)", what, disp_text (expected),
           class (expected), mat2str (size (expected)), disp_text (actual), class (actual),
           mat2str (size (actual)));
  endif
endfunction

function t = disp_text (x)
  if (ischar (x))
    t = strrep (x(:)', "\n", "\\n");
  else
    t = strtrim (disp (x));
    if (numel (t) > 300)
      t = [t(1:300) "..."];
    endif
  endif
endfunction
