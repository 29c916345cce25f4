// nexgrab's reader program: runs the NeXus reader, and with it libNeXus and the HDF libraries,
// outside the host's process. nexgrab starts it once, with the control socket as descriptor 3 and
// the shared count area as 4, and every file is read in a fresh process forked from it (see
// nexus_server.h).
#include <hdf5.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getnexusdata.h"
#include "nexus_reply.h"
#include "nexus_server.h"
#include "printed_text.h"

namespace {

// The reader's counts straight in the shared count area, which holds as many as the reader ever
// reads; on the heap only where there is no area.
class AreaCountStore : public CountStore {
 public:
  explicit AreaCountStore(int32_t* area) : area_(area) {}
  int32_t* reserve(int32_t histo_count, int32_t histo_length) override {
    size_ = static_cast<size_t>(histo_count) * static_cast<size_t>(histo_length);
    if (area_ != nullptr && size_ <= kNexusCountArea / sizeof(int32_t)) return area_;
    return heap_.reserve(histo_count, histo_length);
  }
  // The reserved counts are in the area.
  bool in_area(size_t count) const { return !heap_.reserved() && size_ == count; }

 private:
  int32_t* area_;
  size_t size_ = 0;
  HeapCountStore heap_;
};

void answer_with_reader(const NexusRequest& request, int reply_fd, int32_t* count_area) {
  NexusReplyHead reply;
  std::memset(&reply, 0, sizeof reply);
  reply.magic = kNexusReplyMagic;
  set_nexus_last_area(request.last_area);
  AreaCountStore counts(count_area);
  reply.result =
      getnexusdata(request.filename, reinterpret_cast<char*>(&reply.head), &reply.info, &counts);
  reply.last_area = nexus_last_area();
  // Everything the reader printed, gathered by the MEX stand-in.
  const std::string printed = take_mex_output();
  reply.printed_size = static_cast<uint32_t>(printed.size());
  reply.count_bytes = nexus_reply_counts(reply) * sizeof(int32_t);
  // Without the area a good read cannot be handed on: the reply stays unsent.
  if (reply.count_bytes > 0 && !counts.in_area(nexus_reply_counts(reply))) return;
  if (write_all(reply_fd, &reply, sizeof reply))
    write_all(reply_fd, printed.data(), printed.size());
}

// Room for the libraries' own buffer of the counts (the reader's go to the shared count area),
// with some to spare: more only makes a process slower to get ready than reads come.
const size_t kWarmHeap = 6u << 20;

// Runs while the process waits for its request: what a fresh process pays on its first read
// (faulting in fresh pages for the counts, starting HDF5) is paid now, not while the caller
// waits. Large blocks then come from the heap, which keeps what is freed.
void prepare_for_read() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  char* block = static_cast<char*>(std::malloc(kWarmHeap));
  if (block != nullptr) {
    // The kernel fills the pages in one call, far cheaper than a fault for each; where it cannot,
    // they are written (not with zeros: a zeroed fresh block may be left untouched).
    const uintptr_t page = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kWarmHeap) & ~(page - 1);
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) != 0)
      std::memset(block, 1, kWarmHeap);
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
  }
  H5open();
}

}  // namespace

int main() {
  // Nothing the host had open is of use here.
  close_range(kNexusCountsFd + 1, ~0U, 0);
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  return serve_nexus_requests(kNexusControlFd, answer_with_reader, prepare_for_read);
}
