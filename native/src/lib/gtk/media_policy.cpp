/*
 * Creates website policies whose autoplay setting allows media with sound.
 */
#include "lib/gtk/media_policy.hpp"

namespace swk::gtk {

WebKitWebsitePolicies* new_media_policies() {
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

}  // namespace swk::gtk
