// Records passed between the loader gateway and a format reader, and the reader contract.
#ifndef MUSR_LOADERS_LOADER_H
#define MUSR_LOADERS_LOADER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct HistoInfo {
  double bin_width;      // handed back unchanged as t; unit chosen by the reader
  int32_t histo_count;   // columns of histos
  int32_t histo_length;  // bins per histogram: rows of histos
  int32_t aux_count;     // reader-defined; the gateway ignores it
  int32_t spare1;        // zeroed by the gateway, read by nobody
  int32_t spare2;
};

// Six rows of 81 characters; each reader NUL-terminates a row at its fixed column.
enum { HEAD_ROW_LEN = 81 };
struct HeadBlock {
  char summary_line[HEAD_ROW_LEN];  // NUL at 40
  char comment_line[HEAD_ROW_LEN];  // NUL at 62
  char start_date[HEAD_ROW_LEN];    // NUL at 9
  char start_time[HEAD_ROW_LEN];    // NUL at 8
  char stop_date[HEAD_ROW_LEN];     // NUL at 9
  char stop_time[HEAD_ROW_LEN];     // NUL at 8
};

// Row row of the head block, as the gateway hands it to a reader.
inline char* head_row(char* head, int row) { return head + row * HEAD_ROW_LEN; }
inline const char* head_row(const char* head, int row) { return head + row * HEAD_ROW_LEN; }

// A header text of width characters as row row, terminated at width.
inline void copy_head_row(char* head, int row, const char* text, int width) {
  std::memcpy(head_row(head, row), text, static_cast<size_t>(width));
  head_row(head, row)[width] = '\0';
}

// The most counts (histo_count x histo_length) a reader hands over; its refusal names the figure.
const int kMaxCounts = 1048576;

// Where a reader puts the counts: storage its caller provides. The reader asks for it once, when
// it knows the shape it will report in HistoInfo, and reads the counts into it, histogram after
// histogram (bin b of histogram h at element h x histo_length + b). The storage stays the store's.
class CountStore {
 public:
  // Room for histo_count x histo_length counts, null when none can be had (never for no counts).
  virtual int32_t* reserve(int32_t histo_count, int32_t histo_length) = 0;

 protected:
  ~CountStore() = default;
};

// Counts on the general heap: for a reader called outside the gateway, and the gateway's fallback.
class HeapCountStore : public CountStore {
 public:
  HeapCountStore() = default;
  HeapCountStore(const HeapCountStore&) = delete;
  HeapCountStore& operator=(const HeapCountStore&) = delete;
  ~HeapCountStore() { clear(); }

  int32_t* reserve(int32_t histo_count, int32_t histo_length) override {
    std::free(counts_);
    size_ = static_cast<size_t>(histo_count) * static_cast<size_t>(histo_length);
    counts_ = static_cast<int32_t*>(std::calloc(size_ > 0 ? size_ : 1, sizeof(int32_t)));
    return counts_;
  }
  const int32_t* counts() const { return counts_; }
  size_t size() const { return counts_ != nullptr ? size_ : 0; }
  bool reserved() const { return counts_ != nullptr; }
  void clear() {
    std::free(counts_);
    counts_ = nullptr;
  }

 private:
  int32_t* counts_ = nullptr;
  size_t size_ = 0;
};

// A reader: 0 on success (file closed, head and info filled, the counts in the store's storage),
// 1 when the file cannot be found or opened, -1 on any other failure (reason printed). After a
// failure the caller uses nothing the reader wrote, the store's storage included.
typedef int (*getdata_fn)(const char* path, char* head, HistoInfo* info, CountStore* counts);

// Supplied by the module's definition source.
extern const char interf_name[];
extern const getdata_fn getdata_function;

#endif
