// The code-page layer, and the UTF-8 form of the pane text.
//
// The exact steps, over glibc iconv: runs of ASCII are copied without iconv; every other run goes
// through iconv whole, and a run that iconv refuses anywhere is converted again one character at
// a time, so that what iconv refuses is replaced instead of stopping the conversion (iconv does
// not always leave its input at the refused bytes, so nothing after a refusal is trusted). A byte
// that starts no character costs only itself: the conversion goes on at the next byte as at the
// start of a text, so every character of the code page converts to its own units wherever it
// stands.
//
// The routines take the same steps through the code-page kernels, whose tables hold what iconv
// answered for each pair of bytes and each unit when the program was built
// (codecs/CodePageKernels.h); for a code page that does not fit those tables, they take the exact
// steps.

#include <iconv.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>

#include "codecs/AsciiKernels.h"
#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/CodePageKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Parallel.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

static_assert(std::endian::native == std::endian::little, "the UTF-16 units are little-endian");
constexpr const char* kUtf16 = "UTF-16LE";

// The longest character of the code pages iconv knows, in bytes.
constexpr std::size_t kLongestCharacter = 4;

bool isAscii(unsigned value) {
  return value < 0x80;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of the input into `out`, which must have room for it. Returns the number of
  // output bytes, or -1 when iconv refuses any of the input; *cutShort (when given) tells whether
  // it refused because the input ends inside a character.
  std::ptrdiff_t convert(const char* input, std::size_t inLeft, char* out, std::size_t room,
                         bool* cutShort = nullptr) {
    if (cutShort != nullptr) *cutShort = false;
    if (!valid()) return -1;
    auto* in = const_cast<char*>(input);
    char* const start = out;
    const std::size_t status = iconv(handle_, &in, &inLeft, &out, &room);
    const int error = errno;
    // A successful flush leaves the initial state behind; after a refusal it is set anew.
    const std::size_t flushed = iconv(handle_, nullptr, nullptr, &out, &room);
    if (status == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      if (cutShort != nullptr)
        *cutShort = status == static_cast<std::size_t>(-1) && error == EINVAL;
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

// Appends the units of the text from `start`, where a run of non-ASCII bytes (each of them
// taking the byte after it) ends at `end`: the run through iconv whole, or, where iconv refuses
// any of it, one character at a time. A byte that starts no character becomes its private-use
// unit and the next byte starts afresh, so the walk may go on past `end`, until a character ends
// before an ASCII byte. Returns where it stopped.
std::size_t appendRunAsUtf16(std::string_view text, std::size_t start, std::size_t end,
                             std::u16string& result) {
  Converter& converter = toUtf16();
  const std::size_t at = result.size();
  // A character of the code page never needs more units than it has bytes.
  result.resize(at + (end - start) + kLongestCharacter);
  auto into = [&](std::size_t from) { return reinterpret_cast<char*>(result.data() + from); };
  auto room = [&](std::size_t from) { return (result.size() - from) * sizeof(char16_t); };
  std::ptrdiff_t bytes = converter.convert(text.data() + start, end - start, into(at), room(at));
  if (bytes >= 0) {
    result.resize(at + static_cast<std::size_t>(bytes) / sizeof(char16_t));
    return end;
  }
  std::size_t produced = at;
  std::size_t i = start;
  while (i < text.size() && !isAscii(static_cast<unsigned char>(text[i]))) {
    if (result.size() < produced + kLongestCharacter) result.resize(produced + kLongestCharacter);
    // The shortest prefix that iconv takes as one character, or the byte alone.
    bytes = -1;
    std::size_t length = 1;
    for (; length <= kLongestCharacter && i + length <= text.size(); ++length) {
      bytes = converter.convert(text.data() + i, length, into(produced), room(produced));
      if (bytes >= 0) break;
    }
    if (bytes >= 0) {
      produced += static_cast<std::size_t>(bytes) / sizeof(char16_t);
      i += length;
    } else {
      result[produced++] =
          static_cast<char16_t>(kByteUnitBase + static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  result.resize(produced);
  return i;
}

// Appends the bytes of one run of non-ASCII units.
void appendRunInCodePage(std::u16string_view run, std::string& result) {
  Converter& converter = fromUtf16();
  const std::size_t start = result.size();
  result.resize(start + run.size() * kLongestCharacter);
  // iconv drops the tag characters (U+E0000-U+E007F) without a word, so a run with a surrogate
  // goes one character at a time, where a character that gives no bytes is one the code page
  // lacks.
  const bool surrogates = std::any_of(
      run.begin(), run.end(), [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; });
  std::ptrdiff_t bytes = -1;
  if (!surrogates) {
    bytes =
        converter.convert(reinterpret_cast<const char*>(run.data()), run.size() * sizeof(char16_t),
                          result.data() + start, result.size() - start);
  }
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
    if (bytes > 0) {
      produced += static_cast<std::size_t>(bytes);
    } else if (bytes < 0 && unit >= kFirstByteUnit && unit <= kLastByteUnit) {
      result[produced++] = static_cast<char>(unit - kByteUnitBase);
    } else {
      result[produced++] = '?';  // a character outside the basic plane is one "?"
    }
    i += length;
  }
  result.resize(produced);
}

void appendAscii(std::u16string& result, std::string_view ascii) {
  ascii::AppendWidened(result, ascii);
}
void appendAscii(std::string& result, std::u16string_view ascii) {
  ascii::AppendNarrowed(result, ascii);
}

constexpr std::size_t kChunk = 4096;  // units or bytes per append

// The run of non-ASCII units from i, as the exact steps cut it.
std::size_t runEnd(const char16_t* p, std::size_t n, std::size_t i) {
  while (i < n && p[i] >= 0x80) ++i;
  return i;
}

// Copies ASCII runs without iconv and hands every other run, from where it begins to where
// `runEnd` ends it, to `appendRun`, which returns where the conversion goes on.
template <typename Result, typename Text, typename RunEnd, typename AppendRun>
Result convertByRuns(Text text, RunEnd runEnd, AppendRun appendRun) {
  Result result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t run = ascii::AsciiRunLength(text.substr(i));
    appendAscii(result, text.substr(i, run));
    i += run;
    const std::size_t end = runEnd(text, i);
    if (end > i) i = appendRun(text, i, end, result);
  }
  return result;
}

}  // namespace

// A byte of 0x80 and above takes the byte after it into its run; a unit takes only itself.
std::u16string codepage::ExactCodePageToUtf16(std::string_view text) {
  auto byteRunEnd = [](std::string_view bytes, std::size_t i) {
    while (i < bytes.size() && !isAscii(static_cast<unsigned char>(bytes[i]))) i += 2;
    return std::min(i, bytes.size());
  };
  return convertByRuns<std::u16string>(text, byteRunEnd, appendRunAsUtf16);
}

std::string codepage::ExactUtf16ToCodePage(std::u16string_view units) {
  auto unitRunEnd = [](std::u16string_view text, std::size_t i) {
    return runEnd(text.data(), text.size(), i);
  };
  auto appendRun = [](std::u16string_view text, std::size_t start, std::size_t end,
                      std::string& result) {
    appendRunInCodePage(text.substr(start, end - start), result);
    return end;
  };
  return convertByRuns<std::string>(units, unitRunEnd, appendRun);
}

std::string_view PaneCodePage() {
  return "CP949";
}

namespace {

// A whole text through a kernel of CodePageKernels.h, a block of positions at a time into a
// buffer on the stack that is then appended; after each block, `through(positions)`, which may
// throw to end the conversion.
constexpr std::size_t kBlock = 4096;

template <typename Result, std::size_t kRoomPerPosition, typename Input, typename Kernel,
          typename Through>
Result inBlocks(Input input, double reservePerPosition, Kernel kernel, bool* strays,
                Through through) {
  using Unit = typename Result::value_type;
  Unit buffer[(kBlock + codepage::kRoomPast) * kRoomPerPosition];
  Result result;
  result.reserve(static_cast<std::size_t>(static_cast<double>(input.size()) * reservePerPosition));
  bool anyStray = false;
  std::size_t i = 0;
  while (i < input.size()) {
    const codepage::Converted block = kernel(input, i, std::min(input.size(), i + kBlock), buffer);
    result.append(buffer, block.written);
    anyStray = anyStray || block.strays;
    through(block.next - i);
    i = block.next;
  }
  *strays = anyStray;
  return result;
}

// Where a kernel's input may be cut so that the parts convert on their own: after an ASCII byte
// (which ends a step of the code page), before one (where no UTF-8 character goes on), or before
// a unit that is no surrogate.
enum class Cut { afterAscii, beforeAscii, beforeOtherThanSurrogate };

bool cutsAt(std::string_view text, std::size_t at, Cut cut) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  return cut == Cut::afterAscii ? byte(at - 1) < 0x80 : byte(at) < 0x80;
}
bool cutsAt(std::u16string_view units, std::size_t at, Cut) {
  return units[at] < 0xD800 || units[at] > 0xDFFF;
}

// A long text goes to the cores in parts, one for each (of at least kLeastPart), cut at the first
// place that allows it from each core's share (within kCutSearch, or the parts on either side
// go as one); the parts' results are joined in order. The calling thread tells its listener how
// much of the whole all the parts have converted, after each block of the parts it converts;
// once a report has thrown, the other parts end after their block.
constexpr std::size_t kLeastPart = std::size_t{1} << 20;
constexpr std::size_t kPartsFrom = 16 * kLeastPart;
constexpr std::size_t kMostParts = 64;
constexpr std::size_t kCutSearch = std::size_t{64} << 10;

struct Stopped {};  // another part's report has thrown

// Whether fewer than one in eight of 256 positions spread over the text are other than ASCII: the
// kernels copy ASCII at the speed of memory, where parts would only copy it once more.
template <typename Input>
bool mostlyAscii(Input input) {
  constexpr std::size_t kSamples = 256;
  std::size_t other = 0;
  for (std::size_t k = 0; k < kSamples; ++k) {
    other += static_cast<std::make_unsigned_t<typename Input::value_type>>(
                 input[input.size() / kSamples * k]) >= 0x80
                 ? 1
                 : 0;
  }
  return other < kSamples / 8;
}

// Where each of at most `width` parts ends (ends[0] is 0); returns how many parts there are.
template <typename Input>
std::size_t partEnds(Input input, std::size_t width, Cut cut,
                     std::array<std::size_t, kMostParts + 1>& ends) {
  std::size_t parts = 0;
  for (std::size_t k = 1; k < width; ++k) {
    std::size_t at = std::max(input.size() / width * k, ends[parts] + 1);
    const std::size_t until = std::min(input.size(), at + kCutSearch);
    while (at < until && !cutsAt(input, at, cut)) ++at;
    if (at < until) ends[++parts] = at;
  }
  ends[++parts] = input.size();
  return parts;
}

template <typename Result, std::size_t kRoomPerPosition, typename Input, typename Kernel>
Result throughKernel(Input input, double reservePerPosition, Kernel kernel, Cut cut,
                     bool* strays = nullptr) {
  bool anyStray = false;
  const std::size_t width = std::min({ParallelWidth(), input.size() / kLeastPart, kMostParts});
  if (input.size() < kPartsFrom || width <= 1 || mostlyAscii(input)) {
    ProgressMeter meter(input.size());
    std::size_t done = 0;
    Result whole = inBlocks<Result, kRoomPerPosition>(input, reservePerPosition, kernel, &anyStray,
                                                      [&](std::size_t positions) {
                                                        done += positions;
                                                        meter.at(done);
                                                      });
    meter.finish();
    if (strays != nullptr) *strays = anyStray;
    return whole;
  }
  std::array<std::size_t, kMostParts + 1> ends{};
  const std::size_t parts = partEnds(input, width, cut, ends);
  std::array<Result, kMostParts> results;
  std::array<bool, kMostParts> partStrays{};
  std::atomic<std::size_t> converted{0};
  std::atomic<bool> stopped{false};
  ProgressMeter meter(input.size());
  const std::thread::id caller = std::this_thread::get_id();
  RunParallel(parts, [&](std::size_t k) {
    const bool reports = std::this_thread::get_id() == caller;
    bool partStray = false;
    try {
      results[k] = inBlocks<Result, kRoomPerPosition>(
          input.substr(ends[k], ends[k + 1] - ends[k]), reservePerPosition, kernel, &partStray,
          [&](std::size_t positions) {
            const std::size_t now = converted.fetch_add(positions) + positions;
            if (stopped.load(std::memory_order_relaxed)) throw Stopped();
            try {
              if (reports) meter.at(now);
            } catch (...) {
              stopped = true;
              throw;
            }
          });
    } catch (const Stopped&) {
      return;
    }
    partStrays[k] = partStray;
  });
  std::size_t size = 0;
  for (std::size_t k = 0; k < parts; ++k) size += results[k].size();
  Result whole;
  whole.reserve(size);
  for (std::size_t k = 0; k < parts; ++k) {
    whole += results[k];
    Result().swap(results[k]);
    anyStray = anyStray || partStrays[k];
  }
  meter.finish();
  if (strays != nullptr) *strays = anyStray;
  return whole;
}

// Each unit in one, two or three bytes, a surrogate too.
void appendUtf8(std::string& out, std::u16string_view units) {
  for (const char16_t unit : units) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | unit >> 6);
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | unit >> 12);
      out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
}

bool isContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// UTF-8 to UTF-16 code units, each sequence of one, two or three bytes giving one unit; no
// result when a sequence is cut short or lacks a continuation byte.
std::optional<std::u16string> utf8ToUnits(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::u16string units;
  units.reserve(n);
  char16_t buffer[kChunk + 1];
  std::size_t used = 0;
  ProgressMeter meter(n);
  for (std::size_t i = 0; i < n;) {
    if (used >= kChunk) {
      units.append(buffer, used);
      used = 0;
      meter.at(i);
    }
    const unsigned first = p[i];
    if (first < 0x80) {
      if (i + 8 <= n && ascii::EightAscii(p + i)) {  // a run of single bytes, a block at a time
        const std::size_t run = ascii::AsciiRunLength(bytes.substr(i, kProgressBlock));
        if (used + run <= kChunk) {
          ascii::Widen(buffer + used, bytes.substr(i, run));
          used += run;
        } else {
          units.append(buffer, used);
          used = 0;
          ascii::AppendWidened(units, bytes.substr(i, run));
        }
        meter.at(i + run);
        i += run;
      } else {
        buffer[used++] = static_cast<char16_t>(first);
        ++i;
      }
    } else if ((first & 0x20) != 0) {  // 1x1xxxxx: three bytes, 4 + 6 + 6 bits
      if (i + 2 >= n || !isContinuation(p[i + 1]) || !isContinuation(p[i + 2])) {
        return std::nullopt;
      }
      buffer[used++] = static_cast<char16_t>((first & 0x0F) << 12 | (p[i + 1] & 0x3Fu) << 6 |
                                             (p[i + 2] & 0x3Fu));
      i += 3;
    } else {  // 1x0xxxxx: two bytes, 5 + 6 bits
      if (i + 1 >= n || !isContinuation(p[i + 1])) return std::nullopt;
      buffer[used++] = static_cast<char16_t>((first & 0x1F) << 6 | (p[i + 1] & 0x3Fu));
      i += 2;
    }
  }
  units.append(buffer, used);
  meter.finish();
  return units;
}

}  // namespace

