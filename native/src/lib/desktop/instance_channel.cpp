/*
 * Lets one process per user hold a lock and listen on a socket, while later starts pass it their
 * arguments and end. A start first tries to connect and only then tries the lock; the winner
 * replaces the socket file and starts a thread that serves one connection after another. A message
 * travels as a length, a JSON body and a one-byte answer, and both sides check the peer's user
 * before they exchange any data. The destructor wakes the thread through a pipe and joins it
 * before it closes the descriptors.
 */
#include "lib/desktop/instance_channel.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "lib/command_error.hpp"

namespace swk::desktop {
namespace fs = std::filesystem;
namespace {

using json = nlohmann::json;
constexpr char kAck = 0x06;
// Applies to each send or receive call, not to the exchange as a whole.
constexpr int kPeerTimeoutMs = 2000;

std::string errno_text(int error = errno) { return std::strerror(error); }

sockaddr_un socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
  if (s.size() >= sizeof addr.sun_path)
    throw CommandError("Failed to set up the single-instance socket " + s + ": the path is too long");
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

void set_timeouts(int fd, int ms) {
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The kernel records these credentials for the connection, so the peer cannot simply claim another
// user id.
bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer an ordinary error; without it SIGPIPE would by default end
    // the process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool recv_all(int fd, char* buffer, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the peer closed before all the bytes came, and a timeout gives -1; either way the
    // message is incomplete.
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// lstat does not follow links, so a link to a suitable folder fails the folder test.
bool private_folder_of_ours(const fs::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

enum class Attempt { handed_over, nobody_listening };

// Hands the message to a listener at `path`; throws when one answers the connection but does not
// take the message.
Attempt try_hand_over(const fs::path& path, const std::string& message) {
  const sockaddr_un addr = socket_address(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw CommandError("Failed to create the single-instance socket: " + errno_text());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(fd);
    // Refused means that a socket file exists without a listener, ENOENT that there is no file; in
    // both cases the caller may try for the lock.
    if (error == ECONNREFUSED || error == ENOENT) return Attempt::nobody_listening;
    throw CommandError("Failed to reach the running instance at " + path.string() + ": " + errno_text(error));
  }
  set_timeouts(fd, kPeerTimeoutMs);
  // The arguments may carry links of the user's; they go to no other user's listener.
  if (!peer_is_us(fd)) {
    ::close(fd);
    throw CommandError("Failed to reach the running instance: the socket " + path.string() +
                       " belongs to another user");
  }
  char ack = 0;
  // The answer comes once the message has been decoded but before its handler runs, so success
  // means accepted, not yet acted upon.
  const bool ok = send_all(fd, message) && recv_all(fd, &ack, 1) && ack == kAck;
  ::close(fd);
  if (!ok) throw CommandError("The running instance did not accept the hand-over");
  return Attempt::handed_over;
}

}  // namespace

std::string encode_hand_over(const HandOver& message) {
  if (message.args.size() > kMaxHandOverArgs)
    throw CommandError("Too many arguments to hand over (" + std::to_string(message.args.size()) + ")");
  // The replace handler puts U+FFFD in place of invalid UTF-8, since arguments and paths may hold
  // any bytes and dump would otherwise throw.
  const std::string body = json{{"args", message.args}, {"cwd", message.cwd}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  if (body.size() > kMaxHandOverBytes)
    throw CommandError("The arguments to hand over are too long (" + std::to_string(body.size()) + " bytes)");
  const auto n = static_cast<uint32_t>(body.size());
  // Highest byte first: a body of 300 bytes gets the header 00 00 01 2C.
  std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                  static_cast<char>(n)};
  return out + body;
}

// Parses without exceptions, as the bytes come from another process. An empty argument list is
// refused too, because the program path is expected first.
std::optional<HandOver> decode_hand_over(std::string_view text) {
  if (text.size() > kMaxHandOverBytes) return std::nullopt;
  const auto root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto args = root.find("args");
  const auto cwd = root.find("cwd");
  if (args == root.end() || !args->is_array() || args->empty() || args->size() > kMaxHandOverArgs)
    return std::nullopt;
  if (cwd == root.end() || !cwd->is_string()) return std::nullopt;
  HandOver message;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::nullopt;
    message.args.push_back(a.get<std::string>());
  }
  message.cwd = cwd->get<std::string>();
  return message;
}

InstanceChannelPaths instance_channel_paths(std::string_view identifier,
                                            const std::function<const char*(const char*)>& getenv_fn,
                                            const fs::path& tmp_root) {
  const char* runtime = getenv_fn ? getenv_fn("XDG_RUNTIME_DIR") : std::getenv("XDG_RUNTIME_DIR");
  fs::path dir;
  if (runtime && runtime[0] == '/' && private_folder_of_ours(runtime)) {
    dir = runtime;
  } else {
    dir = tmp_root / (std::string(identifier) + "-" + std::to_string(::getuid()));
    // EEXIST is the normal case from the second start on; the check below then decides whether the
    // folder may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      throw CommandError("Failed to create the folder " + dir.string() + ": " + errno_text());
    // Someone else could have made it first to read or spoof the hand-over.
    if (!private_folder_of_ours(dir))
      throw CommandError("Failed to use the folder " + dir.string() +
                         ": it is not a private folder of the current user");
  }
  InstanceChannelPaths paths{dir / (std::string(identifier) + ".sock"),
                             dir / (std::string(identifier) + ".lock")};
  socket_address(paths.socket);  // checks the length
  return paths;
}

// Each round tries to connect and then to take the lock without blocking. This order lets a start
// that meets an instance between lock and listen wait for it, and take over if that instance ends
// first.
std::unique_ptr<InstanceChannel> claim_or_hand_over(const InstanceChannelPaths& paths,
                                                    const HandOver& mine,
                                                    InstanceChannel::Handler handler,
                                                    std::chrono::milliseconds patience) {
  // Arguments too large to hand over only matter when there is someone to hand them to: such a
  // start can still be the first instance.
  std::optional<std::string> message;
  std::string too_large;
  try {
    message = encode_hand_over(mine);
  } catch (const CommandError& e) {
    too_large = e.what();
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const int lock_fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) throw CommandError("Failed to open " + paths.lock.string() + ": " + errno_text());

  while (true) {
    if (message && try_hand_over(paths.socket, *message) == Attempt::handed_over) {
      ::close(lock_fd);
      return nullptr;
    }
    // Nobody listens. The lock tells a crashed instance's socket file from one that is still
    // starting up: whoever holds it is (or is becoming) the first instance.
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) break;
    // The lock is taken, so an instance exists, and waiting would not make the message any
    // smaller.
    if (!message && errno == EWOULDBLOCK) {
      ::close(lock_fd);
      throw CommandError(too_large);
    }
    // Only a lock held elsewhere is worth another round; other errors end the wait at once. With
    // the default patience of 5 s and pauses of 50 ms there are at most about a hundred rounds.
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      const int error = errno;
      ::close(lock_fd);
      throw CommandError("The running instance did not answer at " + paths.socket.string() +
                         (error == EWOULDBLOCK ? std::string() : ": " + errno_text(error)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::unique_ptr<InstanceChannel> channel(new InstanceChannel());
  // From here the channel owns the lock, so its destructor releases it when a later step throws.
  channel->lock_fd_ = lock_fd;
  channel->socket_path_ = paths.socket;
  channel->handler_ = std::move(handler);
  const auto fail = [&](const std::string& what) {
    throw CommandError("Failed to " + what + " " + paths.socket.string() + ": " + errno_text());
  };
  ::unlink(paths.socket.c_str());  // left by an instance that ended without cleaning up
  channel->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (channel->listen_fd_ < 0) fail("create the socket");
  const sockaddr_un addr = socket_address(paths.socket);
  // Makes the socket file inaccessible to other users from the moment bind creates it. The mask
  // belongs to the whole process, so it is put back right after.
  const mode_t old_mask = ::umask(077);
  const int bound = ::bind(channel->listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  ::umask(old_mask);
  if (bound != 0) fail("bind");
  if (::listen(channel->listen_fd_, 8) != 0) fail("listen on");
  struct stat st {};
  // Remembered so that the destructor can tell this socket file from one a later instance put at
  // the same path.
  if (::stat(paths.socket.c_str(), &st) == 0) channel->socket_inode_ = st.st_ino;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fail("prepare the listener of");
  channel->wake_read_ = pipe_fds[0];
  channel->wake_write_ = pipe_fds[1];
  // Started last, because the thread reads the descriptors and the handler without a lock. The
  // bare pointer stays valid since the destructor joins the thread.
  channel->thread_ = std::thread([c = channel.get()] { c->serve(); });
  return channel;
}

void InstanceChannel::serve() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listener, so a stop wins over connections that are still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve_one(connection);
    ::close(connection);
  }
}

// Each early return drops the connection without an answer, which the sender's try_hand_over
// reports as a refused hand-over.
void InstanceChannel::serve_one(int connection) {
  if (!peer_is_us(connection)) return;
  // A peer that stalls is dropped after the timeout so it cannot hold the channel.
  set_timeouts(connection, kPeerTimeoutMs);
  unsigned char header[4];
  if (!recv_all(connection, reinterpret_cast<char*>(header), 4)) return;
  const uint32_t size = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                        (uint32_t{header[2]} << 8) | uint32_t{header[3]};
  // Checked before the buffer is allocated, so a peer's header cannot ask for up to 4 GiB.
  if (size > kMaxHandOverBytes) return;
  std::string body(size, '\0');
  if (!recv_all(connection, body.data(), size)) return;
  auto message = decode_hand_over(body);
  if (!message) return;
  // Sent before the handler runs, so a slow handler does not use up the sender's timeout.
  if (!send_all(connection, std::string_view(&kAck, 1))) return;
  try {
    handler_(std::move(*message));
  } catch (...) {
    // The handler's failure must not end the channel for later starts.
  }
}

// Joining waits for a message in progress, so the handler must not destroy the channel from its
// own thread.
InstanceChannel::~InstanceChannel() {
  if (wake_write_ >= 0) {
    const char stop = 1;
    [[maybe_unused]] const auto n = ::write(wake_write_, &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  // Remove the socket file only if it is still the one this channel made.
  struct stat st {};
  if (socket_inode_ != 0 && ::stat(socket_path_.c_str(), &st) == 0 && st.st_ino == socket_inode_)
    ::unlink(socket_path_.c_str());
  // The lock is closed last: a new start cannot claim it before the old socket file has been dealt
  // with.
  for (int fd : {listen_fd_, wake_read_, wake_write_, lock_fd_})
    if (fd >= 0) ::close(fd);
}

}  // namespace swk::desktop
