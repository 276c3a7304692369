#pragma once

#include <stdexcept>
#include <string>

namespace zelvora {

// The one error a routine raises when it must refuse its input. The message is the text the
// user is shown, as bytes of the pane code page (it may quote bytes of the input).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelvora
