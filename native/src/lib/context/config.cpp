/*
 * Builds the configuration record from build-time values and constants. The version and the
 * development address are checked on the way, and a failure throws before any record is returned.
 */
#include "lib/context/config.hpp"

#include <charconv>
#include <stdexcept>

#include "lib/context/build_settings.hpp"
#include "lib/version.hpp"

namespace swk::context {
namespace {

// Refuses leading zeros ("01", though "0" passes), signs, trailing characters and values too large
// for unsigned.
bool parse_number(std::string_view text, unsigned& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool is_http_address(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.substr(0, scheme.size()) == scheme) {
      std::string_view rest = url.substr(scheme.size());
      return !rest.empty() && rest.front() != '/';
    }
  }
  return false;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  // The tail is cut first because it may hold dots of its own: "1.2.3-rc.1" is read as "1.2.3".
  text = text.substr(0, text.find_first_of("-+"));
  SemVer v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    if (!parse_number(text.substr(0, dot), *parts[i])) return std::nullopt;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return v;
}

AppConfig build_config() {
  const DeploymentSettings& deployment = deployment_settings();
  AppConfig c;
  c.product_name = kProductName;
  c.identifier = kIdentifier;
  c.version_text = kVersion;
  auto version = parse_semver(c.version_text);
  if (!version) throw std::runtime_error("invalid version " + c.version_text);
  c.version = *version;
  c.package_description = std::string(kProductName) + "'s native applications for mobile and desktop";
  c.dev_url = deployment.dev_url;
  if (!is_http_address(c.dev_url)) throw std::runtime_error("invalid development address " + c.dev_url);
  c.frontend_dir = deployment.frontend_dir;

  c.main_window.label = "main";
  c.main_window.url = "index.html";
  c.main_window.title = kProductName;
  c.main_window.width = 800;
  c.main_window.height = 600;
  c.main_window.min_width = 360;
  c.main_window.min_height = 480;

  // Set before the plugins, whose "deep-link" entry copies this list.
  c.deep_link_schemes = {"bible", "swk", "scrollwick"};
  c.plugins = {
      {"deep-link",
       {{"desktop", {{"schemes", c.deep_link_schemes}}},
        {"mobile",
         nlohmann::json::array({{{"host", deployment.web_host}, {"pathPrefix", {"/open"}}},
                                {{"host", deployment.web_host}, {"pathPrefix", {"/link"}}},
                                {{"host", deployment.share_host}}})}}},
      {"sql", {{"sqlite", {"bibles/*"}}}},
  };
  return c;
}

}  // namespace swk::context
