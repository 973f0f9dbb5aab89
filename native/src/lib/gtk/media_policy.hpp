#pragma once

#include <webkit2/webkit2.h>

namespace swk::gtk {

// Website policies for every view: media may start without a user gesture, since the player starts
// a chapter from a click whose gesture does not survive the asynchronous load before play().
// The caller owns the returned object.
WebKitWebsitePolicies* new_media_policies();

}  // namespace swk::gtk
