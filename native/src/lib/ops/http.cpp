/*
 * Performs HTTP requests for the interface, blocking the calling thread until the whole answer is
 * in. The arguments are checked first; then a loop sends one request per hop, with the library's
 * own redirects turned off so that each new address passes the same URL check. One deadline, kept
 * by a helper thread that cancels the running call, covers all hops and the reading of bodies. An
 * HTTP error status is returned like any other answer, while refused arguments, transport failures
 * and exceeded limits throw CommandError.
 */
#include "lib/ops/http.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/command_error.hpp"
#include "lib/ops/utf8.hpp"

namespace swk::ops {

namespace {

// Requests go through the HTTP library the web engine already loads into the host. A separate
// transfer library would bring its own TLS, SSH, LDAP and RTMP libraries with it, loaded and
// relocated for the connectivity probe every start makes, and resident from then on.

template <typename T>
struct GUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
// unique_ptr skips its deleter for null, so a GRef made from a failed call is just empty and can
// be tested.
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorRef = std::unique_ptr<GError, ErrorFree>;

// The lower-case scheme of an absolute URL, or "" when it does not parse.
std::string scheme_of(const std::string& url) {
  // The parsed URI is freed before returning, so the scheme is copied out first. An address
  // starting with "HTTPS:" gives "https".
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return "";
  std::string scheme = g_uri_get_scheme(uri);
  g_uri_unref(uri);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// `location` of a redirect, resolved against the address that answered it ("" when it does not).
std::string resolved(const std::string& base, const char* location) {
  // With a base path of /a/b, a location of "c" becomes /a/c; an absolute location replaces the
  // base.
  char* joined = g_uri_resolve_relative(base.c_str(), location, G_URI_FLAGS_ENCODED, nullptr);
  if (!joined) return "";
  std::string result = joined;
  g_free(joined);
  return result;
}

// A main context of the calling thread's own, current while it lives: the session and its
// sources stay on the worker thread instead of landing on the window's main loop.
class ThreadContext {
 public:
  // The thread default is a stack, so the object must be destroyed on the thread that made it, in
  // reverse order of any other push.
  ThreadContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~ThreadContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

 private:
  GMainContext* context_;
};

// Cancels `cancellable` once `timeout` has passed, unless disarmed first.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds timeout)
      : thread_([this, cancellable, timeout] {
          std::unique_lock lock(mutex_);
          // The predicate guards against early wake-ups and against a destructor that set `done_`
          // before the wait began.
          if (!done_cv_.wait_for(lock, timeout, [this] { return done_; })) {
            // Set before the cancel and under the same mutex, so whoever sees the cancelled call
            // fail also finds expired() true.
            expired_ = true;
            g_cancellable_cancel(cancellable);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    // The join means that the thread no longer uses the cancellable or the members below once the
    // destructor is through.
    thread_.join();
  }
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool expired_ = false;
  // Declared last, so the mutex, the condition and the flags exist before the thread starts using
  // them.
  std::thread thread_;
};

// Runs before each hop. Schemes other than http and https are refused without asking the guard,
// and an empty guard refuses everything.
void check_url(const UrlGuard& guard, const std::string& url) {
  const std::string scheme = scheme_of(url);
  if (scheme != "http" && scheme != "https") throw CommandError("url not allowed: " + url);
  if (!guard || !guard("fetch", url)) throw CommandError("url not allowed on the configured scope: " + url);
}

std::string text_field(const json& args, const char* key, const std::string& fallback) {
  if (!args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_string()) throw CommandError(std::string("argument `") + key + "` must be a text");
  return args[key].get<std::string>();
}

// Takes an object or a list of pairs: {"Accept": "text/html"} and [["Accept", "text/html"]] give
// the same result. Only the list can repeat a name. One bad entry fails the whole request.
std::vector<std::pair<std::string, std::string>> request_headers(const json& args) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (!args.contains("headers") || args["headers"].is_null()) return headers;
  const auto& list = args["headers"];
  const auto add = [&](const json& name, const json& value) {
    if (!name.is_string() || !value.is_string()) throw CommandError("headers must be pairs of texts");
    const auto n = name.get<std::string>(), v = value.get<std::string>();
    // A line break would start another header line, and a colon would end the name early.
    if (n.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos)
      throw CommandError("invalid header " + n);
    headers.emplace_back(n, v);
  };
  if (list.is_object()) {
    for (const auto& [name, value] : list.items()) add(name, value);
  } else if (list.is_array()) {
    for (const auto& pair : list) {
      if (!pair.is_array() || pair.size() != 2) throw CommandError("headers must be pairs of texts");
      add(pair[0], pair[1]);
    }
  } else {
    throw CommandError("headers must be pairs of texts");
  }
  return headers;
}

json fetch(const UrlGuard& guard, const HttpLimits& limits, const json& args) {
  if (!args.is_object()) throw CommandError("missing or invalid argument `url`");
  std::string url = text_field(args, "url", "");
  std::string method = text_field(args, "method", "GET");
  for (char& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only letters pass, after upper-casing: "patch" is sent as PATCH, while an empty text or a name
  // with a hyphen is refused.
  if (method.empty() || method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
    throw CommandError("invalid method " + method);
  std::optional<std::string> body;
  // Null or missing means no body at all, while "" is a body of zero bytes; the optional keeps the
  // two apart.
  if (args.contains("body") && !args["body"].is_null()) body = text_field(args, "body", "");
  const auto headers = request_headers(args);
  long timeout = limits.default_timeout_ms;
  if (args.contains("timeoutMs") && !args["timeoutMs"].is_null()) {
    if (!args["timeoutMs"].is_number() || args["timeoutMs"].get<double>() <= 0)
      throw CommandError("argument `timeoutMs` must be a positive number");
    // Capped while still a double, so a huge number is not cast to long. With a maximum of 30000,
    // a request for 45000 waits 30000 ms.
    timeout = static_cast<long>(std::min<double>(args["timeoutMs"].get<double>(), limits.max_timeout_ms));
  }

  // A session belongs to the thread that made it: each request on its worker thread has its own.
  ThreadContext thread_context;
  // Declared after thread_context, so the session is released first, while its context is still
  // the thread's default.
  GRef<SoupSession> session(soup_session_new());
  // The decoder unpacks compressed answers, so the body limit below counts unpacked bytes. The
  // test avoids adding it twice.
  if (!soup_session_has_feature(session.get(), SOUP_TYPE_CONTENT_DECODER))
    soup_session_add_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);
  GRef<GCancellable> cancellable(g_cancellable_new());
  // Starts the clock. It must come after `cancellable`, because destruction runs backwards and the
  // deadline's thread has to end before the object it cancels goes.
  Deadline deadline(cancellable.get(), std::chrono::milliseconds(timeout));
  // A timeout shows up as a cancelled operation, so the deadline is asked first and its message
  // replaces the library's.
  const auto failed = [&](const std::string& what, const GError* error) {
    if (deadline.expired())
      return CommandError("error sending request for url (" + url + "): timed out after " +
                          std::to_string(timeout) + " ms");
    return CommandError(what + (error ? error->message : "unknown error"));
  };

  for (int hop = 0;; ++hop) {
    check_url(guard, url);
    // A message serves one hop; method, headers and body are put on a new one after a redirect.
    GRef<SoupMessage> message(soup_message_new(method.c_str(), url.c_str()));
    if (!message) throw CommandError("url not allowed: " + url);
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);  // each hop is checked here
    SoupMessageHeaders* sent = soup_message_get_request_headers(message.get());
    for (const auto& [name, value] : headers) soup_message_headers_append(sent, name.c_str(), value.c_str());
    if (body) {
      // g_bytes_new copies the text, so `body` stays available for a later hop. The message holds
      // its own reference, and ours can go at once.
      GBytes* bytes = g_bytes_new(body->data(), body->size());
      soup_message_set_request_body_from_bytes(message.get(), nullptr, bytes);
      g_bytes_unref(bytes);
    }

    GError* raw_error = nullptr;
    // Returns when the answer's headers have arrived; the body is then pulled from the stream in
    // the loop below.
    GRef<GInputStream> stream(soup_session_send(session.get(), message.get(), cancellable.get(), &raw_error));
    ErrorRef error(raw_error);
    if (!stream) throw failed("error sending request for url (" + url + "): ", error.get());
    std::string received;
    char buffer[16384];
    for (;;) {
      // GLib expects the error pointer to be null on entry, and `error` owns what the previous
      // call reported.
      raw_error = nullptr;
      const gssize got = g_input_stream_read(stream.get(), buffer, sizeof buffer, cancellable.get(), &raw_error);
      error.reset(raw_error);
      if (got < 0) throw failed("error reading the answer of " + url + ": ", error.get());
      if (got == 0) break;
      // Tested before appending, so `received` never grows past the limit; a body of exactly
      // max_body bytes is accepted. The body of a redirect is read and limited too.
      if (received.size() + static_cast<std::size_t>(got) > limits.max_body)
        throw CommandError("error reading the answer of " + url + ": body exceeds " +
                           std::to_string(limits.max_body) + " bytes");
      received.append(buffer, static_cast<std::size_t>(got));
    }
    g_input_stream_close(stream.get(), nullptr, nullptr);

    const auto status = static_cast<long>(soup_message_get_status(message.get()));
    SoupMessageHeaders* answered = soup_message_get_response_headers(message.get());
    const char* location = soup_message_headers_get_one(answered, "Location");
    const bool redirect = location && (status == 301 || status == 302 || status == 303 ||
                                       status == 307 || status == 308);
    if (redirect) {
      // With max_redirects at 2, hops 0 and 1 may redirect and a redirect answered at hop 2
      // throws, so at most three requests are sent.
      if (hop >= limits.max_redirects) throw CommandError("too many redirects for url (" + url + ")");
      const std::string next = resolved(url, location);
      // A location that cannot be resolved is kept as it came, and check_url judges it at the
      // start of the next hop.
      url = next.empty() ? location : next;
      // A 303, or a 301 or 302 in answer to a POST, goes on as a GET without a body. A PUT
      // answered with 302, and any 307 or 308, keeps its method and body.
      if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
        method = "GET";
        body.reset();
      }
      continue;
    }

    json answer_headers = json::array();
    soup_message_headers_foreach(
        answered,
        [](const char* name, const char* value, gpointer list) {
          // A lambda without captures is needed for the C callback, so the array travels through
          // the user pointer. Each header becomes a pair of its own, which keeps repeated names
          // such as Set-Cookie apart.
          static_cast<json*>(list)->push_back({valid_utf8(name), valid_utf8(value)});
        },
        &answer_headers);
    const char* reason = soup_message_get_reason_phrase(message.get());
    // `url` is the address of the last hop, which differs from the requested one after a redirect.
    return {{"status", status},
            {"statusText", valid_utf8(reason ? reason : "")},
            {"headers", std::move(answer_headers)},
            {"body", valid_utf8(received)},
            {"url", url}};
  }
}

}  // namespace

std::vector<OpCommand> http_commands(UrlGuard guard, HttpLimits limits) {
  // The guard and the limits live in the command itself; each call makes its own session, deadline
  // and buffers.
  return {{"fetch", true, [guard = std::move(guard), limits](const json& args) -> json {
             return fetch(guard, limits, args);
           }}};
}

}  // namespace swk::ops
