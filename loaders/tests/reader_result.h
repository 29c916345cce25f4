// One reader call as the gateway makes it, with everything a reader test looks at afterwards.
#ifndef MUSR_LOADERS_TESTS_READER_RESULT_H
#define MUSR_LOADERS_TESTS_READER_RESULT_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loader.h"
#include "mex_stub.h"

struct ReaderResult {
  int result = 0;
  std::string printed;
  HeadBlock head;
  HistoInfo info{};
  std::vector<int32_t> counts;
};

// The head starts filled with `fill` and *data with `data_before`, so that what the reader
// leaves unwritten shows.
inline ReaderResult call_reader(getdata_fn reader, const std::string& path, char fill,
                                int32_t* data_before = nullptr) {
  ReaderResult r;
  std::memset(&r.head, fill, sizeof r.head);
  int32_t* data = data_before;
  take_mex_output();
  r.result = reader(path.c_str(), reinterpret_cast<char*>(&r.head), &r.info, &data);
  r.printed = take_mex_output();
  if (r.result == 0) {
    r.counts.assign(data, data + static_cast<size_t>(r.info.histo_count) * r.info.histo_length);
    std::free(data);
  } else {
    EXPECT_EQ(data, nullptr) << "a failed read must not hand over a buffer";
  }
  return r;
}

// A written run's histograms one after another: the counts a reader should hand back.
template <typename Run>
std::vector<int32_t> flat(const Run& run) {
  std::vector<int32_t> out;
  for (const auto& h : run.histos) out.insert(out.end(), h.begin(), h.end());
  return out;
}

#endif
