// The reader program's side of nexgrab's reads: a server on the control socket that reads each
// requested file in a fresh process of its own, so that no file can harm the next one.
#ifndef MUSR_LOADERS_NEXUS_SERVER_H
#define MUSR_LOADERS_NEXUS_SERVER_H

#include "nexus_reply.h"

// Puts the counts of a good read into the shared count area (null when it could not be mapped)
// and writes the whole reply for one request to reply_fd; runs in the fresh process, which ends
// after it.
typedef void (*NexusAnswer)(const NexusRequest& request, int reply_fd, int32_t* count_area);

// Serves requests on the control socket until the other end closes it. Each request goes to a
// process forked ahead of it (which first runs prepare, when given, while it waits), which runs
// answer and ends; the server tells the reading process's pid, waits for the word to reap it and
// tells how it ended (after a good read it is reaped during the next one, untold). Returns the
// program's exit code.
int serve_nexus_requests(int control_fd, NexusAnswer answer, void (*prepare)());

// Writes n bytes, going on after interruptions and partial writes; false on error.
bool write_all(int fd, const void* data, size_t n);

#endif