std::u16string CodePageToUtf16(std::string_view text) {
  if (!codepage::TablesHold()) return codepage::ExactCodePageToUtf16(text);
  return throughKernel<std::u16string, 1>(text, 1, codepage::StepsToUtf16, Cut::afterAscii);
}

std::string CodePageToUtf8(std::string_view text) {
  if (!codepage::TablesHold()) {
    std::string utf8;
    appendUtf8(utf8, codepage::ExactCodePageToUtf16(text));
    return utf8;
  }
  return throughKernel<std::string, codepage::kRoomUtf8PerStep>(text, 1.5, codepage::StepsToUtf8,
                                                                Cut::afterAscii);
}

std::string Utf16ToCodePage(std::u16string_view units) {
  if (!codepage::TablesHold()) return codepage::ExactUtf16ToCodePage(units);
  return throughKernel<std::string, codepage::kRoomBytesPerUnit>(
      units, 1, codepage::UnitsToCodePage, Cut::beforeOtherThanSurrogate);
}

std::string Utf8ToCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  return InTwoParts(
      bytes.size(), [&] { return utf8ToUnits(bytes); },
      [](const std::optional<std::u16string>& units) {
        return units ? Utf16ToCodePage(*units) : std::string();
      });
}

std::optional<std::string> Utf8TextToCodePage(std::string_view text) {
  if (!codepage::TablesHold()) return std::nullopt;
  return throughKernel<std::string, codepage::kRoomBytesPerUnit>(
      text, 0.7, codepage::Utf8TextToCodePage, Cut::beforeAscii);
}

std::optional<std::string> CodePageToUtf8Text(std::string_view text) {
  if (!codepage::TablesHold()) return std::nullopt;
  bool strays = false;
  std::string utf8 = throughKernel<std::string, codepage::kRoomUtf8PerStep>(
      text, 1.5, codepage::StepsToUtf8, Cut::afterAscii, &strays);
  if (strays) return std::nullopt;
  return utf8;
}

}  // namespace zelvora
