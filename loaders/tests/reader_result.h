// One reader call as the gateway makes it, with everything a reader test looks at afterwards.
#ifndef MUSR_LOADERS_TESTS_READER_RESULT_H
#define MUSR_LOADERS_TESTS_READER_RESULT_H

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loader.h"
#include "printed_text.h"

struct ReaderResult {
  int result = 0;
  std::string printed;
  HeadBlock head;
  HistoInfo info{};
  std::vector<int32_t> counts;
};

// The head starts filled with `fill`, so that what the reader leaves unwritten shows.
inline ReaderResult call_reader(getdata_fn reader, const std::string& path, char fill) {
  ReaderResult r;
  std::memset(&r.head, fill, sizeof r.head);
  HeapCountStore store;
  take_mex_output();
  r.result = reader(path.c_str(), reinterpret_cast<char*>(&r.head), &r.info, &store);
  r.printed = take_mex_output();
  if (r.result == 0) {
    EXPECT_EQ(store.size(), static_cast<size_t>(r.info.histo_count) * r.info.histo_length)
        << "the counts reserved are those of the shape reported";
    r.counts.assign(store.counts(), store.counts() + store.size());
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
