/*
 * Runs the fetch command against a small HTTP server on the loopback address, so the requests and
 * answers are real but stay on this machine. The server answers from its own thread by the
 * request's first line and keeps the last request for the test to inspect. A guard passed to
 * http_commands records the addresses it is asked about and refuses those containing "forbidden".
 * The test covers ordinary answers, redirects, refused addresses, and the size and time limits.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../fixtures/ops_fixture.hpp"
#include "lib/ops/http.hpp"

using json = nlohmann::json;
using namespace swk::testing;

namespace {

// A loopback HTTP server on a port the system picks; each connection gets the answer that
// `respond` builds from the request's first line.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<std::string(const std::string&)> respond)
      : respond_(std::move(respond)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    // The port was left at 0 for the bind, so the system chose one; getsockname reads back which.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the listener is ready and every member the thread uses has been
    // constructed.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The flag is set first, then the shutdown makes a waiting accept fail, so `serve` returns and
    // the join can finish. Without the join, destroying a running std::thread would end the
    // program.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string last_request() {
    // The server thread writes last_, so the copy is made under the lock.
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  // Serves one connection at a time, on the single server thread.
  void serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads up to the blank line that ends the headers, which may take several receives. A body
      // sent separately is not waited for, so last_request is sure to hold only the headers.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(mutex_);
        // Stored before the answer goes out, so once a fetch has its answer, last_request already
        // shows that request.
        last_ = request;
      }
      const std::string answer = respond_(request.substr(0, request.find("\r\n")));
      // An empty answer means silence: the connection is held open for 400 ms, well past the 150
      // ms time limit of the slow fetch below.
      if (!answer.empty()) ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      else std::this_thread::sleep_for(std::chrono::milliseconds(400));  // never answers in time
      ::close(client);
    }
  }

  std::function<std::string(const std::string&)> respond_;
  int listener_;
  int port_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string last_;
};

// Each line in `extra` must bring its own line end, because the blank line that closes the headers
// follows it directly.
std::string answer(int status, const std::string& reason, const std::string& body,
                   const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

TEST(Http, FetchWithinTheGuard) {
  LoopbackServer server([](const std::string& line) {
    if (line.starts_with("GET /ip")) return answer(200, "OK", "{\"ip\":\"203.0.113.9\"}", "X-Version: 2024-05-01\r\n");
    if (line.starts_with("GET /moved")) return answer(302, "Found", "", "Location: /ip\r\n");
    if (line.starts_with("GET /away")) return answer(302, "Found", "", "Location: /forbidden\r\n");
    if (line.starts_with("GET /ftp")) return answer(302, "Found", "", "Location: ftp://127.0.0.1/x\r\n");
    if (line.starts_with("GET /big")) return answer(200, "OK", std::string(5000, 'b'));
    // The literal is split because "\xffb" would be read as one longer hex escape.
    if (line.starts_with("GET /binary")) return answer(200, "OK", "a\xff" "b");
    if (line.starts_with("POST /echo")) return answer(201, "Created", "posted");
    if (line.starts_with("GET /slow")) return std::string();
    return answer(404, "Not Found", "missing");
  });
  swk::ops::HttpLimits limits;
  // Lies below the 5000 bytes that /big sends, so that answer goes over the limit.
  limits.max_body = 4096;
  std::vector<std::string> asked;
  const auto commands = swk::ops::http_commands(
      [&](std::string_view command, const std::string& url) {
        // Noted before the verdict, so refused addresses are counted as well.
        asked.push_back(url);
        return command == "fetch" && url.find("forbidden") == std::string::npos;
      },
      limits);

  const json ok = run(commands, "fetch", {{"method", "GET"}, {"url", server.url("/ip?format=json")},
                                          {"headers", {{"Accept", "application/json"}}}});
  EXPECT_EQ(ok["status"], 200);
  EXPECT_EQ(ok["statusText"], "OK");
  EXPECT_EQ(json::parse(ok["body"].get<std::string>())["ip"], "203.0.113.9");
  // Headers come back as a list of name and value pairs.
  EXPECT_NE(std::find(ok["headers"].begin(), ok["headers"].end(), json{"X-Version", "2024-05-01"}), ok["headers"].end());
  EXPECT_NE(server.last_request().find("Accept: application/json"), std::string::npos);

  // Without a method the fetch is a GET, the only kind the server answers on most of its paths.
  EXPECT_EQ(run(commands, "fetch", {{"url", server.url("/nothing")}})["status"], 404)
      << "an error status is an answer, not a failure";
  const json moved = run(commands, "fetch", {{"url", server.url("/moved")}});
  EXPECT_EQ(moved["status"], 200);
  // The answer names the address it finally came from, not the one asked for.
  EXPECT_EQ(moved["url"], server.url("/ip"));
  const json posted = run(commands, "fetch", {{"method", "POST"}, {"url", server.url("/echo")}, {"body", "hello"}});
  EXPECT_EQ(posted["status"], 201);
  EXPECT_NE(server.last_request().find("Content-Length: 5"), std::string::npos);
  // The byte 0xff is not valid UTF-8 and comes back as the replacement character U+FFFD, the bytes
  // EF BF BD, so the body stays valid JSON text.
  EXPECT_EQ(run(commands, "fetch", {{"url", server.url("/binary")}})["body"], "a\xEF\xBF\xBD" "b");

  asked.clear();
  EXPECT_EQ(error_of(commands, "fetch", {{"url", server.url("/forbidden")}}),
            "url not allowed on the configured scope: " + server.url("/forbidden"));
  EXPECT_EQ(error_of(commands, "fetch", {{"url", server.url("/away")}}),
            "url not allowed on the configured scope: " + server.url("/forbidden"))
      << "a redirect leads nowhere the guard refuses";
  EXPECT_EQ(error_of(commands, "fetch", {{"url", server.url("/ftp")}}), "url not allowed: ftp://127.0.0.1/x");
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "not a url", "gopher://x/"})
    EXPECT_EQ(error_of(commands, "fetch", {{"url", url}}), std::string("url not allowed: ") + url);
  // The four are /forbidden, then /away and its target /forbidden, then /ftp. The ftp target and
  // the four addresses in the loop were turned down by their scheme or form before the guard was
  // asked.
  EXPECT_EQ(asked.size(), 4u) << "refused schemes never reach the guard";

  EXPECT_NE(error_of(commands, "fetch", {{"url", server.url("/big")}}).find("body exceeds 4096 bytes"), std::string::npos);
  EXPECT_NE(error_of(commands, "fetch", {{"url", server.url("/slow")}, {"timeoutMs", 150}}), "");
  // A line break in a header value would start a header of its own in the request, and a blank in
  // the method would shift the request line; both are errors.
  EXPECT_NE(error_of(commands, "fetch", {{"url", server.url("/ip")}, {"headers", {{"X-Bad", "a\r\nInjected: 1"}}}}), "");
  EXPECT_NE(error_of(commands, "fetch", {{"url", server.url("/ip")}, {"method", "GET /x"}}), "");
}

}  // namespace
