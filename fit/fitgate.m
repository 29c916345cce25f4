% FITGATE  Minimise a function of your own with the MINUIT minimiser.
%
%   [par, err, chi, errmat] = fitgate(fcnname, x0, extras...)
%   [par, err, chi, errmat] = fitgate(fcnname, fcn2name, x0, extras...)
%
%   fcnname names your function f = fcnname(x) or f = fcnname(x, aux), which
%   returns a real scalar (a chi-square, say) for the parameter vector x.
%   x0 is the row or column of starting values (1 to 150 parameters).
%   fcn2name, when given, names a function that MINUIT's command CALL FCN 5
%   calls as fcn2name(x, [aux,] fcnname, covariance); an error in it is
%   caught and the fit goes on.
%
%   Outputs (filled at MINUIT's final call; zero when no final call happens):
%     par     final parameter values, shaped as x0.
%     err     their parabolic errors, shaped as x0.
%     chi     the function value handed to MINUIT (divided by errbar^2).
%     errmat  covariance matrix of the parameters, numel(x0) x numel(x0);
%             rows and columns of fixed parameters are zero.
%
%   Extras, in any order:
%     errbar            a numeric scalar: every function value is divided by
%                       its square (default 1); of two scalars the later one
%                       is the error bar and the earlier one the aux argument.
%     aux               any other array, passed on as the second argument of
%                       your function.
%     'batch'           any text beginning with b: batch mode (see below).
%     '-n', names       parameter names: one text of words separated by
%                       blanks, commas, semicolons, tabs or newlines.
%     '-s', stepbounds  a matrix, one row per parameter you set:
%                         [parno step]  [parno lower upper]
%                         [parno step lower upper]
%                       step 0 fixes a parameter; lower = upper = 0 means no
%                       limits; the default step is 1% of the starting value
%                       (at least 1e-5).
%     '-c', commands    MINUIT commands separated by ; / \ | or @, e.g.
%                       'MIGRAD; HESSE; MINOS'; a non-empty text also selects
%                       batch mode.
%     '-b'              batch mode; '-a' is accepted and does nothing.
%   Without -n, -s or -c the variables parnames, stepbounds and commands of
%   the calling workspace are used (silently passed over when of the wrong
%   kind); commands from the workspace run only in batch mode.
%
%   Batch mode runs the commands (MINI and IMPROVE when there are none), then
%   RETURN, and returns. Otherwise MINUIT prompts ' ENTER MINUIT COMMAND:' in
%   the command window: type MINUIT commands (MIGRAD, HESSE, MINOS, FIX,
%   SHOW ..., SAVE writes fort.7 in the current folder), and RETURN (or EXIT)
%   to get back with the outputs.
%
%   Failures
%     A wrong call ends with an error message: 'Too many output arguments (4
%     at most).', 'Too few input arguments', 'Function name must be a
%     string.', 'Function name too long.', 'Initial guess matrix must be a
%     vector', 'Unknown option switch', 'Unmatched option switch', 'Out of
%     memory', ''User function' does not return anything', ''User function'
%     must yield a real scalar'. More than 150 parameters prints 'Minuit
%     minimizes functions of 150 parameters at most.' and ends the call with
%     an empty error message. An error inside your function ends the fit
%     with that error. Names, steps or commands of the wrong form print a
%     warning (starting with a bell) and the fit goes on with defaults.
%     The first call after the module is loaded prints a notice.
%
%   Example
%     % mychi2.m:  function f = mychi2(p, d)
%     %              m = p(1) * exp(-p(2) * d(:, 1));
%     %              f = sum(((d(:, 2) - m) ./ d(:, 3)) .^ 2);
%     d = [t(:), y(:), dy(:)];
%     [par, err, chi] = fitgate('mychi2', [1 0.5], d, '-n', 'amp rate', ...
%                               '-s', [2 0.01 0 10], '-c', 'MIGRAD; HESSE')
%
%   See also BINGRAB, RAWGRAB, NEXGRAB, TDGRAB.
