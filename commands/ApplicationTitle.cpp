#include "commands/ApplicationTitle.h"

namespace zelvora {

std::string ApplicationTitle(std::string_view programPath) {
  if (const auto slash = programPath.rfind('/'); slash != std::string_view::npos) {
    programPath.remove_prefix(slash + 1);
  }
  std::string title(programPath.substr(0, programPath.find('.')));
  for (std::size_t i = 1; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    if (byte >= 'A' && byte <= 'Z') title[i] = static_cast<char>(byte + ('a' - 'A'));
  }
  return title;
}

}  // namespace zelvora
