// A stand-in for nexgrab's reader program that answers each request as the file's name asks, so
// that the tests can show what nexgrab does with a reading process that crashes, hangs or answers
// unsoundly. Names (the part after the last '/'; anything may follow the word):
//   good       a sound reply of 2 x 3 counts; the comment row tells the layout nexgrab passed, and
//              the reply turns it to the other one
//   refused    the reader's refusal: two printed lines, result -1
//   hang       never answers            killed     dies of SIGKILL before answering
//   exit3      half a reply head, then exit status 3
//   short      half a reply head        huge       a shape beyond the reader's limit
//   chatty     a printed text of 1 GiB  unterminated  a summary row without its terminator
//   trailing   a byte after the reply   lingering  a sound reply, then the pipe kept open
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "nexus_reply.h"
#include "nexus_server.h"

namespace {

void put_row(char* row, const char* text, int terminator_at) {
  std::memset(row, ' ', static_cast<size_t>(terminator_at));
  std::memcpy(row, text, std::strlen(text));
  row[terminator_at] = '\0';
}

NexusReplyHead good_reply(const NexusRequest& request) {
  NexusReplyHead reply;
  std::memset(&reply, 0, sizeof reply);
  reply.magic = kNexusReplyMagic;
  reply.last_area = 1 - request.last_area;
  reply.info.bin_width = 16000;
  reply.info.histo_count = 2;
  reply.info.histo_length = 3;
  reply.count_bytes = 6 * sizeof(int32_t);
  put_row(reply.head.summary_line, "fake", 40);
  put_row(reply.head.comment_line, request.last_area == 1 ? "last_area 1" : "last_area 0", 62);
  put_row(reply.head.start_date, "07-MAY-08", 9);
  put_row(reply.head.start_time, "13:45:10", 8);
  put_row(reply.head.stop_date, "07-MAY-08", 9);
  put_row(reply.head.stop_time, "14:00:00", 8);
  return reply;
}

void write_reply(int fd, const NexusReplyHead& reply, const std::string& printed,
                 int32_t* count_area) {
  const int32_t counts[6] = {1, 2, 3, 1001, 1002, 1003};
  if (count_area != nullptr) std::memcpy(count_area, counts, sizeof counts);
  write_all(fd, &reply, sizeof reply);
  write_all(fd, printed.data(), printed.size());
}

bool named(const char* name, const char* word) {
  return std::strncmp(name, word, std::strlen(word)) == 0;
}

void answer_as_named(const NexusRequest& request, int fd, int32_t* count_area) {
  const char* slash = std::strrchr(request.filename, '/');
  const char* name = slash != nullptr ? slash + 1 : request.filename;
  NexusReplyHead reply = good_reply(request);
  std::string printed;
  if (named(name, "hang") || named(name, "lingering")) {
    if (named(name, "lingering")) write_reply(fd, reply, printed, count_area);
    for (;;) pause();
  }
  if (named(name, "killed")) raise(SIGKILL);
  if (named(name, "refused")) {
    reply.result = -1;
    reply.count_bytes = 0;
    reply.last_area = request.last_area;
    printed = std::string("first line\nInvalid nexus file ") + request.filename + "\n";
    reply.printed_size = static_cast<uint32_t>(printed.size());
  }
  if (named(name, "short") || named(name, "exit3")) {
    write_all(fd, &reply, sizeof reply / 2);
    if (named(name, "exit3")) _exit(3);
    return;
  }
  if (named(name, "huge")) {
    reply.info.histo_count = 2048;
    reply.info.histo_length = 1024;
    reply.count_bytes = 2048 * 1024 * sizeof(int32_t);
  }
  if (named(name, "chatty")) reply.printed_size = 1u << 30;
  if (named(name, "unterminated")) reply.head.summary_line[40] = 'x';
  write_reply(fd, reply, printed, count_area);
  if (named(name, "trailing")) write_all(fd, "x", 1);
}

}  // namespace

int main() {
  signal(SIGINT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  return serve_nexus_requests(kNexusControlFd, answer_as_named, nullptr);
}
