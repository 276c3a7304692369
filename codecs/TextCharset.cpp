#include "codecs/TextCharset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "codecs/AsciiKernels.h"
#include "codecs/CodePage.h"
#include "codecs/CodePageKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

static_assert(std::endian::native == std::endian::little, "the UTF-16 units are little-endian");
constexpr const char* kUtf16 = "UTF-16LE";

// iconv is handed at most this much room at a time, so that a long conversion reports its
// progress (and can be cancelled) as it goes; iconv stops at a character's end when the room is
// used up.
constexpr std::size_t kRoomPerCall = 4 * kProgressBlock;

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

  // Converts all of `input`. Where iconv refuses `unit` bytes of it (a sequence that is no
  // character, or cut short at the end), appends `replacement` (already converted) and goes on
  // after them; or, without a replacement, stops there and tells the offset of the refused bytes
  // in *refusedAt (which is npos when nothing was refused).
  std::string run(std::string_view input, std::size_t unit, const std::string_view* replacement,
                  std::size_t* refusedAt = nullptr) {
    if (refusedAt != nullptr) *refusedAt = std::string_view::npos;
    std::string out(input.size() * 2 + 16, '\0');
    auto* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t produced = 0;
    ProgressMeter meter(input.size());
    bool flushing = false;  // all of the input is through: the final shift sequence, if any
    for (;;) {
      meter.at(input.size() - inLeft);
      char* to = out.data() + produced;
      std::size_t room = std::min(out.size() - produced, kRoomPerCall);
      const std::size_t before = room;
      const std::size_t status = flushing ? iconv(handle_, nullptr, nullptr, &to, &room)
                                          : iconv(handle_, &in, &inLeft, &to, &room);
      const int error = errno;
      produced += before - room;
      if (status != static_cast<std::size_t>(-1)) {
        if (flushing) break;
        flushing = inLeft == 0;
        continue;
      }
      if (error == E2BIG) {
        if (out.size() - produced < kRoomPerCall) out.resize(out.size() * 2);
        continue;
      }
      if (flushing) break;
      // EILSEQ, or EINVAL for a sequence cut short at the end.
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      if (replacement == nullptr) {
        if (refusedAt != nullptr) *refusedAt = input.size() - inLeft;
        out.resize(produced);
        return out;
      }
      const std::size_t skipped = std::min(unit, inLeft);
      in += skipped;
      inLeft -= skipped;
      if (out.size() - produced < replacement->size()) out.resize(out.size() * 2 + 16);
      std::memcpy(out.data() + produced, replacement->data(), replacement->size());
      produced += replacement->size();
    }
    out.resize(produced);
    meter.finish();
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

std::string_view asBytes(std::u16string_view units) {
  return {reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)};
}

template <typename Char>
LineBreaks breaksOf(std::basic_string_view<Char> text) {
  const bool lf = text.find(Char('\n')) != text.npos && text.find(Char('\r')) == text.npos;
  return lf ? LineBreaks::lf : LineBreaks::crLf;
}

// Every CR LF, lone CR and lone LF written as `breaks`; in place where the text does not grow.
template <typename Char>
std::basic_string<Char> withBreaks(std::basic_string<Char> text, LineBreaks breaks) {
  constexpr Char cr = Char('\r'), lf = Char('\n');
  if (breaks == LineBreaks::lf) {
    if (text.find(cr) == text.npos) return text;
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from) {
      if (text[from] == cr) {
        text[to++] = lf;
        if (from + 1 < text.size() && text[from + 1] == lf) ++from;
      } else {
        text[to++] = text[from];
      }
    }
    text.resize(to);
    return text;
  }
  // Each lone CR takes an LF after it and each lone LF a CR before it: counted first, then the
  // text is widened from its end.
  std::size_t lone = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == cr && (i + 1 == text.size() || text[i + 1] != lf)) ++lone;
    if (text[i] == lf && (i == 0 || text[i - 1] != cr)) ++lone;
  }
  if (lone == 0) return text;
  std::size_t from = text.size();
  text.resize(text.size() + lone);
  std::size_t to = text.size();
  bool nextIsLf = false;  // the character after text[from] in the text as it was
  while (from != 0) {
    const Char c = text[--from];
    // Positions below `to` still hold the text as it was.
    const bool single = (c == cr && !nextIsLf) || (c == lf && (from == 0 || text[from - 1] != cr));
    if (single) {
      text[--to] = lf;
      text[--to] = cr;
    } else {
      text[--to] = c;
    }
    nextIsLf = c == lf;
  }
  return text;
}

