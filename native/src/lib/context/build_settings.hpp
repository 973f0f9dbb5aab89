// Values fixed when the host is built (see the cache settings in native/CMakeLists.txt).
#pragma once

#include <string>
#include <string_view>

namespace swk::context {

struct DeploymentSettings {
  std::string product_domain;     // its subdomains are reachable over https
  std::string web_host;
  std::string share_host;
  std::string ipecho_domain;      // public IP-echo service of the connectivity check
  std::string donation_url;
  std::string mac_store_url;
  std::string ios_store_url;
  std::string android_store_url;
  std::string dev_url;
  std::string frontend_dir;
};

const DeploymentSettings& deployment_settings();

// The resolved permission set as JSON text (native/config/permissions.json with the addresses
// filled in).
std::string_view permission_set_text();

}  // namespace swk::context
