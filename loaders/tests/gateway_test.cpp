// Tests of the loader gateway against a recording stand-in for the MX calls and a scripted reader:
// the arrays made per output count, and the out-of-memory exit when a creation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "loader.h"
#include "mex.h"

namespace {

// The host's arrays as this stand-in keeps them; mex.h leaves mxArray opaque.
struct FakeArray {
  bool is_char = false;
  size_t rows = 0, cols = 0;
  std::string text;
  std::vector<double> values;
  // Not owned: a cell's strings stand in host.arrays like every other created array and are
  // deleted there.
  std::vector<mxArray*> cells;
};

// These casts compile because mxArray is a void type: any FakeArray pointer converts to it by
// itself, and static_cast brings it back. Nothing checks that the pointer really came from a
// FakeArray.
FakeArray* fake(const mxArray* a) { return static_cast<FakeArray*>(const_cast<mxArray*>(a)); }

// Thrown by mexErrMsgTxt so that an error leaves mexFunction at once, as it does in the host;
// call() turns it back into data.
struct MexError {
  std::string text;
};

struct Host {
  int creations = 0;
  int fail_at = 0;  // the creation (1-based) that returns null; 0: none
  // One label per attempted creation, the failed one included: "double", "cell", or for a string
  // its own text.
  std::vector<std::string> made;
  // Owns the created arrays until SetUp or TearDown deletes them.
  std::vector<FakeArray*> arrays;
  int string_len = -1;
};
Host host;

// Takes ownership of a. The attempt is counted and labelled before the failure check, so fail_at 1
// hits the very first creation and creations then reads 1.
mxArray* made(const char* what, FakeArray* a) {
  ++host.creations;
  host.made.push_back(what);
  if (host.creations == host.fail_at) {
    delete a;
    return nullptr;
  }
  host.arrays.push_back(a);
  return a;
}

struct Script {
  int result = 0;
  int32_t histo_count = 2, histo_length = 3;
  // The start value -7 differs from the 0 the test expects, so a reader that was never called
  // cannot pass for one that was handed zeroed fields.
  int32_t spare1 = -7, spare2 = -7;  // as seen by the reader
  std::string path;
} script;

int scripted_reader(const char* path, char* head, HistoInfo* info, int32_t** data) {
  *data = nullptr;
  script.path = path;
  script.spare1 = info->spare1;
  script.spare2 = info->spare2;
  if (script.result != 0) return script.result;
  const char* rows[6] = {"summary", "comment", "01-JAN-20", "10:00:00", "02-JAN-20", "11:30:00"};
  for (int i = 0; i < 6; ++i) std::strcpy(head + i * HEAD_ROW_LEN, rows[i]);
  info->bin_width = 625.0;
  info->histo_count = script.histo_count;
  info->histo_length = script.histo_length;
  info->aux_count = 0;
  // Widened before multiplying. The buffer below gets one element more than n, so zero histograms
  // still allocate a nonzero size.
  const size_t n = static_cast<size_t>(script.histo_count) * script.histo_length;
  *data = static_cast<int32_t*>(std::malloc((n + 1) * sizeof(int32_t)));
  // Starts at -1 so that a sign lost on the way to double would show; 2 histograms of 3 bins give
  // -1 to 4.
  for (size_t i = 0; i < n; ++i) (*data)[i] = static_cast<int32_t>(i) - 1;
  return 0;
}

}  // namespace

extern "C" const char* mexVersion(void);

// The name appears in the usage message checked below. Without extern, a const at namespace scope
// would be local to this file and the gateway could not link to it.
extern const char interf_name[] = "testgrab";
extern const getdata_fn getdata_function = scripted_reader;

