// The single-instance channel: the first start of the application listens on a Unix-domain socket
// in the user's runtime folder; a later start connects, hands over its arguments and working
// folder as one bounded message, and ends once the first instance has acknowledged it. Only
// peers of the same user are heard, and a socket file left by a crashed instance is replaced.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace swk::desktop {

inline constexpr size_t kMaxHandOverBytes = 64 * 1024;
inline constexpr size_t kMaxHandOverArgs = 1024;

struct HandOver {
  std::vector<std::string> args;  // the program path first
  std::string cwd;
  bool operator==(const HandOver&) const = default;
};

// The message's bytes: a 4-byte big-endian length, then the JSON {"args": [...], "cwd": "..."}.
// Throws swk::CommandError when the arguments exceed the limits.
std::string encode_hand_over(const HandOver& message);

// The JSON part of a message; none when it is malformed, over the limits or of the wrong shape.
std::optional<HandOver> decode_hand_over(std::string_view json_text);

struct InstanceChannelPaths {
  std::filesystem::path socket;
  std::filesystem::path lock;  // held by the first instance for its whole life
};

// "<identifier>.sock" and "<identifier>.lock" in $XDG_RUNTIME_DIR when that is an absolute folder
// of the current user closed to others; else in "<tmp_root>/<identifier>-<uid>", created with
// mode 0700. Throws swk::CommandError when that fallback folder exists but is not a private
// folder of the current user, or the socket path is too long.
InstanceChannelPaths instance_channel_paths(
    std::string_view identifier, const std::function<const char*(const char*)>& getenv_fn = nullptr,
    const std::filesystem::path& tmp_root = "/tmp");

// The first instance's listener. Messages go to the handler on the listener's own thread, one at
// a time; the handler marshals them to the main loop. Destroying it stops listening and removes
// the socket file.
class InstanceChannel {
 public:
  using Handler = std::function<void(HandOver)>;
  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

 private:
  friend std::unique_ptr<InstanceChannel> claim_or_hand_over(const InstanceChannelPaths&,
                                                             const HandOver&, Handler,
                                                             std::chrono::milliseconds);
  InstanceChannel() = default;
  void serve();
  void serve_one(int connection);

  std::filesystem::path socket_path_;
  int listen_fd_ = -1;
  int lock_fd_ = -1;
  int wake_read_ = -1, wake_write_ = -1;
  ino_t socket_inode_ = 0;
  Handler handler_;
  std::thread thread_;
};

// Becomes the first instance (answers its listener, already serving `handler`) or hands `mine`
// over to the running one (answers null: this process should end with code 0). Throws
// swk::CommandError when neither works within `patience`: the running instance does not
// acknowledge, or the socket cannot be set up.
std::unique_ptr<InstanceChannel> claim_or_hand_over(
    const InstanceChannelPaths& paths, const HandOver& mine, InstanceChannel::Handler handler,
    std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace swk::desktop
