// The single-instance channel over a real Unix-domain socket: where it lives, the message limits,
// the hand-over itself, stale socket files, and refusing peers it must not hear.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/command_error.hpp"
#include "lib/desktop/instance_channel.hpp"

namespace swk::desktop {
namespace {
namespace fs = std::filesystem;

class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("swk-ch-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    ::chmod(root.c_str(), 0700);
    paths = {root / "app.sock", root / "app.lock"};
  }
  void TearDown() override { fs::remove_all(root); }

  // Collects handed-over messages from the listener thread.
  InstanceChannel::Handler collector() {
    return [this](HandOver m) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(m));
      cv.notify_all();
    };
  }
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() >= count; });
  }
  // Sends raw bytes as a peer would; answers whether an acknowledgement came back.
  bool send_raw(const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, paths.socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return ::close(fd), false;
    [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char ack = 0;
    const bool acked = ::recv(fd, &ack, 1, 0) == 1;
    ::close(fd);
    return acked;
  }

  fs::path root;
  InstanceChannelPaths paths;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<HandOver> received;
};

std::string frame(const std::string& body) {
  const auto n = static_cast<uint32_t>(body.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} + body;
}

TEST(HandOverCodec, LimitsAndShape) {
  const HandOver ok{{"/usr/bin/scrollwick", "bible://x"}, "/home/u"};
  const std::string encoded = encode_hand_over(ok);
  EXPECT_EQ(decode_hand_over(encoded.substr(4)), ok);
  EXPECT_THROW(encode_hand_over({std::vector<std::string>(kMaxHandOverArgs + 1, "a"), "/"}), CommandError);
  EXPECT_THROW(encode_hand_over({{"/p", std::string(kMaxHandOverBytes, 'a')}, "/"}), CommandError);

  const std::string cases[] = {
      "not json", "[]", R"({"args":[],"cwd":"/"})", R"({"args":["/p"]})", R"({"args":["/p"],"cwd":3})",
      R"({"args":"/p","cwd":"/"})", R"({"args":["/p",7],"cwd":"/"})",
      R"({"args":["/p"],"cwd":")" + std::string(kMaxHandOverBytes, 'a') + "\"}",
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_hand_over(c)) << c.substr(0, 40);
}

TEST_F(Channel, PathsPreferAPrivateRuntimeFolder) {
  const auto env = [](const char* value) {
    return [value](const char* name) -> const char* {
      return std::string_view(name) == "XDG_RUNTIME_DIR" ? value : nullptr;
    };
  };
  fs::create_directories(root / "run");
  ::chmod((root / "run").c_str(), 0700);
  const std::string run = (root / "run").string();
  EXPECT_EQ(instance_channel_paths("scroll.wick.app", env(run.c_str()), root / "tmp").socket,
            root / "run/scroll.wick.app.sock");

  // Unset, relative or open to others: a private folder of ours under the temporary root.
  fs::create_directories(root / "tmp");
  const fs::path fallback = root / "tmp" / ("scroll.wick.app-" + std::to_string(::getuid()));
  ::chmod((root / "run").c_str(), 0755);
  for (const char* value : {static_cast<const char*>(nullptr), "relative", run.c_str()}) {
    const auto p = instance_channel_paths("scroll.wick.app", env(value), root / "tmp");
    EXPECT_EQ(p.socket, fallback / "scroll.wick.app.sock");
    EXPECT_EQ(p.lock, fallback / "scroll.wick.app.lock");
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::mask, fs::perms::owner_all);
  }
  // A fallback folder someone opened up is refused rather than used.
  ::chmod(fallback.c_str(), 0777);
  EXPECT_THROW(instance_channel_paths("scroll.wick.app", env(nullptr), root / "tmp"), CommandError);
  // Socket paths have a length limit.
  EXPECT_THROW(instance_channel_paths(std::string(120, 'a'), env(run.c_str()), root / "tmp"), CommandError);
}

TEST_F(Channel, SecondStartHandsOverAndFirstKeepsServing) {
  auto first = claim_or_hand_over(paths, {{"/p"}, "/"}, collector());
  ASSERT_TRUE(first);
  EXPECT_EQ(fs::status(paths.socket).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);

  const HandOver second{{"/p", "bible://link/a b"}, "/home/u"};
  EXPECT_EQ(claim_or_hand_over(paths, second, collector()), nullptr);
  EXPECT_EQ(claim_or_hand_over(paths, {{"/p"}, "/x"}, collector()), nullptr);
  ASSERT_TRUE(wait_for(2));
  EXPECT_EQ(received[0], second);

  // Oversize, malformed and wrongly shaped messages are dropped without an acknowledgement.
  EXPECT_FALSE(send_raw(frame(std::string(kMaxHandOverBytes + 1, ' ')).substr(0, 4)));
  EXPECT_FALSE(send_raw(std::string("\x7f\xff\xff\xff", 4)));
  EXPECT_FALSE(send_raw(frame("{oops")));
  EXPECT_FALSE(send_raw(frame(R"({"args":[1],"cwd":"/"})")));
  EXPECT_TRUE(send_raw(frame(R"({"args":["/p"],"cwd":"/"})")));
  ASSERT_TRUE(wait_for(3));
  EXPECT_EQ(received.size(), 3u);

  first.reset();
  EXPECT_FALSE(fs::exists(paths.socket));
  // With the first instance gone the next start becomes the first.
  EXPECT_TRUE(claim_or_hand_over(paths, {{"/p"}, "/"}, collector()));
}

TEST_F(Channel, ArgumentsTooLargeToHandOverStillStartTheFirstInstance) {
  const HandOver huge{{"/p", std::string(kMaxHandOverBytes, 'a')}, "/"};
  auto first = claim_or_hand_over(paths, huge, collector());
  ASSERT_TRUE(first);
  // With a first instance running, such a start fails plainly instead of starting a second one.
  EXPECT_THROW(claim_or_hand_over(paths, huge, collector()), CommandError);
  EXPECT_EQ(claim_or_hand_over(paths, {{"/p"}, "/"}, collector()), nullptr);
  ASSERT_TRUE(wait_for(1));
  EXPECT_EQ(received[0].args, std::vector<std::string>{"/p"});
}

TEST_F(Channel, StaleSocketFileIsReplaced) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, paths.socket.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens: a crashed instance
  ASSERT_TRUE(fs::exists(paths.socket));
  auto first = claim_or_hand_over(paths, {{"/p"}, "/"}, collector());
  ASSERT_TRUE(first);
  EXPECT_EQ(claim_or_hand_over(paths, {{"/p", "x"}, "/"}, collector()), nullptr);
  EXPECT_TRUE(wait_for(1));
}

TEST_F(Channel, SilentListenerIsAFailureNotAHandOver) {
  // Something listens but never takes the message.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, paths.socket.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  EXPECT_THROW(claim_or_hand_over(paths, {{"/p"}, "/"}, collector()), CommandError);
  ::close(fd);
}

TEST_F(Channel, PeersOfOtherUsersAreNotHeard) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto first = claim_or_hand_over(paths, {{"/p"}, "/"}, collector());
  ASSERT_TRUE(first);
  // Open the way so only the peer check stands between the other user and the listener.
  ::chmod(root.c_str(), 0755);
  ::chmod(paths.socket.c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    _exit(send_raw(frame(R"({"args":["/p"],"cwd":"/"})")) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's message was acknowledged";
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace swk::desktop
