% rawgrab placeholder
