// nexgrab's reader program: runs the NeXus reader, and with it libNeXus and the HDF libraries,
// outside the host's process. nexgrab starts it once, with the control socket as descriptor 3, and
// every file is read in a fresh process forked from it (see nexus_server.h).
#include <fcntl.h>
#include <hdf5.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getnexusdata.h"
#include "mex_stub.h"
#include "nexus_reply.h"
#include "nexus_server.h"

namespace {

// The counts into the pipe: their pages are handed to the pipe as they are (the process ends
// without touching them again), or written when the descriptor is no pipe.
void send_counts(int fd, const int32_t* counts, size_t n) {
  const char* p = reinterpret_cast<const char*>(counts);
  while (n > 0) {
    iovec iov{const_cast<char*>(p), n};
    const ssize_t k = vmsplice(fd, &iov, 1, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    p += k;
    n -= static_cast<size_t>(k);
  }
  if (n > 0) write_all(fd, p, n);
}

void answer_with_reader(const NexusRequest& request, int reply_fd) {
  NexusReplyHead reply;
  std::memset(&reply, 0, sizeof reply);
  reply.magic = kNexusReplyMagic;
  set_nexus_last_area(request.last_area);
  int32_t* counts = nullptr;
  reply.result =
      getnexusdata(request.filename, reinterpret_cast<char*>(&reply.head), &reply.info, &counts);
  reply.last_area = nexus_last_area();
  // Everything the reader printed, gathered by the MEX stand-in.
  const std::string printed = take_mex_output();
  reply.printed_size = static_cast<uint32_t>(printed.size());
  reply.count_bytes = nexus_reply_counts(reply) * sizeof(int32_t);
  if (write_all(reply_fd, &reply, sizeof reply) &&
      write_all(reply_fd, printed.data(), printed.size()))
    send_counts(reply_fd, counts, reply.count_bytes);
}

// Room for the reader's count buffer and the libraries' own buffer of the counts, with some to
// spare.
const size_t kWarmHeap = 12u << 20;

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
  close_range(kNexusControlFd + 1, ~0U, 0);
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  return serve_nexus_requests(kNexusControlFd, answer_with_reader, prepare_for_read);
}
