% bingrab placeholder