extern "C" {
void mexErrMsgTxt(const char* s) { throw MexError{s}; }
int mexPrintf(const char*, ...) { return 0; }
bool mxIsChar(const mxArray* a) { return fake(a)->is_char; }
size_t mxGetM(const mxArray* a) { return fake(a)->rows; }
size_t mxGetN(const mxArray* a) { return fake(a)->cols; }
// Null for an array without elements, such as the 3 x 0 matrix of a run with no histograms.
double* mxGetPr(const mxArray* a) {
  return fake(a)->values.empty() ? nullptr : fake(a)->values.data();
}
int mxGetString(const mxArray* array, char* buf, mwSize len) {
  const FakeArray* a = fake(array);
  host.string_len = static_cast<int>(len);
  // Keeps one byte for the terminator, and returns nonzero below when the text was cut.
  const size_t n = std::min(a->text.size(), static_cast<size_t>(len) - 1);
  std::memcpy(buf, a->text.data(), n);
  buf[n] = '\0';
  return n < a->text.size();
}
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity) {
  FakeArray* a = new FakeArray;
  a->rows = m;
  a->cols = n;
  a->values.assign(m * n, 0.0);
  return made("double", a);
}
mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
  FakeArray* a = new FakeArray;
  a->rows = m;
  a->cols = n;
  a->cells.assign(m * n, nullptr);
  return made("cell", a);
}
mxArray* mxCreateString(const char* s) {
  FakeArray* a = new FakeArray;
  a->is_char = true;
  a->rows = 1;
  a->text = s;
  a->cols = a->text.size();
  // Labelled with its own text, so host.made shows which strings were made and in what order.
  return made(s, a);
}
void mxSetCell(mxArray* cell, mwIndex i, mxArray* value) { fake(cell)->cells.at(i) = value; }
}

