#include "lib/ops/opener.hpp"

#include <algorithm>
#include <cctype>

#include "lib/command_error.hpp"

namespace swk::ops {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

}  // namespace

bool is_openable_url(std::string_view url) {
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (!clean) return false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (starts_with_nocase(url, scheme)) return url.size() > scheme.size();
  }
  return starts_with_nocase(url, "mailto:") && url.size() > 7;
}

std::vector<OpCommand> opener_commands(UrlGuard guard, std::function<void(const std::string&)> launch) {
  return {
      {"open_url", false, [guard = std::move(guard), launch = std::move(launch)](const json& args) -> json {
         if (!args.contains("url") || !args["url"].is_string()) throw CommandError("argument `url` must be a text");
         const std::string url = args["url"].get<std::string>();
         if (!is_openable_url(url)) throw CommandError("url not allowed: " + url);
         if (!guard || !guard("open_url", url)) throw CommandError("url not allowed on the configured scope: " + url);
         launch(url);
         return nullptr;
       }},
  };
}

}  // namespace swk::ops
