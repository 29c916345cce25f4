// Loader gateway: [histos, t, head] = module(filename), the same source in every loader module.
//
//   histos  counts, one column per histogram, one row per time bin (double)
//   t       width of one time bin, in the reader's unit
//   head    3 x 1 cell: summary line, run comment, run start and stop times
#include <cstdio>
#include <cstdlib>

#include "loader.h"
#include "mex.h"

namespace {

const char* head_row(char* head, int row) { return head + row * HEAD_ROW_LEN; }

// Builds head; false when an array could not be created.
bool make_head(mxArray** slot, char* head, const char* runtime_line) {
  mxArray* cell = mxCreateCellMatrix(3, 1);
  if (cell == nullptr) return false;
  *slot = cell;
  const char* rows[3] = {head_row(head, 0), head_row(head, 1), runtime_line};
  for (int i = 0; i < 3; ++i) {
    mxArray* text = mxCreateString(rows[i]);
    if (text == nullptr) return false;
    mxSetCell(cell, i, text);
  }
  return true;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  HistoInfo info;
  HeadBlock head;
  char line[80];
  char filename[256];
  int32_t* counts = nullptr;

  info.spare1 = 0;
  info.spare2 = 0;
  if (nrhs != 1) {
    std::snprintf(line, sizeof line, "Usage: [histos, t, head] = %s(filename);", interf_name);
    mexErrMsgTxt(line);
  }
  if (!mxIsChar(prhs[0])) mexErrMsgTxt("Input must be a string");
  if (static_cast<size_t>(mxGetM(prhs[0])) * mxGetN(prhs[0]) > 255)
    mexErrMsgTxt("File name too long");
  if (nlhs > 3) mexErrMsgTxt("Too many output arguments");
  mxGetString(prhs[0], filename, static_cast<int>(mxGetM(prhs[0]) * mxGetN(prhs[0]) + 1));

  char* rows = reinterpret_cast<char*>(&head);
  if (getdata_function(filename, rows, &info, &counts) != 0) mexErrMsgTxt("");

  bool failed =
      (plhs[0] = mxCreateDoubleMatrix(info.histo_length, info.histo_count, mxREAL)) == nullptr;
  if (nlhs > 1 && !failed) failed = (plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL)) == nullptr;
  if (nlhs > 2) {
    std::snprintf(line, sizeof line, "Run started on %.9s at %.8s, stopped on %.9s at %.8s",
                  head.start_date, head.start_time, head.stop_date, head.stop_time);
    if (!failed) failed = !make_head(&plhs[2], rows, line);
  }
  if (failed) {
    std::free(counts);
    mexErrMsgTxt("Out of memory error");
  }
  if (nlhs > 1) *mxGetPr(plhs[1]) = info.bin_width;

  double* histos = mxGetPr(plhs[0]);
  const size_t total =
      static_cast<size_t>(info.histo_count) * static_cast<size_t>(info.histo_length);
  for (size_t i = 0; i < total; ++i) histos[i] = counts[i];
  std::free(counts);
}