// The same for bytes, a line at a time: the bytes between line breaks are found by the ASCII
// kernels and moved whole.
std::string withBreaks(std::string text, LineBreaks breaks) {
  const std::string_view view = text;
  const auto breakAt = [&](std::size_t from) {
    return from + ascii::LineRunLength(view.substr(from));
  };
  const auto pairAt = [&](std::size_t at) {
    return view[at] == '\r' && at + 1 < view.size() && view[at + 1] == '\n';
  };
  if (breaks == LineBreaks::lf) {
    if (view.find('\r') == view.npos) return text;
    std::size_t to = 0;
    for (std::size_t from = 0; from < view.size();) {
      const std::size_t end = breakAt(from);
      std::memmove(text.data() + to, text.data() + from, end - from);
      to += end - from;
      if (end == view.size()) break;
      const bool pair = pairAt(end);
      text[to++] = '\n';
      from = end + (pair ? 2 : 1);
    }
    text.resize(to);
    return text;
  }
  std::size_t lone = 0;
  for (std::size_t at = breakAt(0); at < view.size(); at = breakAt(at)) {
    const bool pair = pairAt(at);
    lone += pair ? 0 : 1;
    at += pair ? 2 : 1;
  }
  if (lone == 0) return text;
  std::string out;
  out.reserve(view.size() + lone);
  for (std::size_t from = 0; from < view.size();) {
    const std::size_t end = breakAt(from);
    out.append(view.substr(from, end - from));
    if (end == view.size()) break;
    out += "\r\n";
    from = end + (pairAt(end) ? 2 : 1);
  }
  return out;
}

// Where the unit at `index` stands: lines counted by LF (the text's breaks are LF or CR LF),
// columns in characters, a surrogate pair one character.
UnwritableCharacter positionOf(std::u16string_view units, std::size_t index, bool byte) {
  UnwritableCharacter at;
  const std::u16string_view before = units.substr(0, index);
  at.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), u'\n'));
  const std::size_t lineStart = before.rfind(u'\n') == before.npos ? 0 : before.rfind(u'\n') + 1;
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < index; ++i) {
    const bool secondHalf = units[i] >= 0xDC00 && units[i] <= 0xDFFF && i > lineStart &&
                            units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF;
    if (!secondHalf) ++column;
  }
  at.column = column;
  const char16_t unit = units[index];
  at.byte = byte;
  if (byte) {
    at.character = unit - kByteUnitBase;
  } else if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < units.size() &&
             units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF) {
    at.character = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[index + 1] - 0xDC00);
  } else {
    at.character = unit;
  }
  return at;
}

// Where the byte at `at` of a text in the pane code page stands: each CR LF, lone CR and lone LF
// ends a line; columns count the characters.
Replacements placeInPane(std::string_view pane, std::size_t at, std::size_t count) {
  const std::string_view before = pane.substr(0, at);
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n' || (before[i] == '\r' && (i + 1 == pane.size() || pane[i + 1] != '\n'))) {
      ++breaks;
    }
  }
  const std::size_t lastBreak = before.find_last_of("\r\n");
  const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  return {count, 1 + breaks, 1 + CodePageToUtf16(before.substr(lineStart)).size()};
}

