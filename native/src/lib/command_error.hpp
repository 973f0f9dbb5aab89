// The failure of a host command. Its text is what the interface receives as the call's rejection,
// so it names the failed action and, where there is one, the file or folder and the system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace swk {

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace swk
