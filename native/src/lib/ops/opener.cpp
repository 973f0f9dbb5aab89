/*
 * Checks addresses and paths that come in as JSON and passes the accepted ones to the Launch and
 * Reveal callbacks. An address must first have an accepted form, then pass the guard, and only
 * then is it launched. Paths to reveal must be absolute and exist; the guard is not asked about
 * them. Both commands answer null on success.
 */
#include "lib/ops/opener.hpp"

#include <algorithm>
#include <cctype>

#include "lib/command_error.hpp"

namespace swk::ops {

namespace {

// Only `text` is lowered, so `prefix` must be lower case already. The length test comes first
// because std::equal reads prefix.size() characters of `text`.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

}  // namespace

bool is_openable_url(std::string_view url) {
  // Bytes above 0x7f pass, so UTF-8 text in an address is accepted.
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (!clean) return false;
  for (std::string_view scheme :
       {"http://", "https://", "mailto:", "tel:", "macappstore://", "itms-apps://", "market://"}) {
    // A scheme with nothing after it is refused: "tel:" has 4 characters, not more than 4, while
    // "tel:1" passes.
    if (starts_with_nocase(url, scheme)) return url.size() > scheme.size();
  }
  return false;
}

void open_url(const UrlGuard& guard, const Launch& launch, const std::string& url) {
  if (!is_openable_url(url)) throw CommandError("url not allowed: " + url);
  // An unset guard refuses every address.
  if (!guard || !guard("open_url", url)) throw CommandError("url not allowed on the configured scope: " + url);
  launch(url);
}

std::vector<OpCommand> opener_commands(UrlGuard guard, Launch launch, Reveal reveal) {
  return {
      {"open_url", false,
       [guard = std::move(guard), launch = std::move(launch)](const json& args) -> json {
         if (!args.contains("url") || !args["url"].is_string()) throw CommandError("argument `url` must be a text");
         const std::string url = args["url"].get<std::string>();
         // Naming the program to run is not the page's choice: the user's default opens it.
         if (args.contains("with") && !args["with"].is_null())
           throw CommandError("failed to open " + url + ": opening with a named program is not supported");
         open_url(guard, launch, url);
         return nullptr;
       }},
      {"reveal_item_in_dir", false,
       [reveal = std::move(reveal)](const json& args) -> json {
         // `paths` wins when both arguments are given; a `paths` that is not an array falls back
         // to `path`.
         std::vector<std::string> paths;
         if (args.contains("paths") && args["paths"].is_array())
           paths = args["paths"].get<std::vector<std::string>>();
         else if (args.contains("path") && args["path"].is_string())
           paths.push_back(args["path"].get<std::string>());
         if (paths.empty()) throw CommandError("argument `paths` must be a list of paths");
         // Paths are checked and shown one at a time, so those ahead of a refused one have already
         // been shown.
         for (const std::string& p : paths) {
           const std::filesystem::path path(p);
           std::error_code ec;
           if (!path.is_absolute()) throw CommandError("failed to reveal " + p + ": the path is not absolute");
           if (!std::filesystem::exists(path, ec)) throw CommandError("failed to reveal " + p + ": no such file or folder");
           reveal(path);
         }
         return nullptr;
       }},
  };
}

}  // namespace swk::ops
