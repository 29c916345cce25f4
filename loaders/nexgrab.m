% nexgrab placeholder
