/*
 * Checks a reply head before its sizes are trusted for copying, and packs a request and its
 * descriptors into one socket message. The host sends requests this way, and the server forwards
 * them likewise to a forked reader.
 */
#include "nexus_reply.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

bool rows_terminated(const HeadBlock& head) {
  return head.summary_line[40] == '\0' && head.comment_line[62] == '\0' &&
         head.start_date[9] == '\0' && head.start_time[8] == '\0' && head.stop_date[9] == '\0' &&
         head.stop_time[8] == '\0';
}

}  // namespace

// A negative size would become huge in these casts, so a head read from the pipe must pass
// nexus_reply_is_sound first.
size_t nexus_reply_counts(const NexusReplyHead& reply) {
  if (reply.result != 0) return 0;
  return static_cast<size_t>(reply.info.histo_count) * static_cast<size_t>(reply.info.histo_length);
}

bool nexus_reply_is_sound(const NexusReplyHead& reply) {
  if (reply.magic != kNexusReplyMagic) return false;
  if (reply.last_area != 0 && reply.last_area != 1) return false;
  if (reply.printed_size > kMaxNexusPrinted) return false;
  if (reply.result == 1 || reply.result == -1) return reply.count_bytes == 0;
  if (reply.result != 0) return false;
  const long long count = reply.info.histo_count;
  const long long length = reply.info.histo_length;
  // Signs are tested before the product, since -2 x -3 would pass as 6.
  if (count < 0 || length < 0 || count * length > kMaxCounts) return false;
  // For example, 2 histograms of 1000 counts need count_bytes of 8000.
  return reply.count_bytes == static_cast<uint64_t>(count * length) * 4 &&
         rows_terminated(reply.head);
}

bool send_nexus_request(int socket_fd, const NexusRequest& request, NexusRequestFds fds) {
  const int passed[2] = {fds.reply, fds.folder};
  // Passing -1 would make sendmsg fail, so without a folder only the reply end travels and the
  // receiver sets folder to -1.
  const size_t count = fds.folder >= 0 ? 2 : 1;
  iovec iov{const_cast<NexusRequest*>(&request), sizeof request};
  alignas(cmsghdr) char fd_space[CMSG_SPACE(sizeof passed)] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = fd_space;
  msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(count * sizeof(int));
  std::memcpy(CMSG_DATA(c), passed, count * sizeof(int));
  ssize_t n;
  do n = sendmsg(socket_fd, &msg, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof request);
}
