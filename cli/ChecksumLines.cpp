#include "cli/ChecksumLines.h"

#include <algorithm>

namespace zelvora::cli {
namespace {

constexpr SumForm kForms[] = {{"md5", "MD5", "", 32}, {"crc32", "CRC32", "CRC32 : ", 16}};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isHexDigit);
}

bool needsEscapes(std::string_view name) {
  return name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string escaped(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (const char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The name after the backslash that marks an escaped line; nullopt for an escape it does not
// know, and for a zero byte, which no name holds.
std::optional<std::string> unescaped(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (name[k] == '\0') return std::nullopt;
    if (name[k] != '\\') {
      out += name[k];
      continue;
    }
    if (++k == name.size()) return std::nullopt;
    switch (name[k]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The name as the system takes it: an escaped one unescaped, any other up to its first zero byte.
std::optional<std::string> nameOf(std::string_view text, bool escapedName) {
  if (escapedName) return unescaped(text);
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace

const SumForm* SumFormOf(const Command& command) {
  for (const SumForm& form : kForms) {
    if (form.command == command.name) return &form;
  }
  return nullptr;
}

std::string SumLine(const SumForm& form, std::string_view sum, std::string_view name, bool tagged,
                    bool zero) {
  const bool escapes = !zero && needsEscapes(name);
  const std::string shown = escapes ? escaped(name) : std::string(name);
  std::string line = escapes ? "\\" : "";
  if (tagged) {
    line += std::string(form.tag) + " (" + shown + ") = ";
    line += sum.substr(std::min(form.prefix.size(), sum.size()));
  } else {
    line += std::string(sum) + "  " + shown;
  }
  line += zero ? '\0' : '\n';
  return line;
}

std::string ReportedName(std::string_view name) {
  if (name.find('\n') == std::string_view::npos) return std::string(name);
  return "\\" + escaped(name);
}

std::optional<ListedFile> ListLineReader::read(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  const bool escapedName = at < line.size() && line[at] == '\\';
  if (escapedName) ++at;
  std::string_view rest = line.substr(at);
  if (rest.starts_with(form_.tag)) {
    std::size_t open = form_.tag.size();
    if (open < rest.size() && rest[open] == ' ') ++open;
    if (open < rest.size() && rest[open] == '(')
      return readTagged(rest.substr(open + 1), escapedName);
  }
  return readPlain(rest, escapedName);
}

// NAME) = DIGITS: the name ends at the last ")"; blanks may stand around the "=".
std::optional<ListedFile> ListLineReader::readTagged(std::string_view rest,
                                                     bool escapedName) const {
  const std::size_t close = rest.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t at = close + 1;
  while (at < rest.size() && isBlank(rest[at])) ++at;
  if (at == rest.size() || rest[at] != '=') return std::nullopt;
  ++at;
  while (at < rest.size() && isBlank(rest[at])) ++at;
  std::string_view digits = rest.substr(at);
  digits = digits.substr(0, digits.find('\0'));
  if (digits.size() != form_.digits || !allHexDigits(digits)) return std::nullopt;
  std::optional<std::string> name = nameOf(rest.substr(0, close), escapedName);
  if (!name) return std::nullopt;
  return ListedFile{std::string(digits), std::move(*name)};
}

// TEXT, a blank, then " " or "*" and the name (two blanks), or the name alone (one blank).
std::optional<ListedFile> ListLineReader::readPlain(std::string_view rest, bool escapedName) {
  const std::size_t length = form_.prefix.size() + form_.digits;
  if (rest.size() < length + 2 || !rest.starts_with(form_.prefix)) return std::nullopt;
  const std::string_view digits = rest.substr(form_.prefix.size(), form_.digits);
  if (!allHexDigits(digits) || !isBlank(rest[length])) return std::nullopt;
  std::size_t at = length + 1;
  const bool oneBlank = rest.size() - at == 1 || (rest[at] != ' ' && rest[at] != '*');
  if (oneBlank) {
    if (spacing_ == Spacing::twoBlanks) return std::nullopt;
    spacing_ = Spacing::oneBlank;
  } else if (spacing_ != Spacing::oneBlank) {
    spacing_ = Spacing::twoBlanks;
    ++at;
  }
  std::optional<std::string> name = nameOf(rest.substr(at), escapedName);
  if (!name) return std::nullopt;
  return ListedFile{std::string(digits), std::move(*name)};
}

}  // namespace zelvora::cli
