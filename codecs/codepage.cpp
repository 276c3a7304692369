// The code-page layer over glibc iconv. Runs of ASCII are copied without iconv. Every other run
// is first put together from what iconv answered earlier for each of its characters (below);
// when that cannot be done it goes through iconv whole; a run that iconv refuses anywhere is
// converted again one character at a time, so that what iconv refuses is replaced instead of
// stopping the conversion (iconv does not always leave its input at the refused bytes, so nothing
// after a refusal is trusted).

#include <iconv.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "BuildSettings.h"
#include "codecs/CodePage.h"
#include "codecs/ascii_kernels.h"

namespace zelvora {
namespace {

static_assert(std::endian::native == std::endian::little, "the UTF-16 units are little-endian");
constexpr const char* kUtf16 = "UTF-16LE";

// The private-use units that stand for bytes the code page cannot read.
constexpr char16_t kByteUnitBase = 0xF700;
constexpr char16_t kFirstByteUnit = 0xF780;
constexpr char16_t kLastByteUnit = 0xF7FF;

// The longest character of the code pages iconv knows, in bytes.
constexpr std::size_t kLongestCharacter = 4;

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of the input into `out`, which must have room for it. Returns the number of
  // output bytes, or -1 when iconv refuses any of the input.
  std::ptrdiff_t convert(const char* input, std::size_t inLeft, char* out, std::size_t room) {
    if (!valid()) return -1;
    auto* in = const_cast<char*>(input);
    char* const start = out;
    const std::size_t status = iconv(handle_, &in, &inLeft, &out, &room);
    // A successful flush leaves the initial state behind; after a refusal it is set anew.
    const std::size_t flushed = iconv(handle_, nullptr, nullptr, &out, &room);
    if (status == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      return -1;
    }
    return out - start;
  }

