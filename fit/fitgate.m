% fitgate placeholder
