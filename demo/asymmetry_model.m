## -*- texinfo -*-
## @deftypefn {} {[@var{raw}, @var{A}] =} asymmetry_model (@var{p}, @var{t})
## The muon asymmetry A(t) at the times @var{t} (microseconds after t0) and the raw asymmetry
## (F - B) / (F + B) that counters of balance alpha (backward over forward efficiency) see:
## raw = ((1 - alpha) + (1 + alpha) A) / ((1 + alpha) + (1 - alpha) A).
##
## Six parameters [asym lambda freq phase alpha baseline]: a damped cosine over a flat baseline,
## A = asym exp(-lambda t) cos(2 pi freq t + phase) + baseline (transverse field).  Three
## parameters [asym lambda alpha]: a relaxation, A = asym exp(-lambda t) (zero or longitudinal
## field).
## @end deftypefn
function [raw, A] = asymmetry_model (p, t)
  if (numel (p) == 6)
    A = p(1) * exp (-p(2) * t) .* cos (2 * pi * p(3) * t + p(4)) + p(6);
    alpha = p(5);
  else
    A = p(1) * exp (-p(2) * t);
    alpha = p(3);
  endif
  raw = ((1 - alpha) + (1 + alpha) * A) ./ ((1 + alpha) + (1 - alpha) * A);
endfunction