 private:
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t handle_;
};

Converter& toUtf16() {
  thread_local Converter converter(kUtf16, std::string(PaneCodePage()).c_str());
  return converter;
}

Converter& fromUtf16() {
  thread_local Converter converter(std::string(PaneCodePage()).c_str(), kUtf16);
  return converter;
}

// What iconv answered for each character it was asked about alone, remembered per thread, so a
// run of such characters is put together without asking again. The code page is stateless, so
// iconv converts a run as the characters of it one after another; only answers of one unit per
// double-byte character (and of one or two bytes per unit) are used, and a run holding anything
// else, or a character iconv refused, goes through iconv as before.
constexpr std::uint32_t kUnasked = 0;
constexpr std::uint32_t kAnswered = 1u << 20;  // with the unit, or the bytes and their count
constexpr std::uint32_t kUnusable = 1u << 21;

// Puts together the units of a run of double-byte characters (each a byte of 0x80 and above
// and the byte after it). Returns false, appending nothing, when a character has no remembered
// answer of one unit.
bool appendRememberedUnits(std::string_view run, std::u16string& result) {
  if (run.size() % 2 != 0) return false;
  thread_local std::vector<std::uint32_t> answers;
  if (answers.empty()) answers.assign(0x80 * 0x100, kUnasked);
  const std::size_t start = result.size();
  result.resize(start + run.size() / 2);
  char16_t* out = result.data() + start;
  for (std::size_t k = 0; k < run.size(); k += 2) {
    const auto lead = static_cast<unsigned char>(run[k]);
    const auto trail = static_cast<unsigned char>(run[k + 1]);
    if (lead < 0x80) break;
    std::uint32_t& answer = answers[(lead - 0x80u) << 8 | trail];
    if (answer == kUnasked) {
      char16_t units[kLongestCharacter];
      const std::ptrdiff_t bytes =
          toUtf16().convert(run.data() + k, 2, reinterpret_cast<char*>(units), sizeof(units));
      answer = bytes == sizeof(char16_t) ? kAnswered | units[0] : kUnusable;
    }
    if ((answer & kAnswered) == 0) break;
    *out++ = static_cast<char16_t>(answer & 0xFFFF);
  }
  if (out != result.data() + result.size()) {
    result.resize(start);
    return false;
  }
  return true;
}

// Puts together the bytes of a run of non-ASCII units. Returns false, appending nothing, when a
// unit has no remembered answer of one or two bytes (surrogates are never answered alone).
bool appendRememberedBytes(std::u16string_view run, std::string& result) {
  thread_local std::vector<std::uint32_t> answers;
  if (answers.empty()) answers.assign(0x10000, kUnasked);
  const std::size_t start = result.size();
  result.resize(start + 2 * run.size() + 2);
  char* out = result.data() + start;
  std::size_t k = 0;
  for (; k < run.size(); ++k) {
    const char16_t unit = run[k];
    if (unit >= 0xD800 && unit <= 0xDFFF) break;
    std::uint32_t& answer = answers[unit];
    if (answer == kUnasked) {
      unsigned char bytes[2 * kLongestCharacter];
      const std::ptrdiff_t count =
          fromUtf16().convert(reinterpret_cast<const char*>(&unit), sizeof(unit),
                              reinterpret_cast<char*>(bytes), sizeof(bytes));
      answer = count == 1   ? kAnswered | 1u << 16 | bytes[0]
               : count == 2 ? kAnswered | 2u << 16 | bytes[0] | bytes[1] << 8
                            : kUnusable;
    }
    if ((answer & kAnswered) == 0) break;
    const auto pair = static_cast<std::uint16_t>(answer & 0xFFFF);
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(out, &pair, 2);
    out += answer >> 16 & 3;
  }
  if (k != run.size()) {
    result.resize(start);
    return false;
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return true;
}

// Appends the units of one run of non-ASCII bytes.
void appendRunAsUtf16(std::string_view run, std::u16string& result) {
  if (appendRememberedUnits(run, result)) return;
  Converter& converter = toUtf16();
  const std::size_t start = result.size();
  // A character of the code page never needs more units than it has bytes.
  result.resize(start + run.size() + kLongestCharacter);
  auto room = [&](std::size_t from) { return (result.size() - from) * sizeof(char16_t); };
  std::ptrdiff_t bytes = converter.convert(
      run.data(), run.size(), reinterpret_cast<char*>(result.data() + start), room(start));
  if (bytes >= 0) {
    result.resize(start + static_cast<std::size_t>(bytes) / sizeof(char16_t));
    return;
  }
  std::size_t produced = start;
  std::size_t i = 0;
  while (i < run.size()) {
    // The shortest prefix that iconv takes as one character, or the byte alone.
    bytes = -1;
    std::size_t length = 1;
    for (; length <= kLongestCharacter && i + length <= run.size(); ++length) {
      bytes = converter.convert(run.data() + i, length,
                                reinterpret_cast<char*>(result.data() + produced), room(produced));
      if (bytes >= 0) break;
    }
    if (bytes >= 0) {
      produced += static_cast<std::size_t>(bytes) / sizeof(char16_t);
      i += length;
    } else {
      result[produced++] =
          static_cast<char16_t>(kByteUnitBase + static_cast<unsigned char>(run[i]));
      ++i;
    }
  }
  result.resize(produced);
}

// Appends the bytes of one run of non-ASCII units.
void appendRunInCodePage(std::u16string_view run, std::string& result) {
  if (appendRememberedBytes(run, result)) return;
  Converter& converter = fromUtf16();
  const std::size_t start = result.size();
  result.resize(start + run.size() * kLongestCharacter);
  std::ptrdiff_t bytes =
      converter.convert(reinterpret_cast<const char*>(run.data()), run.size() * sizeof(char16_t),
                        result.data() + start, result.size() - start);
  if (bytes >= 0) {
    result.resize(start + static_cast<std::size_t>(bytes));
    return;
  }
  std::size_t produced = start;
  std::size_t i = 0;
  while (i < run.size()) {
    const char16_t unit = run[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < run.size() &&
                      run[i + 1] >= 0xDC00 && run[i + 1] <= 0xDFFF;
    const std::size_t length = pair ? 2 : 1;
    bytes =
        converter.convert(reinterpret_cast<const char*>(run.data() + i), length * sizeof(char16_t),
                          result.data() + produced, result.size() - produced);
    if (bytes >= 0) {
      produced += static_cast<std::size_t>(bytes);
    } else if (unit >= kFirstByteUnit && unit <= kLastByteUnit) {
      result[produced++] = static_cast<char>(unit - kByteUnitBase);
    } else {
      result[produced++] = '?';  // a character outside the basic plane is one "?"
    }
    i += length;
  }
  result.resize(produced);
}

bool isAscii(unsigned value) {
  return value < 0x80;
}

void appendAscii(std::u16string& result, std::string_view ascii) {
  ascii::AppendWidened(result, ascii);
}
void appendAscii(std::string& result, std::u16string_view ascii) {
  ascii::AppendNarrowed(result, ascii);
}

// Copies ASCII runs without iconv and hands every other run to `appendRun`. A non-ASCII unit
// takes `step` units into its run.
template <typename Result, typename Text, typename AppendRun>
Result convertByRuns(Text text, std::size_t step, AppendRun appendRun) {
  using Unit = std::make_unsigned_t<typename Text::value_type>;
  auto ascii = [&](std::size_t at) { return isAscii(static_cast<Unit>(text[at])); };
  Result result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t run = ascii::AsciiRunLength(text.substr(i));
    appendAscii(result, text.substr(i, run));
    i += run;
    std::size_t end = i;
    while (end < text.size() && !ascii(end)) end += step;
    end = std::min(end, text.size());
    if (end > i) appendRun(text.substr(i, end - i), result);
    i = end;
  }
  return result;
}

}  // namespace

std::string_view PaneCodePage() {
  return settings::kPaneCodePage;
}

std::u16string CodePageToUtf16(std::string_view text) {
  // A lead byte always takes the next byte into its run: the trail byte of a double-byte
  // character may be an ASCII letter.
  return convertByRuns<std::u16string>(text, 2, appendRunAsUtf16);
}

std::string Utf16ToCodePage(std::u16string_view units) {
  return convertByRuns<std::string>(units, 1, appendRunInCodePage);
}

}  // namespace zelvora
