// Loader gateway: [histos, t, head] = module(filename), the same source in every loader module.
//
//   histos  counts, one column per histogram, one row per time bin (double)
//   t       width of one time bin, in the reader's unit
//   head    3 x 1 cell: summary line, run comment, run start and stop times
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "byteio.h"
#include "loader.h"
#include "mex.h"
#include "mex_result.h"

namespace {

// The reader's counts go straight into the upper half of histos itself (each count takes 4 of its
// 8 bytes per element) and are widened to doubles in place once the read is done. When histos
// cannot be had the reader still reads, into heap storage, so that every line it prints and every
// refusal stays as it is; the call then ends with the out-of-memory error.
class HistosStore : public CountStore {
 public:
  HistosStore() = default;
  HistosStore(const HistosStore&) = delete;
  HistosStore& operator=(const HistosStore&) = delete;
  ~HistosStore() { discard(); }

  int32_t* reserve(int32_t histo_count, int32_t histo_length) override {
    discard();
    count_ = static_cast<size_t>(histo_count) * static_cast<size_t>(histo_length);
    try {
      histos_ =
          create_result_matrix(static_cast<size_t>(histo_length), static_cast<size_t>(histo_count));
    } catch (...) {
      // Thrown through the reader it would leave the file open: raised again once it is back.
      pending_ = std::current_exception();
    }
    if (histos_ == nullptr) return heap_.reserve(histo_count, histo_length);
    if (count_ == 0) return &no_counts_;
    return reinterpret_cast<int32_t*>(mxGetPr(histos_)) + count_;
  }

  void raise_pending() const {
    if (pending_) std::rethrow_exception(pending_);
  }
  size_t count() const { return count_; }
  // histos for the output slot, null when it could not be made.
  mxArray* release() {
    mxArray* histos = histos_;
    histos_ = nullptr;
    return histos;
  }
  // Before an error ends the call: a host may end it without running destructors.
  void discard() {
    if (histos_ != nullptr) mxDestroyArray(histos_);
    histos_ = nullptr;
    heap_.clear();
  }

 private:
  mxArray* histos_ = nullptr;
  size_t count_ = 0;
  HeapCountStore heap_;
  int32_t no_counts_ = 0;
  std::exception_ptr pending_;
};

// Widens the n counts in the upper half of values (from byte 4n on) to doubles, upward in blocks:
// the doubles of a block end at byte 8(i + k), never past the first count still to be read, at
// byte 4n + 4(i + k).
void widen_counts(double* values, size_t n) {
  const unsigned char* counts = reinterpret_cast<const unsigned char*>(values) + 4 * n;
  int32_t block[512];
  for (size_t i = 0; i < n;) {
    const size_t k = std::min<size_t>(n - i, sizeof block / sizeof block[0]);
    std::memcpy(block, counts + 4 * i, 4 * k);
    counts_to_doubles(block, values + i, k);
    i += k;
  }
}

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
  HistosStore store;
  const int result = getdata_function(filename, rows, &info, &store);
  store.raise_pending();
  if (result != 0) {
    store.discard();
    mexErrMsgTxt("");
  }

  bool failed = (plhs[0] = store.release()) == nullptr;
  if (nlhs > 1 && !failed) failed = (plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL)) == nullptr;
  if (nlhs > 2) {
    std::snprintf(line, sizeof line, "Run started on %.9s at %.8s, stopped on %.9s at %.8s",
                  head.start_date, head.start_time, head.stop_date, head.stop_time);
    if (!failed) failed = !make_head(&plhs[2], rows, line);
  }
  if (failed) {
    store.discard();
    // histos leaves as it was made, without counts.
    if (plhs[0] != nullptr && store.count() > 0) std::fill_n(mxGetPr(plhs[0]), store.count(), 0.0);
    mexErrMsgTxt("Out of memory error");
  }
  if (nlhs > 1) *mxGetPr(plhs[1]) = info.bin_width;
  if (store.count() > 0) widen_counts(mxGetPr(plhs[0]), store.count());
}
