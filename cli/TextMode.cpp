#include "cli/TextMode.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "codecs/CodePage.h"

namespace zelvora::cli {
namespace {

static_assert(std::endian::native == std::endian::little, "the UTF-16 units are little-endian");
constexpr const char* kUtf16 = "UTF-16LE";

class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (valid()) iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `input`; where iconv refuses `unit` bytes of it (a sequence that is no
  // character, or cut short at the end), appends `replacement` (already converted) and goes on
  // after them.
  std::string run(std::string_view input, std::size_t unit, std::string_view replacement) {
    std::string out(input.size() * 2 + 16, '\0');
    auto* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t produced = 0;
    bool flushing = false;  // all of the input is through: the final shift sequence, if any
    for (;;) {
      char* to = out.data() + produced;
      std::size_t room = out.size() - produced;
      const std::size_t status = flushing ? iconv(handle_, nullptr, nullptr, &to, &room)
                                          : iconv(handle_, &in, &inLeft, &to, &room);
      produced = static_cast<std::size_t>(to - out.data());
      if (status != static_cast<std::size_t>(-1)) {
        if (flushing) break;
        flushing = inLeft == 0;
        continue;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      if (flushing) break;
      // EILSEQ, or EINVAL for a sequence cut short at the end.
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      const std::size_t skipped = std::min(unit, inLeft);
      in += skipped;
      inLeft -= skipped;
      if (out.size() - produced < replacement.size()) out.resize(out.size() * 2 + 16);
      std::memcpy(out.data() + produced, replacement.data(), replacement.size());
      produced += replacement.size();
    }
    out.resize(produced);
    return out;
  }

 private:
  iconv_t handle_;
};

std::u16string asUnits(const std::string& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

// Every CR LF and every lone CR becomes LF, as the pane keeps its line breaks.
std::u16string withLineFeeds(std::u16string units) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < units.size(); ++from) {
    if (units[from] == u'\r') {
      units[to++] = u'\n';
      if (from + 1 < units.size() && units[from + 1] == u'\n') ++from;
    } else {
      units[to++] = units[from];
    }
  }
  units.resize(to);
  return units;
}

}  // namespace

std::optional<TextCharset> TextCharset::Open(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const Conversion in(kUtf16, name), out(name, kUtf16);
  if (!in.valid() || !out.valid()) return std::nullopt;
  return TextCharset(name);
}

std::string TextCharset::toPane(std::string_view text) const {
  // A byte that is no character becomes U+FFFD, which the pane code page lacks.
  Conversion conversion(kUtf16, name_);
  const std::u16string units =
      withLineFeeds(asUnits(conversion.run(text, 1, std::string_view("\xFD\xFF", 2))));
  const std::string pane = Utf16ToCodePage(units);
  std::string bytes;
  bytes.reserve(pane.size() + pane.size() / 16);
  for (const char c : pane) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::string TextCharset::fromPane(std::string_view bytes) const {
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::u16string units = withLineFeeds(CodePageToUtf16(bytes));
  Conversion question(name_, kUtf16);
  const std::string replacement = question.run(std::string_view("?\0", 2), 2, "");
  Conversion conversion(name_, kUtf16);
  return conversion.run(
      std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2), 2,
      replacement);
}

std::string LocaleCharset() {
  const char* locale = setlocale(LC_CTYPE, "");
  std::string charset = "UTF-8";
  if (locale != nullptr && std::strcmp(locale, "C") != 0 && std::strcmp(locale, "POSIX") != 0) {
    charset = nl_langinfo(CODESET);
  }
  // Everything else keeps the C locale: the messages stay in English and in UTF-8.
  setlocale(LC_CTYPE, "C");
  return charset;
}

}  // namespace zelvora::cli
