// The NeXus reader run in the reader program (nexgrab_reader, beside the module), which reads each
// file in a fresh process of its own. The reply (outcome, header rows, info, printed lines, layout
// memory) comes back through a pipe and the counts through a shared count area; every size in it
// is checked before anything of it is used.
#include "nexus_isolated.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mex.h"
#include "nexus_reply.h"

extern char** environ;

namespace {

// Seconds a read may take; MUSR_NEXUS_TIME_LIMIT sets another limit (the tests shorten it).
const double kTimeLimit = 60.0;
// Seconds the reader program has to report how a reading process ended.
const double kReapGrace = 5.0;

// ---- Where the reader program is -----------------------------------------------------------

std::string module_folder() {
  Dl_info where;
  if (dladdr(reinterpret_cast<void*>(&module_folder), &where) == 0 || where.dli_fname == nullptr)
    return ".";
  char* full = realpath(where.dli_fname, nullptr);
  const std::string path = full != nullptr ? full : where.dli_fname;
  std::free(full);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Found when the module is loaded, while a relative module path still means what it meant.
const std::string reader_beside_module = module_folder() + "/nexgrab_reader";

// MUSR_NEXUS_READER names another program (the tests use one that misbehaves on purpose).
std::string reader_program() {
  const char* other = std::getenv("MUSR_NEXUS_READER");
  return other != nullptr && *other != '\0' ? other : reader_beside_module;
}

double time_limit() {
  const char* text = std::getenv("MUSR_NEXUS_TIME_LIMIT");
  if (text == nullptr) return kTimeLimit;
  char* end;
  const double seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && seconds > 0 && seconds < 1e6 ? seconds : kTimeLimit;
}

// ---- Waiting with a time limit ---------------------------------------------------------------

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Deadline {
  double at;
  explicit Deadline(double seconds) : at(now() + seconds) {}
  int remaining_ms() const {
    const double left = at - now();
    return left <= 0 ? 0 : static_cast<int>(std::ceil(std::fmin(left * 1e3, 1e9)));
  }
};

enum class Got { all, cut, late };

// Waits until fd can be read (or has reached its end); interruptions do not end the wait.
Got wait_readable(int fd, const Deadline& deadline) {
  for (;;) {
    const int ms = deadline.remaining_ms();
    if (ms == 0) return Got::late;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, ms);
    if (ready > 0) return Got::all;
    if (ready == 0) return Got::late;
    if (errno != EINTR) return Got::cut;
  }
}

// Reads exactly n bytes into dst; cut at the end of the pipe or on an error.
Got read_exactly(int fd, void* dst, size_t n, const Deadline& deadline) {
  char* p = static_cast<char*>(dst);
  while (n > 0) {
    const Got ready = wait_readable(fd, deadline);
    if (ready != Got::all) return ready;
    const ssize_t k = read(fd, p, n);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) return Got::cut;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return Got::all;
}

Got receive_word(int control, int32_t* word, const Deadline& deadline) {
  for (;;) {
    const Got ready = wait_readable(control, deadline);
    if (ready != Got::all) return ready;
    const ssize_t n = recv(control, word, sizeof *word, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof *word) ? Got::all : Got::cut;
  }
}

// ---- The reader program ------------------------------------------------------------------------

struct Server {
  pid_t pid = -1;
  int control = -1;
  // The shared count area, read-only here.
  const int32_t* counts = nullptr;
};
Server server;

// True while the reader program runs; reaps it once it has ended, so that its pid is never used
// after that.
bool server_alive() {
  if (server.pid <= 0) return false;
  int status;
  pid_t ended;
  do ended = waitpid(server.pid, &status, WNOHANG);
  while (ended < 0 && errno == EINTR);
  if (ended == 0) return true;
  server.pid = -1;
  return false;
}

void stop_server() {
  if (server_alive()) {
    kill(server.pid, SIGKILL);
    while (waitpid(server.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (server.control >= 0) close(server.control);
  if (server.counts != nullptr) munmap(const_cast<int32_t*>(server.counts), kNexusCountArea);
  server = Server{};
}

// A high descriptor for the program's end of something, above the standard streams and the
// program's own numbers, so that no file action of the spawn overwrites it.
int high_descriptor(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// The shared count area: a memory file mapped here, read-only, and handed to the program.
int make_count_area(const int32_t** mapped) {
  const int fd = memfd_create("nexgrab counts", MFD_CLOEXEC);
  if (fd < 0) return -1;
  void* area = MAP_FAILED;
  if (ftruncate(fd, kNexusCountArea) == 0)
    area = mmap(nullptr, kNexusCountArea, PROT_READ, MAP_SHARED, fd, 0);
  if (area == MAP_FAILED) {
    close(fd);
    return -1;
  }
  *mapped = static_cast<const int32_t*>(area);
  return high_descriptor(fd);
}

// Starts the program with the control socket as its descriptor 3 and the count area as 4, nothing
// on its standard streams (what the libraries write there is not the reader's), every signal at
// its default and none blocked, whatever the host has set.
bool start_server(const std::string& program) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const int child_end = high_descriptor(ends[1]);
  const int32_t* counts = nullptr;
  const int counts_fd = child_end < 0 ? -1 : make_count_area(&counts);
  pid_t pid = -1;
  int failed = 1;
  if (counts_fd >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child_end, kNexusControlFd);
    posix_spawn_file_actions_adddup2(&actions, counts_fd, kNexusCountsFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(counts_fd);
  }
  if (child_end >= 0) close(child_end);
  if (failed != 0) {
    close(ends[0]);
    if (counts != nullptr) munmap(const_cast<int32_t*>(counts), kNexusCountArea);
    return false;
  }
  static bool stop_registered = false;
  if (!stop_registered) stop_registered = mexAtExit(stop_server) == 0;
  server.pid = pid;
  server.control = ends[0];
  server.counts = counts;
  return true;
}

// ---- One read ----------------------------------------------------------------------------------

struct Child {
  pid_t pid;
  int reply_fd;
};

// Hands the request to the reader program (started first, or again when it has ended) and learns
// the pid of the process that reads the file.
bool start_read(const NexusRequest& request, const Deadline& deadline, Child* child) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!server_alive()) {
      stop_server();
      if (!start_server(reader_program())) return false;
    }
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    NexusRequestFds fds;
    fds.reply = pipe_ends[1];
    fds.folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool sent = send_nexus_request(server.control, request, fds);
    close(pipe_ends[1]);
    if (fds.folder >= 0) close(fds.folder);
    int32_t pid = 0;
    if (sent && receive_word(server.control, &pid, deadline) == Got::all && pid > 0) {
      *child = Child{pid, pipe_ends[0]};
      return true;
    }
    close(pipe_ends[0]);
    stop_server();
    if (sent) return false;
  }
  return false;
}

enum class Outcome { read, cut, late, malformed, no_memory };

Outcome outcome_of(Got got) {
  return got == Got::late ? Outcome::late : got == Got::cut ? Outcome::cut : Outcome::read;
}

// Has the reader program reap the reading process and tells how it ended. After a good read it
// does not wait (a process that has sent its whole reply has nothing left to do but end); a
// process that ended its reply early is given time to end by itself, so that its own end is told;
// any other is killed first. False when the program does not answer, which is then stopped.
bool finish_read(const Child& child, Outcome outcome, int* status) {
  // Until the program is told to reap it, the pid is the reading process's, alive or not.
  const bool good = outcome == Outcome::read;
  if (!good && outcome != Outcome::cut) kill(child.pid, SIGKILL);
  close(child.reply_fd);
  const char reap = good ? kReapLater : kReapAndTell;
  ssize_t n;
  do n = send(server.control, &reap, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n == 1 && good) {
    *status = 0;
    return true;
  }
  int32_t word;
  for (int attempt = 0; n == 1 && attempt < 2; ++attempt) {
    if (receive_word(server.control, &word, Deadline(kReapGrace)) == Got::all) {
      *status = word;
      return true;
    }
    kill(child.pid, SIGKILL);
  }
  if (server_alive()) kill(child.pid, SIGKILL);
  stop_server();
  return false;
}

// A good read's reply handed over as the reader contract has it: header rows, info, and the counts
// from the shared count area in the storage the caller reserves.
Outcome hand_over_reply(const NexusReplyHead& reply, char* head, HistoInfo* info,
                        CountStore* store) {
  std::memcpy(head, &reply.head, sizeof reply.head);
  info->bin_width = reply.info.bin_width;
  info->histo_count = reply.info.histo_count;
  info->histo_length = reply.info.histo_length;
  info->aux_count = reply.info.aux_count;
  int32_t* const counts = store->reserve(info->histo_count, info->histo_length);
  if (counts == nullptr) return Outcome::no_memory;
  std::memcpy(counts, server.counts, nexus_reply_counts(reply) * sizeof(int32_t));
  return Outcome::read;
}

struct Answer {
  int result = -1;
  int last_area = 0;
  std::string printed;
};

// Reads the reply: its head, checked, the printed text and the end of the pipe right after them;
// then hands over a good read.
Outcome read_reply(int reply_fd, const Deadline& deadline, Answer* answer, char* head,
                   HistoInfo* info, CountStore* store) {
  NexusReplyHead reply;
  Outcome got = outcome_of(read_exactly(reply_fd, &reply, sizeof reply, deadline));
  if (got != Outcome::read) return got;
  // The count area holds no more than kNexusCountArea: the check bounds the counts to the reader's
  // limit, which fills it at most.
  if (!nexus_reply_is_sound(reply) || reply.count_bytes > kNexusCountArea)
    return Outcome::malformed;
  answer->printed.resize(reply.printed_size);
  got = outcome_of(read_exactly(reply_fd, &answer->printed[0], reply.printed_size, deadline));
  if (got != Outcome::read) return got;
  char extra;
  got = outcome_of(read_exactly(reply_fd, &extra, 1, deadline));
  if (got == Outcome::read) return Outcome::malformed;
  if (got == Outcome::late) return got;
  if (reply.result == 0) {
    got = hand_over_reply(reply, head, info, store);
    if (got != Outcome::read) return got;
  }
  answer->result = reply.result;
  answer->last_area = reply.last_area;
  return Outcome::read;
}

// The reader's lines as it printed them.
void replay(const std::string& printed) {
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    end = end == std::string::npos ? printed.size() : end + 1;
    mexPrintf("%.*s", static_cast<int>(end - start), printed.data() + start);
    start = end;
  }
}