namespace {

struct Call {
  std::string error;  // "" when the call returned
  bool raised = false;
  // One slot more than the three valid outputs, so that a write past the requested ones is seen.
  mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
};

Call call(int nlhs, std::vector<mxArray*> inputs) {
  Call c;
  std::vector<const mxArray*> in(inputs.begin(), inputs.end());
  try {
    mexFunction(nlhs, c.out, static_cast<int>(in.size()), in.data());
  } catch (const MexError& e) {
    c.raised = true;
    c.error = e.text;
  }
  return c;
}

// A 1 x n character input; kept for the whole test run.
mxArray* name(const std::string& text) {
  // A deque keeps the addresses of its elements when it grows at the end; a vector would move them
  // and leave earlier inputs dangling.
  static std::deque<FakeArray> inputs;
  inputs.emplace_back();
  FakeArray& a = inputs.back();
  a.is_char = true;
  a.rows = 1;
  a.text = text;
  a.cols = text.size();
  return &a;
}

class Gateway : public ::testing::Test {
 protected:
  // Also called directly between the cases of a table, which is why it deletes the previous case's
  // arrays itself.
  void SetUp() override {
    for (FakeArray* a : host.arrays) delete a;
    host = Host{};
    script = Script{};
  }
  void TearDown() override {
    for (FakeArray* a : host.arrays) delete a;
    // Without this the next SetUp would delete the same arrays again.
    host.arrays.clear();
  }
};

const std::string kRunLine =
    "Run started on 01-JAN-20 at 10:00:00, stopped on 02-JAN-20 at 11:30:00";

TEST_F(Gateway, CreatesOnlyTheRequestedOutputs) {
  struct Case {
    int nlhs;
    std::vector<std::string> made;
  } cases[] = {{0, {"double"}},
               {1, {"double"}},
               {2, {"double", "double"}},
               {3, {"double", "double", "cell", "summary", "comment", kRunLine}}};
  for (const Case& c : cases) {
    SetUp();
    Call r = call(c.nlhs, {name("run.bin")});
    ASSERT_FALSE(r.raised) << r.error;
    EXPECT_EQ(host.made, c.made) << "nlhs " << c.nlhs;
    EXPECT_EQ(script.path, "run.bin");
    // The 7 characters of "run.bin" and the terminator.
    EXPECT_EQ(host.string_len, 8);
    EXPECT_EQ(script.spare1, 0);
    EXPECT_EQ(script.spare2, 0);
    ASSERT_NE(r.out[0], nullptr);
    EXPECT_EQ(fake(r.out[0])->rows, 3u);
    EXPECT_EQ(fake(r.out[0])->cols, 2u);
    // One column per histogram, so the reader's order is already the matrix order.
    EXPECT_EQ(fake(r.out[0])->values, (std::vector<double>{-1, 0, 1, 2, 3, 4}));
    if (c.nlhs >= 2) {
      EXPECT_EQ(fake(r.out[1])->values, std::vector<double>{625.0});
    }
    if (c.nlhs >= 3) {
      ASSERT_EQ(fake(r.out[2])->cells.size(), 3u);
      EXPECT_EQ(fake(fake(r.out[2])->cells[2])->text, kRunLine);
    }
    // With nlhs 0 the first output is still made, so the slots that must stay null begin at 1
    // there too.
    for (int i = std::max(c.nlhs, 1); i < 4; ++i) EXPECT_EQ(r.out[i], nullptr) << i;
  }
}

// A failed creation stops all later ones (a failed string also the strings after it) and ends the
// call with the out-of-memory error; what was made stays in its slot.
TEST_F(Gateway, FailedCreationEndsWithOutOfMemory) {
  struct Case {
    int fail_at;
    bool histos, t, head;  // slots filled
    // The strings are creations 4, 5 and 6. When the sixth fails, summary and comment are already
    // in their cells, which gives 2.
    int cells_set;
  } cases[] = {{1, false, false, false, 0}, {2, true, false, false, 0}, {3, true, true, false, 0},
               {4, true, true, true, 0},    {5, true, true, true, 1},   {6, true, true, true, 2}};
  for (const Case& c : cases) {
    SetUp();
    host.fail_at = c.fail_at;
    Call r = call(3, {name("run.bin")});
    EXPECT_TRUE(r.raised) << c.fail_at;
    EXPECT_EQ(r.error, "Out of memory error") << c.fail_at;
    EXPECT_EQ(host.creations, c.fail_at) << "no creation after the failed one";
    EXPECT_EQ(r.out[0] != nullptr, c.histos) << c.fail_at;
    EXPECT_EQ(r.out[1] != nullptr, c.t) << c.fail_at;
    EXPECT_EQ(r.out[2] != nullptr, c.head) << c.fail_at;
    if (r.out[2] != nullptr) {
      int set = 0;
      for (mxArray* cell : fake(r.out[2])->cells) set += cell != nullptr;
      EXPECT_EQ(set, c.cells_set) << c.fail_at;
    }
    if (r.out[0] != nullptr) {
      // The reader's first count is -1, so six zeros mean that the counts are copied only after
      // all creations have succeeded.
      EXPECT_EQ(fake(r.out[0])->values, std::vector<double>(6, 0.0)) << "no counts copied";
    }
  }
}

TEST_F(Gateway, ZeroHistogramsStillGiveTAndHead) {
  script.histo_count = 0;
  Call r = call(3, {name("run.bin")});
  ASSERT_FALSE(r.raised);
  EXPECT_EQ(fake(r.out[0])->rows, 3u);
  EXPECT_EQ(fake(r.out[0])->cols, 0u);
  // Two matrices, the cell array and three strings: an empty first matrix skips none of the
  // others.
  EXPECT_EQ(host.creations, 6);
}

// The later table rows also ask for 4 outputs, which is an error in itself, so each message shows
// which check comes first. A name of 255 characters passes the length check and fails on the
// outputs; 256 does not pass.
TEST_F(Gateway, ChecksInOrderBeforeTheReader) {
  FakeArray number;
  struct Case {
    int nlhs;
    std::vector<mxArray*> in;
    std::string error;
  } cases[] = {
      {1, {}, "Usage: [histos, t, head] = testgrab(filename);"},
      {4, {static_cast<mxArray*>(&number)}, "Input must be a string"},
      {4, {name(std::string(256, 'a'))}, "File name too long"},
      {4, {name(std::string(255, 'a'))}, "Too many output arguments"},
  };
  for (const Case& c : cases) {
    SetUp();
    Call r = call(c.nlhs, c.in);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(script.path, "") << "the reader must not be called";
    EXPECT_EQ(host.creations, 0);
  }
  SetUp();
  script.result = -1;
  Call r = call(3, {name("bad.bin")});
  EXPECT_TRUE(r.raised);
  // The gateway raises the error with an empty text when the reader reports failure.
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(host.creations, 0);
}

TEST(ModuleVersion, IsTheBuildKitText) { EXPECT_STREQ(mexVersion(), "MATLAB R14 native"); }

}  // namespace
