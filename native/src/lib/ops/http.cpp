#include "lib/ops/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

#include "lib/command_error.hpp"
#include "lib/ops/utf8.hpp"

namespace swk::ops {

namespace {

// The transfer library is opened on the first request. Linked into the executable, it and the
// TLS, LDAP, SSH and RTMP libraries under it would be loaded and relocated at every start (and
// stay resident) for a command the first page never calls.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_free) free;
};

const CurlLibrary& curl_library() {
  // A failed load throws and is tried again by the next request.
  static const CurlLibrary library = [] {
    // The GnuTLS build first: its TLS library is mapped anyway (the RTMP support links it), while
    // the OpenSSL build adds libssl and the start-up tables it initialises.
    void* handle = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw CommandError(std::string("cannot load the HTTP library: ") + dlerror());
    const auto bind = [handle](auto& slot, const char* name) {
      void* symbol = dlsym(handle, name);
      if (!symbol) throw CommandError(std::string("the HTTP library lacks ") + name);
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    CurlLibrary l{};
    bind(l.global_init, "curl_global_init");
    bind(l.easy_init, "curl_easy_init");
    bind(l.easy_cleanup, "curl_easy_cleanup");
    bind(l.easy_setopt, "curl_easy_setopt");
    bind(l.easy_perform, "curl_easy_perform");
    bind(l.easy_getinfo, "curl_easy_getinfo");
    bind(l.easy_strerror, "curl_easy_strerror");
    bind(l.slist_append, "curl_slist_append");
    bind(l.slist_free_all, "curl_slist_free_all");
    bind(l.url, "curl_url");
    bind(l.url_cleanup, "curl_url_cleanup");
    bind(l.url_set, "curl_url_set");
    bind(l.url_get, "curl_url_get");
    bind(l.free, "curl_free");
    if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw CommandError("cannot start the HTTP library");
    return l;
  }();
  return library;
}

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
  const CurlLibrary& lib = curl_library();
  std::unique_ptr<CURLU, decltype(lib.url_cleanup)> handle(lib.url(), lib.url_cleanup);
  if (lib.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  char* scheme = nullptr;
  if (lib.url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "";
  std::string result = scheme;
  lib.free(scheme);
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
    const CurlLibrary& lib = curl_library();
    std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl) throw CommandError("cannot start an HTTP request");
    Exchange exchange;
    exchange.max_body = limits.max_body;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_slist* header_list = nullptr;
    for (const auto& [name, value] : headers)
      header_list = lib.slist_append(header_list, (name + ": " + value).c_str());
    std::unique_ptr<curl_slist, decltype(lib.slist_free_all)> header_guard(header_list, lib.slist_free_all);

    CURL* h = curl.get();
    lib.easy_setopt(h, CURLOPT_URL, url.c_str());
    lib.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, each one checked
    lib.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout);
    lib.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    lib.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    lib.easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    lib.easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    lib.easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    lib.easy_setopt(h, CURLOPT_HTTPHEADER, header_list);
    lib.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (method == "HEAD") lib.easy_setopt(h, CURLOPT_NOBODY, 1L);
    else if (method != "GET") lib.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
      lib.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      lib.easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    }

    const CURLcode result = lib.easy_perform(h);
    if (exchange.too_long)
      throw CommandError("error reading the answer of " + url + ": body exceeds " +
                         std::to_string(limits.max_body) + " bytes");
    if (result != CURLE_OK)
      throw CommandError("error sending request for url (" + url + "): " +
                         (error_text[0] ? error_text : lib.easy_strerror(result)));

    long status = 0;
    lib.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    lib.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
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
