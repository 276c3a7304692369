#include "cli/Translate.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

namespace zelvora::cli {
namespace {

constexpr const char* kDomain = "zelvora-cli";

// The folder the program file is in; empty where /proc does not tell it.
std::string programFolder() {
  std::string path(4096, '\0');
  const ssize_t size = readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || std::size_t(size) >= path.size()) return {};
  path.resize(std::size_t(size));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

void StartTranslations() {
  // Only the messages follow the locale: the character type stays C, so that nothing else of the
  // program changes with it.
  std::setlocale(LC_MESSAGES, "");
  // The build tree has the catalogues in locale/ beside the program; an installed program finds
  // them from its own folder (../share/locale).
  const std::string folder = programFolder();
  if (!folder.empty()) {
    const std::string beside = folder + "/locale";
    const std::string installed = folder + "/" ZELVORA_INSTALLED_LOCALE;
    bindtextdomain(kDomain, (access(beside.c_str(), F_OK) == 0 ? beside : installed).c_str());
  }
  bind_textdomain_codeset(kDomain, "UTF-8");
  bind_textdomain_codeset("libc", "UTF-8");  // the system's reasons (strerror)
  textdomain(kDomain);
}

const char* Tr(const char* english) {
  return dgettext(kDomain, english);
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> words) {
  const std::vector<std::string_view> filled(words);
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char next = k + 1 < text.size() ? text[k + 1] : 0;
    const std::size_t number = std::size_t(next - '0');
    if (text[k] == '%' && next >= '1' && next <= '9' && number <= filled.size()) {
      out += filled[number - 1];
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

}  // namespace zelvora::cli
