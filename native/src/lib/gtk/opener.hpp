// Hands an address to the desktop's default handler for its scheme.
#pragma once

#include <string>

namespace swk::gtk {

// Throws swk::CommandError with the system's reason when no handler takes it.
void launch_default_for_uri(const std::string& url);

}  // namespace swk::gtk