// The "?" of `pane` that stand for characters of `source` (its text in UTF-8 bytes or UTF-16
// units, before the pane's line breaks were made CR LF), converted by `convert`, that were no
// "?" themselves. Counted as the pane's "?" less the source's; when the source has some of its
// own, the first replacement is found by converting the source again a piece at a time with its
// own "?" made another character, up to the piece where a "?" is left.
template <typename Char, typename Convert>
Replacements replacementsOf(std::string_view pane, std::basic_string_view<Char> source,
                            Convert convert) {
  const auto own = static_cast<std::size_t>(std::count(source.begin(), source.end(), Char('?')));
  const auto shown = static_cast<std::size_t>(std::count(pane.begin(), pane.end(), '?'));
  if (shown <= own) return {};
  const std::size_t count = shown - own;
  if (own == 0) return placeInPane(pane, pane.find('?'), count);
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t lines = 0;
  for (std::size_t from = 0; from < source.size();) {
    // A piece ends after a line feed, where no character and no CR LF is cut.
    const std::size_t lineFeed = source.find(Char('\n'), std::min(from + kPiece, source.size()));
    const std::size_t to = lineFeed == source.npos ? source.size() : lineFeed + 1;
    std::basic_string<Char> marked(source.substr(from, to - from));
    std::replace(marked.begin(), marked.end(), Char('?'), Char('_'));
    const std::string converted = convert(marked);
    if (const std::size_t at = converted.find('?'); at != std::string::npos) {
      Replacements first = placeInPane(converted, at, count);
      first.line += lines;
      return first;
    }
    lines += placeInPane(converted, converted.size(), 0).line - 1;
    from = to;
  }
  return {count, 0, 0};
}

enum class Utf8Form { ascii, utf8, other };

Utf8Form utf8Form(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  ProgressMeter meter(n);
  bool ascii = true;
  std::size_t i = 0;
  while (i < n) {
    meter.at(i);
    if (p[i] < 0x80) {
      i += ascii::AsciiRunLength(bytes.substr(i, kProgressBlock));
      continue;
    }
    ascii = false;
    // The second byte's range narrows after the leads whose short forms would be overlong
    // (E0, F0), surrogates (ED) or beyond U+10FFFF (F4).
    const unsigned char lead = p[i];
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Utf8Form::other;
    }
    if (n - i < length || p[i + 1] < low || p[i + 1] > high) return Utf8Form::other;
    for (std::size_t k = 2; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return Utf8Form::other;
    }
    i += length;
  }
  return ascii ? Utf8Form::ascii : Utf8Form::utf8;
}

}  // namespace

std::optional<TextCharset> TextCharset::Open(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const Conversion in(kUtf16, name);
  Conversion out(name, kUtf16);
  if (!in.valid() || !out.valid()) return std::nullopt;
  std::u16string ascii(0x80, u'\0');
  for (char16_t c = 0; c < 0x80; ++c) ascii[c] = c;
  std::size_t refusedAt = 0;
  const std::string written = out.run(asBytes(ascii), 2, nullptr, &refusedAt);
  const bool asciiIsItself = refusedAt == std::string_view::npos && written.size() == 0x80 &&
                             std::equal(ascii.begin(), ascii.end(), written.begin());
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return TextCharset(name, asciiIsItself, upper == "UTF-8" || upper == "UTF8");
}

bool TextCharset::isPaneCodePage() const {
  const std::string_view pane = PaneCodePage();
  return std::equal(name_.begin(), name_.end(), pane.begin(), pane.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  });
}

std::string TextCharset::toPane(std::string_view text, LineBreaks* found,
                                Replacements* replaced) const {
  if (utf8_) {
    if (std::optional<std::string> pane = Utf8TextToCodePage(text)) {
      if (found != nullptr) *found = breaksOf(text);
      if (replaced != nullptr) {
        *replaced = replacementsOf(std::string_view(*pane), text, [](std::string_view piece) {
          return Utf8TextToCodePage(piece).value_or(std::string());
        });
      }
      return withBreaks(std::move(*pane), LineBreaks::crLf);
    }
  }
  std::u16string units = [&] {
    const ProgressPart part(0, 2, text.size());
    // A byte that is no character becomes U+FFFD, which the pane code page lacks.
    const std::string_view notACharacter("\xFD\xFF", 2);
    Conversion conversion(kUtf16, name_);
    return asUnits(conversion.run(text, 1, &notACharacter));
  }();
  if (found != nullptr) *found = breaksOf(std::u16string_view(units));
  units = withBreaks(std::move(units), LineBreaks::lf);
  std::string pane = [&] {
    const ProgressPart part(1, 2, text.size());
    return Utf16ToCodePage(units);
  }();
  if (replaced != nullptr) {
    *replaced = replacementsOf(std::string_view(pane), std::u16string_view(units),
                               [](std::u16string_view piece) { return Utf16ToCodePage(piece); });
  }
  std::u16string().swap(units);
  return withBreaks(std::move(pane), LineBreaks::crLf);
}

