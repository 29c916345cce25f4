% tdgrab placeholder