// The refusal of a read that could not be had, in the reader's style: a reason line naming the
// file, then the reader's last line.
int refuse(const char* filename, const std::string& reason) {
  mexPrintf("%s: %s,\n", filename, reason.c_str());
  mexPrintf("Invalid nexus file %s\n", filename);
  return -1;
}

std::string why_unread(Outcome outcome, bool reaped, int status, double limit) {
  char text[128];
  if (outcome == Outcome::late)
    std::snprintf(text, sizeof text, "reading took longer than %g s and was stopped", limit);
  else if (outcome == Outcome::cut && !reaped)
    std::snprintf(text, sizeof text, "the NeXus reader program stopped answering");
  else if (outcome == Outcome::cut && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
    std::snprintf(text, sizeof text, "reading was interrupted");
  else if (outcome == Outcome::cut && WIFSIGNALED(status))
    std::snprintf(text, sizeof text, "the NeXus libraries crashed reading it (signal %d)",
                  WTERMSIG(status));
  else if (outcome == Outcome::cut && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
    std::snprintf(text, sizeof text, "the NeXus reader ended with status %d",
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  else
    std::snprintf(text, sizeof text, "the NeXus reader's answer is malformed");
  return text;
}

// The layout whose key matched last in the reader program; tried first on the next call while
// the module stays loaded.
int last_area = 0;

}  // namespace

int getnexusdata_isolated(const char* filename, char* head, HistoInfo* info, CountStore* store) {
  NexusRequest request;
  std::memset(&request, 0, sizeof request);
  request.magic = kNexusRequestMagic;
  request.last_area = last_area;
  std::strncpy(request.filename, filename, sizeof request.filename - 1);

  const double limit = time_limit();
  const Deadline deadline(limit);
  Child child;
  if (!start_read(request, deadline, &child))
    return refuse(filename,
                  "the NeXus reader program " + reader_program() + " could not be started");
  Answer answer;
  const Outcome outcome = read_reply(child.reply_fd, deadline, &answer, head, info, store);
  int status = 0;
  const bool reaped = finish_read(child, outcome, &status);
  if (outcome == Outcome::read && reaped) {
    replay(answer.printed);
    last_area = answer.last_area;
    return answer.result;
  }
  if (outcome == Outcome::no_memory) {
    mexPrintf("Workspace could not be malloced.\n");
    mexPrintf("Invalid nexus file %s\n", filename);
    return -1;
  }
  return refuse(filename, why_unread(outcome, reaped, status, limit));
}
