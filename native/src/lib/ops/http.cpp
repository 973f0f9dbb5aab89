#include "lib/ops/http.hpp"

#include <curl/curl.h>

#include <memory>

#include "lib/command_error.hpp"
#include "lib/ops/utf8.hpp"

namespace swk::ops {

namespace {

struct Exchange {
  std::size_t max_body;
  bool too_long = false;
  std::string body;
  std::string status_text;
  std::vector<std::pair<std::string, std::string>> headers;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  if (exchange->body.size() + bytes > exchange->max_body) {
    exchange->too_long = true;
    return 0;  // makes curl stop with a write error
  }
  exchange->body.append(data, bytes);
  return bytes;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {  // a new answer (after a 100 Continue, for one)
    exchange->headers.clear();
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    exchange->status_text = second == std::string::npos ? "" : trimmed(line.substr(second + 1));
  } else if (const auto colon = line.find(':'); colon != std::string::npos) {
    exchange->headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

// The lower-case scheme of an absolute URL, or "" when it does not parse.
std::string scheme_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  char* scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "";
  std::string result = scheme;
  curl_free(scheme);
  return result;
}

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

std::vector<std::pair<std::string, std::string>> request_headers(const json& args) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (!args.contains("headers") || args["headers"].is_null()) return headers;
  const auto& list = args["headers"];
  const auto add = [&](const json& name, const json& value) {
    if (!name.is_string() || !value.is_string()) throw CommandError("headers must be pairs of texts");
    const auto n = name.get<std::string>(), v = value.get<std::string>();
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
  if (method.empty() || method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
    throw CommandError("invalid method " + method);
  std::optional<std::string> body;
  if (args.contains("body") && !args["body"].is_null()) body = text_field(args, "body", "");
  const auto headers = request_headers(args);
  long timeout = limits.default_timeout_ms;
  if (args.contains("timeoutMs") && !args["timeoutMs"].is_null()) {
    if (!args["timeoutMs"].is_number() || args["timeoutMs"].get<double>() <= 0)
      throw CommandError("argument `timeoutMs` must be a positive number");
    timeout = static_cast<long>(std::min<double>(args["timeoutMs"].get<double>(), limits.max_timeout_ms));
  }

  for (int hop = 0;; ++hop) {
    check_url(guard, url);
    // On the first request, not at start: it initialises the TLS library, which the first page
    // never needs. The static makes concurrent first requests wait for the one initialisation.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw CommandError("cannot start an HTTP request");
    Exchange exchange;
    exchange.max_body = limits.max_body;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_slist* header_list = nullptr;
    for (const auto& [name, value] : headers)
      header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(header_list, &curl_slist_free_all);

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, each one checked
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    else if (method != "GET") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    }

    const CURLcode result = curl_easy_perform(h);
    if (exchange.too_long)
      throw CommandError("error reading the answer of " + url + ": body exceeds " +
                         std::to_string(limits.max_body) + " bytes");
    if (result != CURLE_OK)
      throw CommandError("error sending request for url (" + url + "): " +
                         (error_text[0] ? error_text : curl_easy_strerror(result)));

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    const bool redirect = location && (status == 301 || status == 302 || status == 303 ||
                                       status == 307 || status == 308);
    if (redirect) {
      if (hop >= limits.max_redirects) throw CommandError("too many redirects for url (" + url + ")");
      url = location;
      if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
        method = "GET";
        body.reset();
      }
      continue;
    }

    json answer_headers = json::array();
    for (const auto& [name, value] : exchange.headers)
      answer_headers.push_back({valid_utf8(name), valid_utf8(value)});
    return {{"status", status},
            {"statusText", valid_utf8(exchange.status_text)},
            {"headers", std::move(answer_headers)},
            {"body", valid_utf8(exchange.body)},
            {"url", url}};
  }
}

}  // namespace

std::vector<OpCommand> http_commands(UrlGuard guard, HttpLimits limits) {
  return {{"fetch", true, [guard = std::move(guard), limits](const json& args) -> json {
             return fetch(guard, limits, args);
           }}};
}

}  // namespace swk::ops
