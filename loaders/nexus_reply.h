// What passes between nexgrab and its reader program, which runs libNeXus outside the host's
// process: one request per file, and one reply written by a fresh process that read the file.
#ifndef MUSR_LOADERS_NEXUS_REPLY_H
#define MUSR_LOADERS_NEXUS_REPLY_H

#include <cstddef>
#include <cstdint>

#include "loader.h"

// The request, one message on the control socket; the write end of the reply pipe travels with it.
struct NexusRequest {
  uint32_t magic;
  int32_t last_area;   // the layout to try first
  char filename[256];  // NUL-terminated
};

// A reply on the reply pipe: this head, the printed text, then the end of the pipe. The counts of
// a good read are in the shared count area by then.
struct NexusReplyHead {
  uint32_t magic;
  int32_t result;         // the reader's result
  int32_t last_area;      // the layout whose key matched last, after the read
  uint32_t printed_size;  // bytes of everything the reader printed
  uint64_t count_bytes;   // 4 x histo_count x histo_length after a good read, else 0
  HistoInfo info;
  HeadBlock head;
};

enum : uint32_t { kNexusRequestMagic = 0x4e585251u, kNexusReplyMagic = 0x4e585250u };

// The reader prints a few lines naming the file: far less than this.
const uint32_t kMaxNexusPrinted = 64 * 1024;

// File descriptors in the reader program: the control socket, and the shared count area (memory
// that nexgrab maps too, of kNexusCountArea bytes: the most counts the reader reads).
const int kNexusControlFd = 3;
const int kNexusCountsFd = 4;
const size_t kNexusCountArea = sizeof(int32_t) * kMaxCounts;

// nexgrab's word that it is done with a reading process: reap it and tell how it ended, or (after
// a good read, whose end nexgrab does not need) reap it while the next file is read.
const char kReapAndTell = 'r';
const char kReapLater = 'l';

// The descriptors that travel with a request: the reply pipe's write end, and the caller's current
// folder (-1 when it could not be opened), in which a relative file name is read.
struct NexusRequestFds {
  int reply = -1;
  int folder = -1;
};

// Sends the request as one message with its descriptors; false when it did not go whole (a closed
// socket gives no SIGPIPE).
bool send_nexus_request(int socket_fd, const NexusRequest& request, NexusRequestFds fds);

// True when a reply head could come from the reader: known result and layout, a printed text of
// bounded size, and after a good read a shape within the reader's limit, the counts' size that
// goes with it and every header row terminated at its column.
bool nexus_reply_is_sound(const NexusReplyHead& reply);

// Number of counts of a sound reply (0 after a failed read).
size_t nexus_reply_counts(const NexusReplyHead& reply);

#endif
