// Tests of the loader gateway against a recording stand-in for the MX calls and a scripted reader:
// the arrays made per output count, histos taken from the host and filled in place, and the
// out-of-memory exit when a creation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "loader.h"
#include "mex.h"

namespace {

// The host's arrays as this stand-in keeps them; mex.h leaves mxArray opaque.
struct FakeArray {
  bool is_char = false;
  bool is_struct = false;
  size_t rows = 0, cols = 0;
  std::string text;
  std::vector<double> values;
  // Not owned: a cell's strings stand in host.arrays like every other created array and are
  // deleted there.
  std::vector<mxArray*> cells;
};

struct MexError {
  std::string text;
};
struct Interrupt {};  // a host exception other than lack of memory

// These casts compile because mxArray is a void type: any FakeArray pointer converts to it by
// itself, and static_cast brings it back. Nothing checks that the pointer really came from a
// FakeArray.
FakeArray* fake(const mxArray* a) { return static_cast<FakeArray*>(const_cast<mxArray*>(a)); }

// How the host's call for histos fails at fail_at: as Octave lacking memory, with an error the
// trap hands back, with something that is not the matrix asked for, or with an interrupt.
enum HostFailure { HOST_BAD_ALLOC, HOST_ERROR, HOST_WRONG_RESULT, HOST_INTERRUPT };

struct HostCall {
  std::string name;
  std::vector<std::string> args;
};

struct Host {
  int creations = 0;
  int fail_at = 0;           // the creation (1-based) that returns null; 0: none
  bool fail_throws = false;  // the failed creation raises the host's error instead, as Octave's do
  HostFailure host_failure = HOST_BAD_ALLOC;
  std::vector<std::string> made;
  std::vector<FakeArray*> arrays;  // alive
  int string_len = -1;
  // The arguments of a host call, made while the reader reserves its counts, are counted apart.
  bool making_arguments = false;
  int argument_creations = 0;
  int fail_argument_at = 0;
  std::vector<HostCall> calls;
  std::vector<mxArray*> results;  // what the host calls handed back
};
Host host;

bool alive(const mxArray* a) {
  return std::find(host.arrays.begin(), host.arrays.end(), fake(a)) != host.arrays.end();
}

mxArray* made(const char* what, FakeArray* a) {
  const bool argument = host.making_arguments;
  const bool fails = argument ? ++host.argument_creations == host.fail_argument_at
                              : ++host.creations == host.fail_at;
  if (!argument) host.made.push_back(what);
  if (fails) {
    delete a;
    if (host.fail_throws) throw MexError{"failed to allocate"};
    return nullptr;
  }
  host.arrays.push_back(a);
  return a;
}

struct Script {
  int result = 0;
  bool fail_after_reserve = false;  // result given after the counts were reserved and written
  int32_t histo_count = 2, histo_length = 3;
  std::vector<int32_t> counts;       // none: count i is i - 1
  int32_t spare1 = -7, spare2 = -7;  // as seen by the reader
  std::string path;
  bool storage_given = false;
  bool finished = false;
} script;

int scripted_reader(const char* path, char* head, HistoInfo* info, CountStore* store) {
  script.path = path;
  script.spare1 = info->spare1;
  script.spare2 = info->spare2;
  if (script.result != 0 && !script.fail_after_reserve) return script.result;
  const char* rows[6] = {"summary", "comment", "01-JAN-20", "10:00:00", "02-JAN-20", "11:30:00"};
  for (int i = 0; i < 6; ++i) std::strcpy(head + i * HEAD_ROW_LEN, rows[i]);
  info->bin_width = 625.0;
  info->histo_count = script.histo_count;
  info->histo_length = script.histo_length;
  info->aux_count = 0;
  host.making_arguments = true;
  int32_t* counts = store->reserve(script.histo_count, script.histo_length);
  host.making_arguments = false;
  script.storage_given = counts != nullptr;
  if (counts == nullptr) return -1;
  const size_t n = static_cast<size_t>(script.histo_count) * script.histo_length;
  for (size_t i = 0; i < n; ++i)
    counts[i] = script.counts.empty() ? static_cast<int32_t>(i) - 1 : script.counts.at(i);
  script.finished = true;
  return script.result;
}

std::string describe(const mxArray* a) {
  if (fake(a)->is_char) return fake(a)->text;
  std::string text;
  for (double v : fake(a)->values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

// builtin("zeros", m, n) as the interpreter answers it, failing as the host is told to.
mxArray* host_zeros(const std::vector<mxArray*>& in) {
  FakeArray* a = new FakeArray;
  a->rows = static_cast<size_t>(fake(in.at(1))->values.at(0));
  a->cols = static_cast<size_t>(fake(in.at(2))->values.at(0));
  a->values.assign(a->rows * a->cols, 0.0);
  host.making_arguments = false;
  mxArray* result = made("double", a);
  host.making_arguments = true;
  if (result != nullptr) return result;
  switch (host.host_failure) {
    case HOST_BAD_ALLOC:
      throw std::bad_alloc();
    case HOST_INTERRUPT:
      throw Interrupt{};
    case HOST_ERROR:
      return nullptr;
    case HOST_WRONG_RESULT: {
      FakeArray* text = new FakeArray;
      text->is_char = true;
      text->rows = 1;
      text->cols = 1;
      text->text = "x";
      host.arrays.push_back(text);
      return text;
    }
  }
  return nullptr;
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
bool mxIsDouble(const mxArray* a) { return !fake(a)->is_char && !fake(a)->is_struct; }
bool mxIsComplex(const mxArray*) { return false; }
bool mxIsSparse(const mxArray*) { return false; }
size_t mxGetM(const mxArray* a) { return fake(a)->rows; }
size_t mxGetN(const mxArray* a) { return fake(a)->cols; }
double* mxGetPr(const mxArray* a) {
  return fake(a)->values.empty() ? nullptr : fake(a)->values.data();
}
int mxGetString(const mxArray* array, char* buf, mwSize len) {
  const FakeArray* a = fake(array);
  host.string_len = static_cast<int>(len);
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
mxArray* mxCreateDoubleScalar(double v) {
  FakeArray* a = new FakeArray;
  a->rows = a->cols = 1;
  a->values.assign(1, v);
  return made("scalar", a);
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
  return made(s, a);
}
void mxSetCell(mxArray* cell, mwIndex i, mxArray* value) { fake(cell)->cells.at(i) = value; }
void mxDestroyArray(mxArray* a) {
  auto it = std::find(host.arrays.begin(), host.arrays.end(), fake(a));
  ASSERT_NE(it, host.arrays.end()) << "destroyed twice or never made";
  host.arrays.erase(it);
  delete fake(a);
}
// Only builtin("zeros", m, n) is asked for; a trapped error comes back as an error structure.
mxArray* mexCallMATLABWithTrap(int nout, mxArray* out[], int nin, mxArray* in[], const char* name) {
  std::vector<mxArray*> args(in, in + nin);
  HostCall c{name, {}};
  for (mxArray* a : args) {
    EXPECT_TRUE(alive(a)) << "argument not made or already destroyed";
    c.args.push_back(describe(a));
  }
  host.calls.push_back(c);
  EXPECT_EQ(nout, 1);
  out[0] = host_zeros(args);
  if (out[0] != nullptr) {
    host.results.push_back(out[0]);
    return nullptr;
  }
  FakeArray* error = new FakeArray;
  error->is_struct = true;
  host.arrays.push_back(error);
  return error;
}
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

// Octave's creations raise the host's error rather than return null; the count buffer must not
// outlive the call then either (the sanitizer build's leak check sees it).
TEST_F(Gateway, RaisingCreationEndsTheCallAndReleasesTheCounts) {
  for (int fail_at = 1; fail_at <= 6; ++fail_at) {
    SetUp();
    host.fail_at = fail_at;
    host.fail_throws = true;
    Call r = call(3, {name("run.bin")});
    EXPECT_TRUE(r.raised) << fail_at;
    EXPECT_EQ(r.error, "failed to allocate") << fail_at;
    EXPECT_EQ(host.creations, fail_at) << "no creation after the failed one";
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

// histos is the interpreter's own zeros (so that Octave hands it back without a copy), the counts
// widened in it exactly, over several blocks and at the ends of the int32 range.
TEST_F(Gateway, HistosIsTheHostsMatrixWithTheCountsInIt) {
  script.histo_count = 3;
  script.histo_length = 700;
  for (int i = 0; i < 2100; ++i) script.counts.push_back(i % 2 ? -i * 1000003 : i * 7);
  script.counts[0] = INT32_MIN;
  script.counts[2099] = INT32_MAX;
  Call r = call(1, {name("run.bin")});
  ASSERT_FALSE(r.raised) << r.error;
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].name, "builtin");
  EXPECT_EQ(host.calls[0].args, (std::vector<std::string>{"zeros", "700.000000", "3.000000"}));
  ASSERT_EQ(host.results.size(), 1u);
  EXPECT_EQ(r.out[0], host.results[0]);
  EXPECT_EQ(host.arrays.size(), 1u) << "the call's arguments are destroyed";
  const std::vector<double> want(script.counts.begin(), script.counts.end());
  EXPECT_EQ(fake(r.out[0])->values, want);
  EXPECT_EQ(fake(r.out[0])->values[0], -2147483648.0);
}

// However the host's call fails, the reader still gets storage and reads to its end, and the call
// ends with the out-of-memory error; what the host handed back is destroyed.
TEST_F(Gateway, FailedHostCallEndsWithOutOfMemory) {
  for (HostFailure failure : {HOST_BAD_ALLOC, HOST_ERROR, HOST_WRONG_RESULT}) {
    SetUp();
    host.fail_at = 1;
    host.host_failure = failure;
    Call r = call(3, {name("run.bin")});
    EXPECT_TRUE(r.raised) << failure;
    EXPECT_EQ(r.error, "Out of memory error") << failure;
    EXPECT_TRUE(script.storage_given && script.finished) << failure;
    EXPECT_EQ(r.out[0], nullptr) << failure;
    EXPECT_EQ(host.creations, 1) << failure;
    EXPECT_TRUE(host.arrays.empty()) << failure;
  }
}

TEST_F(Gateway, FailedArgumentOfTheHostCallEndsWithOutOfMemory) {
  for (int fail_at = 1; fail_at <= 3; ++fail_at) {
    SetUp();
    host.fail_argument_at = fail_at;
    Call r = call(3, {name("run.bin")});
    EXPECT_TRUE(r.raised) << fail_at;
    EXPECT_EQ(r.error, "Out of memory error") << fail_at;
    EXPECT_TRUE(host.calls.empty()) << fail_at;
    EXPECT_TRUE(script.storage_given && script.finished) << fail_at;
    EXPECT_TRUE(host.arrays.empty()) << fail_at;
  }
}

// A host exception other than lack of memory is not swallowed: it reaches the host once the
// reader is back (it would otherwise pass through the reader and leave the file open).
TEST_F(Gateway, HostInterruptPassesOnOnceTheReaderIsBack) {
  host.fail_at = 1;
  host.host_failure = HOST_INTERRUPT;
  bool interrupted = false;
  try {
    call(3, {name("run.bin")});
  } catch (const Interrupt&) {
    interrupted = true;
  }
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(script.finished);
  EXPECT_TRUE(host.arrays.empty());
}

TEST_F(Gateway, ReaderFailureAfterItsCountsLeavesNoOutput) {
  script.result = -1;
  script.fail_after_reserve = true;
  Call r = call(3, {name("bad.bin")});
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.out[0], nullptr);
  EXPECT_TRUE(host.arrays.empty()) << "histos destroyed";
}

TEST(ModuleVersion, IsTheBuildKitText) { EXPECT_STREQ(mexVersion(), "MATLAB R14 native"); }

}  // namespace
