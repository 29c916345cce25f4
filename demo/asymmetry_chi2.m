## Chi-square of asymmetry_model over data = [t, raw asymmetry, sigma], for fitgate.
function f = asymmetry_chi2 (p, data)
  f = sum (((data(:, 2) - asymmetry_model (p, data(:, 1))) ./ data(:, 3)) .^ 2);
endfunction
