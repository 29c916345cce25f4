/* Stand-in for the API-version source that matlab_add_mex adds to every MATLAB module. */
void mexfilerequiredapiversion(unsigned int* built_by_rel, unsigned int* target_api_ver) {
  *built_by_rel = 0;
  *target_api_ver = 0;
}