std::string TextCharset::fromPane(std::string_view bytes) const {
  bytes = bytes.substr(0, bytes.find('\0'));
  // UTF-8 has every character of the tables' code page (none beyond the basic plane).
  if (asciiIsItself_ && ascii::AsciiRunLength(bytes) == bytes.size()) {
    return withBreaks(std::string(bytes), LineBreaks::lf);
  }
  if (utf8_ && codepage::TablesHold()) return withBreaks(CodePageToUtf8(bytes), LineBreaks::lf);
  const std::u16string units = withBreaks(CodePageToUtf16(bytes), LineBreaks::lf);
  const std::string_view questionMark = asBytes(u"?");
  Conversion question(name_, kUtf16);
  const std::string replacement = question.run(questionMark, 2, nullptr);
  const std::string_view replacementView(replacement);
  Conversion conversion(name_, kUtf16);
  return conversion.run(asBytes(units), 2, &replacementView);
}

std::string TextCharset::fromPane(std::string&& bytes) const {
  if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  if (asciiIsItself_ && ascii::AsciiRunLength(bytes) == bytes.size()) {
    return withBreaks(std::move(bytes), LineBreaks::lf);
  }
  return fromPane(std::string_view(bytes));
}

TextInCharset TextCharset::fromPaneExactly(std::string bytes, LineBreaks breaks) const {
  TextInCharset out;
  // The pane code page writes the bytes as they are; so does a set in which ASCII is itself, for
  // a text of ASCII alone (every result of an encoding).
  if (isPaneCodePage() || (asciiIsItself_ && ascii::AsciiRunLength(bytes) == bytes.size())) {
    out.bytes = withBreaks(std::move(bytes), breaks);
    return out;
  }
  if (utf8_) {
    if (std::optional<std::string> utf8 = CodePageToUtf8Text(bytes)) {
      std::string().swap(bytes);
      out.bytes = withBreaks(std::move(*utf8), breaks);
      return out;
    }
  }
  std::u16string units = [&] {
    const ProgressPart part(0, 2, bytes.size());
    return CodePageToUtf16(bytes);
  }();
  const std::size_t total = bytes.size();
  std::string().swap(bytes);
  units = withBreaks(std::move(units), breaks);
  const std::size_t byteAt = static_cast<std::size_t>(
      std::find_if(units.begin(), units.end(),
                   [](char16_t u) { return u >= kFirstByteUnit && u <= kLastByteUnit; }) -
      units.begin());
  std::size_t refusedAt = std::string_view::npos;
  {
    const ProgressPart part(1, 2, total);
    Conversion conversion(name_, kUtf16);
    out.bytes = conversion.run(asBytes(std::u16string_view(units).substr(0, byteAt)), 2, nullptr,
                               &refusedAt);
  }
  if (refusedAt != std::string_view::npos) {
    out.unwritable = positionOf(units, refusedAt / sizeof(char16_t), false);
  } else if (byteAt < units.size()) {
    out.unwritable = positionOf(units, byteAt, true);
  }
  if (out.unwritable) std::string().swap(out.bytes);
  return out;
}

std::string LocaleCharset() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  const char* locale = setlocale(LC_CTYPE, "");
  std::string charset = "UTF-8";
  if (locale != nullptr && std::strcmp(locale, "C") != 0 && std::strcmp(locale, "POSIX") != 0) {
    charset = nl_langinfo(CODESET);
  }
  // The command line keeps the C locale (its messages stay in English and in UTF-8); the window
  // keeps the user's.
  setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  return utf8Form(bytes) != Utf8Form::other;
}

std::string GuessCharset(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return "UTF-16";
  if (utf8Form(bytes) == Utf8Form::utf8) return "UTF-8";
  return std::string(PaneCodePage());
}

LineBreaks LineBreaksOf(std::string_view bytes) {
  return breaksOf(bytes);
}

}  // namespace zelvora
