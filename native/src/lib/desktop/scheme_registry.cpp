/*
 * Lists four string values per scheme as plain data: description, URL marker, icon and open
 * command, the last two built from the program path.
 */
#include "lib/desktop/scheme_registry.hpp"

namespace swk::desktop {

std::vector<RegistryWrite> scheme_registry_writes(std::span<const std::string_view> schemes,
                                                  std::string_view identifier,
                                                  std::string_view program_path) {
  std::vector<RegistryWrite> writes;
  const std::string program(program_path);
  for (const auto scheme : schemes) {
    const std::string key = "Software\\Classes\\" + std::string(scheme);
    writes.push_back({key, "", "URL:" + std::string(identifier) + " protocol"});
    // Windows recognises the class as a URL scheme by the presence of this value.
    writes.push_back({key, "URL Protocol", ""});
    // The suffix selects the first icon inside the executable.
    writes.push_back({key + "\\DefaultIcon", "", program + ",0"});
    // The quoted "%1" hands the whole URL over as one argument, blanks included.
    writes.push_back({key + "\\shell\\open\\command", "", "\"" + program + "\" \"%1\""});
  }
  return writes;
}

}  // namespace swk::desktop
