// tdgrab: [histos, dt, header, info] = tdgrab(filename) reads a PSI bin or MDU run file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MuSR_td_PSI_TORVE_bin.h"
#include "getpsibindata.h"
#include "mex.h"
#include "mex_result.h"

namespace {

// The order is fixed: make_texts and make_numbers set these fields by number, with comment as 0,
// run_number as 3, the two times as 6 and 7 and events_histo_vector as 8. A name inserted in the
// middle would shift the later values into the wrong fields, and mexFunction passes the count 9 as
// a literal.
const char* const kInfoFields[] = {"comment",
                                   "sample",
                                   "orient",
                                   "run_number",
                                   "temperatures_vector",
                                   "devTemperatures_vector",
                                   "time_start",
                                   "time_stop",
                                   "events_histo_vector"};

enum { ROW_LEN = 80 };

mxArray* row_vector(const double* values, size_t n) {
  mxArray* a = mxCreateDoubleMatrix(1, n, mxREAL);
  double* p = mxGetPr(a);
  for (size_t i = 0; i < n; ++i) p[i] = values[i];
  return a;
}

// Each element is converted to double, whatever T is, so event counts of type long come out as
// ordinary matrix values. An empty vector gives a 1-by-0 matrix.
template <typename T>
mxArray* row_vector(const std::vector<T>& values) {
  mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
  double* p = mxGetPr(a);
  for (size_t i = 0; i < values.size(); ++i) p[i] = static_cast<double>(values[i]);
  return a;
}

// Columns from..from+9 of the summary row: the text's first ten characters, blank-padded.
void place_text(char* row, int from, const std::string& text) {
  // The blanks go in first so that a text shorter than ten characters leaves the rest of its
  // column blank. No NUL is written here; make_texts ends the row.
  std::memset(row + from, ' ', 10);
  std::memcpy(row + from, text.data(), std::min<size_t>(text.size(), 10));
}

void value_and_unit(char* row, int from, const std::string& text, int pos) {
  // The length is capped at the ten-character column, so characters past the tenth are not
  // counted.
  const int slen = static_cast<int>(std::min<size_t>(text.size(), 10));
  CopyValueAndUnit(row + from, 10, text.c_str(), slen, pos);
}

// Fills the three header cells with the summary row, the comment and the start and stop line. info
// is null when the caller asked for fewer than four outputs, and then its text fields are skipped.
void make_texts(MuSR_td_PSI_TORVE_bin& run, mxArray* header, mxArray* info) {
  char row[3][ROW_LEN + 1];
  char text[256];
  const std::vector<std::string> start = run.get_timeStart_vector();
  const std::vector<std::string> stop = run.get_timeStop_vector();
  // With nine-character dates and eight-character times the line takes 70 characters, within the
  // 79 that ROW_LEN leaves beside the NUL; longer text is cut.
  std::snprintf(row[2], ROW_LEN, "Run started on %s at %s, stopped on %s at %s", start[0].c_str(),
                start[1].c_str(), stop[0].c_str(), stop[1].c_str());
  if (info != nullptr) {
    std::snprintf(text, ROW_LEN, "%s %s", start[0].c_str(), start[1].c_str());
    mxSetFieldByNumber(info, 0, 6, mxCreateString(text));
    std::snprintf(text, ROW_LEN, "%s %s", stop[0].c_str(), stop[1].c_str());
    mxSetFieldByNumber(info, 0, 7, mxCreateString(text));
  }
  const std::string comment = run.get_comment();
  // The header row cuts the comment to 79 characters, while the info field below takes the whole
  // text.
  std::snprintf(row[1], ROW_LEN, "%s", comment.c_str());
  if (info != nullptr) mxSetFieldByNumber(info, 0, 0, mxCreateString(comment.c_str()));
  const std::string sample = run.get_sample();
  place_text(row[0], 0, sample);
  if (info != nullptr) mxSetFieldByNumber(info, 0, 1, mxCreateString(sample.c_str()));
  const std::string orient = run.get_orient();
  place_text(row[0], 10, orient);
  if (info != nullptr) mxSetFieldByNumber(info, 0, 2, mxCreateString(orient.c_str()));
  value_and_unit(row[0], 20, run.get_temp(), -3);
  value_and_unit(row[0], 30, run.get_field(), -4);
  // The four columns fill 0 to 39 without a terminator, so mxCreateString needs this one to know
  // where the row ends.
  row[0][40] = '\0';
  for (int i = 0; i < 3; ++i) mxSetCell(header, i, mxCreateString(row[i]));
}

void make_numbers(MuSR_td_PSI_TORVE_bin& run, mxArray* info) {
  const double run_number = run.get_runNumber_int();
  mxSetFieldByNumber(info, 0, 3, row_vector(&run_number, 1));
  mxSetFieldByNumber(info, 0, 4, row_vector(run.get_temperatures_vector()));
  mxSetFieldByNumber(info, 0, 5, row_vector(run.get_devTemperatures_vector()));
  mxSetFieldByNumber(info, 0, 8, row_vector(run.get_eventsHisto_vector()));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  MuSR_td_PSI_TORVE_bin run;
  char name[256];
  if (nrhs != 1) {
    std::snprintf(name, sizeof name, "Usage: [histos, dt, header, info] = %s(filename);",
                  mexFunctionName());
    mexErrMsgTxt(name);
  }
  if (!mxIsChar(prhs[0])) mexErrMsgTxt("Input must be a string");
  const size_t length = mxGetM(prhs[0]) * mxGetN(prhs[0]);
  // name holds 256 characters, so 255 is the longest file name that fits with its NUL. The check
  // must come before mxGetString, which is given length + 1 as the buffer size.
  if (length > 255) mexErrMsgTxt("File name too long");
  if (nlhs > 4) mexErrMsgTxt("Too many output arguments");
  mxGetString(prhs[0], name, static_cast<mwSize>(length + 1));

  const int code = run.read(name);
  if (code != 0) {
    // The status must be printed before Clear, which empties it.
    mexPrintf("%s: %s [code #%d]\n", name, run.ReadStatus().c_str(), code);
    // mexErrMsgTxt does not return, but both hosts unwind the stack, so the run's destructor
    // releases its storage too; Clear only does so before the error.
    run.Clear();
    mexErrMsgTxt("");
  }
  const int histo_length = run.get_histoLength_bin();
  const int histo_count = run.get_numberHisto_int();
  // Every element is written below; the plain creation serves where the host's cannot.
  plhs[0] = create_result_matrix(histo_length, histo_count);
  if (plhs[0] == nullptr) plhs[0] = mxCreateDoubleMatrix(histo_length, histo_count, mxREAL);
  if (nlhs > 1) plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (nlhs > 2) plhs[2] = mxCreateCellMatrix(3, 1);
  if (nlhs > 3) {
    const mwSize dims[2] = {1, 1};
    plhs[3] = mxCreateStructArray(2, dims, 9, const_cast<const char**>(kInfoFields));
  }
  if (nlhs > 2) make_texts(run, plhs[2], nlhs > 3 ? plhs[3] : nullptr);
  if (nlhs > 1) *mxGetPr(plhs[1]) = run.get_binWidth_ps();
  if (nlhs > 3) make_numbers(run, plhs[3]);
  // The capacity is counted in elements, not bytes: 2 histograms of 5 bins give 10. It matches the
  // matrix created above, one column for each histogram.
  const unsigned capacity =
      static_cast<unsigned>(histo_length) * static_cast<unsigned>(histo_count);
  if (run.histogram_copy_all(mxGetPr(plhs[0]), capacity) != 0) {
    run.Clear();
    mexErrMsgTxt("On copying data: internal error");
  }
}
