#include "nexus_server.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

ssize_t receive_with_fds(int socket_fd, NexusRequest* request, NexusRequestFds* fds) {
  *fds = NexusRequestFds{};
  iovec iov{request, sizeof *request};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do n = recvmsg(socket_fd, &msg, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    int passed[2] = {-1, -1};
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    std::memcpy(passed, CMSG_DATA(c), (count < 2 ? count : 2) * sizeof(int));
    fds->reply = passed[0];
    fds->folder = count == 2 ? passed[1] : -1;
  }
  if (n > 0 && (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) n = -1;
  return n;
}

void close_fds(NexusRequestFds* fds) {
  if (fds->reply >= 0) close(fds->reply);
  if (fds->folder >= 0) close(fds->folder);
  *fds = NexusRequestFds{};
}

// One request and its descriptors; 0 at the end of the stream, -1 on a malformed request.
int receive_request(int socket_fd, NexusRequest* request, NexusRequestFds* fds) {
  const ssize_t n = receive_with_fds(socket_fd, request, fds);
  const bool sound = n == static_cast<ssize_t>(sizeof *request) && fds->reply >= 0 &&
                     request->magic == kNexusRequestMagic &&
                     std::memchr(request->filename, '\0', sizeof request->filename) != nullptr;
  if (sound) return 1;
  close_fds(fds);
  return n == 0 ? 0 : -1;
}

bool send_word(int control_fd, int32_t word) {
  ssize_t n;
  do n = send(control_fd, &word, sizeof word, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof word);
}

// The parent's word that it is done with the reading process (it may have killed it): one of
// kReapAndTell and kReapLater.
bool await_reap(int control_fd, char* word) {
  ssize_t n;
  do n = recv(control_fd, word, 1, 0);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

int32_t reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

// A process forked ahead of its request, waiting for it on its own socket.
struct Reader {
  pid_t pid = -1;
  int socket = -1;
};

Reader fork_reader(int control_fd, NexusAnswer answer, void (*prepare)()) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return Reader{};
  const pid_t pid = fork();
  if (pid == 0) {
    close(control_fd);
    close(ends[0]);
    // Ctrl-C at the terminal stops a read that hangs; the server itself ignores it.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (prepare != nullptr) prepare();
    // Mapped with its pages while the process waits for its request.
    void* area = mmap(nullptr, kNexusCountArea, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                      kNexusCountsFd, 0);
    NexusRequest request;
    NexusRequestFds fds;
    if (receive_request(ends[1], &request, &fds) == 1) {
      // A relative name is the caller's: read in the caller's folder.
      if (fds.folder >= 0) fchdir(fds.folder);
      answer(request, fds.reply, area == MAP_FAILED ? nullptr : static_cast<int32_t*>(area));
      // The end of the reply, before the process's own end.
      close_fds(&fds);
    }
    // No exit handlers: the libraries' own clean-up is of no use to a process that ends here.
    _exit(0);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return Reader{};
  }
  return Reader{pid, ends[0]};
}

void end_reader(Reader* reader) {
  if (reader->socket >= 0) close(reader->socket);
  if (reader->pid > 0) {
    kill(reader->pid, SIGKILL);
    reap(reader->pid);
  }
  *reader = Reader{};
}

}  // namespace

bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

int serve_nexus_requests(int control_fd, NexusAnswer answer, void (*prepare)()) {
  Reader ready = fork_reader(control_fd, answer, prepare);
  // The process of the last good read: it ends by itself, and is reaped while the next file is
  // read, so that the next request does not wait for its end.
  pid_t finished = -1;
  const auto reap_finished = [&finished] {
    if (finished > 0) reap(finished);
    finished = -1;
  };
  for (;;) {
    NexusRequest request;
    NexusRequestFds fds;
    const int received = receive_request(control_fd, &request, &fds);
    if (received <= 0) {
      reap_finished();
      end_reader(&ready);
      return received == 0 ? 0 : 1;
    }
    // A reader that died while it waited gives way to a fresh one.
    bool forwarded = false;
    for (int attempt = 0; attempt < 2 && !forwarded; ++attempt) {
      forwarded = ready.pid > 0 && send_nexus_request(ready.socket, request, fds);
      if (!forwarded) {
        end_reader(&ready);
        ready = fork_reader(control_fd, answer, prepare);
      }
    }
    close_fds(&fds);
    if (!forwarded) {
      if (!send_word(control_fd, -1)) return 0;
      continue;
    }
    const Reader reading = ready;
    close(reading.socket);
    const bool told_pid = send_word(control_fd, reading.pid);
    // The next one gets ready while this one reads.
    ready = fork_reader(control_fd, answer, prepare);
    reap_finished();
    if (!told_pid) {
      kill(reading.pid, SIGKILL);
      reap(reading.pid);
      end_reader(&ready);
      return 0;
    }
    char word = kReapAndTell;
    const bool told = await_reap(control_fd, &word);
    if (told && word == kReapLater) {
      finished = reading.pid;
      continue;
    }
    if (!told) kill(reading.pid, SIGKILL);
    const int32_t status = reap(reading.pid);
    if (!told || !send_word(control_fd, status)) {
      end_reader(&ready);
      return 0;
    }
  }
}
