// The code-page layer over glibc iconv, and the UTF-8 form of the pane text.
//
// The exact steps: runs of ASCII are copied without iconv; every other run goes through iconv
// whole, and a run that iconv refuses anywhere is converted again one character at a time, so
// that what iconv refuses is replaced instead of stopping the conversion (iconv does not always
// leave its input at the refused bytes, so nothing after a refusal is trusted). A byte that
// starts no character costs only itself: the conversion goes on at the next byte as at the start
// of a text, so every character of the code page converts to its own units wherever it stands.
//
// The routines take the same steps in one pass over the text, from what iconv answered earlier,
// once per thread, for each byte, pair of bytes or unit on its own (below). A run that meets an
// answer they cannot use takes the exact steps.

#include <iconv.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "codecs/AsciiKernels.h"
#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/ConvBaseX.h"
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

// What iconv answered for each byte, pair of bytes and unit it was asked about on its own,
// remembered per thread. The code page is stateless, so iconv converts a run as the characters of
// it one after another, and a character that is refused stays refused whatever follows it.
// Answers of one unit per byte or pair of bytes, and of one or two bytes per unit, are used; a
// pair that iconv finds cut short (a character of three bytes or more) or any other answer sends
// its run to the exact steps.
constexpr std::uint32_t kUnasked = 0;
constexpr unsigned kAnsweredBit = 20;
constexpr std::uint32_t kAnswered = 1u << kAnsweredBit;  // with the unit, or the bytes and count
constexpr std::uint32_t kRefused = 1u << 21;
constexpr std::uint32_t kUnusable = 1u << 22;

std::uint32_t answerOfBytes(const unsigned char* bytes, std::size_t count) {
  char16_t units[kLongestCharacter];
  bool cutShort = false;
  const std::ptrdiff_t length =
      toUtf16().convert(reinterpret_cast<const char*>(bytes), count, reinterpret_cast<char*>(units),
                        sizeof(units), &cutShort);
  if (length == static_cast<std::ptrdiff_t>(sizeof(char16_t))) return kAnswered | units[0];
  // A lone lead byte is cut short too; only a pair that is must go the exact way.
  if (length < 0 && (count == 1 || !cutShort)) return kRefused;
  return kUnusable;
}

// A step of the conversion to units, as it is remembered: the unit, whether it takes the byte
// after its own (a pair), and whether some answer cannot be used (kStepUnusable), with kStepKnown
// set so that 0 means not yet worked out.
constexpr std::uint32_t kStepPair = 1u << 16;
constexpr std::uint32_t kStepUnusable = 1u << 17;
constexpr std::uint32_t kStepKnown = 1u << 18;

struct Answers {
  // The exact steps copy ASCII outside a run and ask iconv for it inside one: the one-pass
  // conversion reads it as itself, which it checks once.
  Answers() {
    for (unsigned b = 0; b < 0x80; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      bytes[b] = answerOfBytes(&byte, 1);
      asciiIsItself = asciiIsItself && bytes[b] == (kAnswered | b);
      alone[b] = kStepKnown | b;
    }
  }
  bool asciiIsItself = true;
  std::array<std::uint32_t, 0x100> bytes{};  // [byte]: iconv's answer for it alone
  // [byte]: the step of a byte at the end of the text, which has no pair to try.
  std::array<std::uint32_t, 0x100> alone{};
  // [lead - 0x80][next]: the step of a byte of 0x80 and above with the byte after it.
  std::vector<std::uint32_t> steps = std::vector<std::uint32_t>(0x80 * 0x100, 0);
  std::vector<std::uint32_t> units;  // [unit]

  std::uint32_t byte(unsigned char b) {
    std::uint32_t& answer = bytes[b];
    if (answer == kUnasked) answer = answerOfBytes(&b, 1);
    return answer;
  }

  // The byte alone when iconv takes it alone, else the private-use unit of the byte.
  std::uint32_t stepAlone(unsigned char b) {
    std::uint32_t& step = alone[b];
    if (step == 0) step = stepOf(byte(b), b);
    return step;
  }

  // The byte alone when iconv takes it alone, else the pair when iconv takes the pair, else the
  // private-use unit of the byte. An ASCII byte is looked up as if its bit 0x80 were set (the
  // conversion takes it as itself), so that every byte has a step to look up.
  std::uint32_t stepWithNext(unsigned char b, unsigned char next) {
    std::uint32_t& step = steps[(b & 0x7Fu) << 8 | next];
    if (step == 0) step = pairStep(static_cast<unsigned char>(b | 0x80), next);
    return step;
  }

 private:
  static std::uint32_t stepOf(std::uint32_t answer, unsigned char b) {
    if ((answer & kAnswered) != 0) return kStepKnown | (answer & 0xFFFF);
    if ((answer & kUnusable) != 0) return kStepKnown | kStepUnusable;
    return kStepKnown | (kByteUnitBase + b);
  }

  std::uint32_t pairStep(unsigned char b, unsigned char next) {
    const std::uint32_t first = byte(b);
    if ((first & kRefused) == 0) return stepOf(first, b);
    const unsigned char both[2] = {b, next};
    const std::uint32_t answer = answerOfBytes(both, 2);
    if ((answer & kAnswered) != 0) return kStepKnown | kStepPair | (answer & 0xFFFF);
    return stepOf(answer == kRefused ? kRefused : kUnusable, b);
  }
};

Answers& answers() {
  thread_local Answers remembered;
  return remembered;
}

std::uint32_t unitAnswer(Answers& a, char16_t unit) {
  if (a.units.empty()) a.units.assign(0x10000, kUnasked);
  std::uint32_t& answer = a.units[unit];
  if (answer == kUnasked) {
    unsigned char bytes[2 * kLongestCharacter];
    const std::ptrdiff_t count =
        fromUtf16().convert(reinterpret_cast<const char*>(&unit), sizeof(unit),
                            reinterpret_cast<char*>(bytes), sizeof(bytes));
    answer = count == 1   ? kAnswered | 1u << 16 | bytes[0]
             : count == 2 ? kAnswered | 2u << 16 | bytes[0] | bytes[1] << 8
             : count < 0  ? kRefused
                          : kUnusable;
  }
  return answer;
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

// Where the units of the pane text go: into UTF-16, or each on its own into UTF-8 (one, two or
// three bytes, surrogates three each). A step writes into room() and tells commit() how many
// units it wrote; a run of ASCII goes in whole. Both gather their output in a buffer that they
// append when it is full, so that short runs cost no call of their own.
constexpr std::size_t kSinkRoom = 4096;  // units of room that a step may ask for at most

class Utf16Sink {
 public:
  explicit Utf16Sink(std::size_t size) { out_.reserve(size); }
  char16_t* room(std::size_t units) {
    if (used_ + units > kBuffer) flush();
    return buffer_ + used_;
  }
  void commit(std::size_t units) { used_ += units; }
  void putAscii(std::string_view run) {
    if (run.size() > kSinkRoom) {
      flush();
      ascii::AppendWidened(out_, run);
      return;
    }
    ascii::Widen(room(run.size()), run);
    commit(run.size());
  }
  std::u16string take() {
    flush();
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kBuffer = 4 * kSinkRoom;
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }
  std::u16string out_;
  char16_t buffer_[kBuffer];
  std::size_t used_ = 0;
};

class Utf8Sink {
 public:
  explicit Utf8Sink(std::size_t size) { out_.reserve(size); }
  char16_t* room(std::size_t) { return units_; }
  void commit(std::size_t count) {
    if (used_ + 3 * count > kBuffer) flush();
    for (std::size_t m = 0; m < count; ++m) {
      // The three forms chosen by masks (c >= 0x80 and c >= 0x800 by the sign of a
      // difference), since which a unit takes is not predictable.
      const std::uint32_t c = units_[m];
      const std::uint32_t atLeast2 = ((c - 0x80) >> 31) ^ 1;
      const std::uint32_t atLeast3 = ((c - 0x800) >> 31) ^ 1;
      const std::uint32_t two = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8;
      const std::uint32_t three =
          (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
      const std::uint32_t bytes = (c & (atLeast2 - 1)) |
                                  (two & (0u - (atLeast2 & (atLeast3 ^ 1)))) |
                                  (three & (0u - atLeast3));
      std::memcpy(buffer_ + used_, &bytes, 4);
      used_ += 1 + atLeast2 + atLeast3;
    }
  }
  // Units that are no step of the one pass (the exact steps' result), a room at a time.
  void put(std::u16string_view units) {
    for (std::size_t k = 0; k < units.size(); k += kSinkRoom) {
      const std::size_t n = std::min(kSinkRoom, units.size() - k);
      std::copy_n(units.data() + k, n, room(n));
      commit(n);
    }
  }
  void putAscii(std::string_view run) {
    if (run.size() > kSinkRoom) {
      flush();
      out_.append(run);
      return;
    }
    if (used_ + run.size() > kBuffer) flush();
    std::memcpy(buffer_ + used_, run.data(), run.size());
    used_ += run.size();
  }
  std::string take() {
    flush();
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kBuffer = 4 * 3 * kSinkRoom + 4;
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }
  std::string out_;
  char16_t units_[kSinkRoom];
  char buffer_[kBuffer];
  std::size_t used_ = 0;
};

// Bytes per pass of the one-pass conversion below.
constexpr std::size_t kPassBlock = 1024;

// The units of the text as the exact steps give them, into the sink; false, having put nothing
// that counts, when some byte or pair has an answer that cannot be used.
//
// The exact steps convert the text one position at a time, each step starting afresh: an ASCII
// byte as itself; a byte of 0x80 and above alone when iconv takes it alone, else with the byte
// after it when iconv takes the pair, else as the byte's private-use unit, the next byte starting
// the next step. Every position is answered as if a step began there, without a branch on the
// bytes, and the walk from step to step is one bit carried along. A block ends early where eight
// ASCII bytes begin a step, which go to the sink whole; a run of pairs that iconv takes goes
// first.
template <typename Sink>
bool convertToUnits(std::string_view text, Sink& sink) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  Answers& known = answers();
  if (!known.asciiIsItself) return false;
  static_assert(kPassBlock <= kSinkRoom);
  ProgressMeter meter(n);
  std::size_t i = 0;  // where a step begins
  while (i < n) {
    meter.at(i);
    if (i + 8 <= n && ascii::EightAscii(p + i)) {
      const std::size_t run = ascii::AsciiRunLength(text.substr(i, kProgressBlock));
      sink.putAscii(text.substr(i, run));
      i += run;
      continue;
    }
    {
      // Double-byte characters that iconv takes as pairs, one after another: most text of the
      // code page, which goes faster with a branch on each than with the masks below.
      char16_t* const units = sink.room(kPassBlock);
      std::size_t count = 0;
      while (count < kPassBlock && i + 1 < n && p[i] >= 0x80) {
        const std::uint32_t step = known.stepWithNext(p[i], p[i + 1]);
        if ((step & (kStepPair | kStepUnusable)) != kStepPair) break;
        units[count++] = static_cast<char16_t>(step);
        i += 2;
      }
      sink.commit(count);
      if (count != 0) continue;
    }
    const std::size_t limit = std::min(n, i + kPassBlock);
    std::uint32_t unusable = 0;
    char16_t* const walked = sink.room(kPassBlock);
    // Masks and bit operations rather than branches throughout: which way a random byte goes is
    // not predictable. Every position's step is worked out; a position is a step of the walk
    // unless the step before it took a pair, and only those are written.
    unsigned visited = 1;
    std::size_t count = 0;
    std::size_t j = i;
    while (j < limit) {
      const unsigned b = p[j];
      const unsigned hasNext = j + 1 < n ? 1 : 0;
      const unsigned next = hasNext != 0 ? p[j + 1] : 0;
      const std::uint32_t withNext =
          known.stepWithNext(static_cast<unsigned char>(b), static_cast<unsigned char>(next));
      const std::uint32_t byItself = known.stepAlone(static_cast<unsigned char>(b));
      const std::uint32_t paired = 0u - ((b >> 7) & hasNext);  // a high byte with one after it
      const std::uint32_t step = (withNext & paired) | (byItself & ~paired);
      unusable |= step;
      walked[count] = static_cast<char16_t>(step);
      count += visited;
      visited = (visited & (step >> 16 & 1)) ^ 1;
      ++j;
      if (j + 8 <= n && (visited & (ascii::EightAscii(p + j) ? 1u : 0u)) != 0) break;
    }
    if ((unusable & kStepUnusable) != 0) return false;
    sink.commit(count);
    // The walk goes on at j, or one byte after it when the step before took a pair.
    i = j + (visited ^ 1);
  }
  meter.finish();
  return true;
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
  Utf16Sink sink(text.size());
  if (convertToUnits(text, sink)) return sink.take();
  return codepage::ExactCodePageToUtf16(text);
}

std::string CodePageToUtf8(std::string_view text) {
  Utf8Sink sink(text.size());
  if (convertToUnits(text, sink)) return sink.take();
  Utf8Sink exact(text.size());
  exact.put(codepage::ExactCodePageToUtf16(text));
  return exact.take();
}

// Each unit of a run is converted as the exact steps convert it one at a time: into the bytes
// iconv gives for it, else into the byte it stands for, else into "?". A run with a surrogate
// takes the exact steps, which read a pair of surrogates together.
std::string Utf16ToCodePage(std::u16string_view units) {
  const char16_t* p = units.data();
  const std::size_t n = units.size();
  Answers& known = answers();
  std::string result;
  result.reserve(n);
  char buffer[2 * kChunk + 2];
  std::size_t used = 0;
  ProgressMeter meter(n);
  std::size_t i = 0;
  while (i < n) {
    meter.at(i);
    if (used >= 2 * kChunk) {
      result.append(buffer, used);
      used = 0;
    }
    if (p[i] < 0x80) {
      if (i + 8 <= n && ascii::EightAscii(p + i)) {
        const std::size_t run = ascii::AsciiRunLength(units.substr(i, kProgressBlock));
        if (used + run <= 2 * kChunk) {
          ascii::Narrow(buffer + used, units.substr(i, run));
          used += run;
        } else {
          result.append(buffer, used);
          used = 0;
          ascii::AppendNarrowed(result, units.substr(i, run));
        }
        i += run;
      } else {
        buffer[used++] = static_cast<char>(p[i++]);
      }
      continue;
    }
    const std::size_t end = runEnd(p, n, i);
    const std::size_t runStart = result.size() + used;
    std::size_t k = i;
    for (; k < end; ++k) {
      const char16_t unit = p[k];
      if (unit >= 0xD800 && unit <= 0xDFFF) break;
      const std::uint32_t answer = unitAnswer(known, unit);
      if ((answer & kUnusable) != 0) break;
      if ((answer & kAnswered) != 0) {
        const auto pair = static_cast<std::uint16_t>(answer & 0xFFFF);
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(buffer + used, &pair, 2);
        used += answer >> 16 & 3;
      } else {
        buffer[used++] = unit >= kFirstByteUnit && unit <= kLastByteUnit
                             ? static_cast<char>(unit - kByteUnitBase)
                             : '?';
      }
      if (used >= 2 * kChunk) {
        result.append(buffer, used);
        used = 0;
      }
    }
    if (k < end) {
      result.append(buffer, used);
      used = 0;
      result.resize(runStart);
      appendRunInCodePage(units.substr(i, end - i), result);
    }
    i = end;
  }
  result.append(buffer, used);
  meter.finish();
  return result;
}

std::string Utf8ToCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  return InTwoParts(
      bytes.size(), [&] { return utf8ToUnits(bytes); },
      [](const std::optional<std::u16string>& units) {
        return units ? Utf16ToCodePage(*units) : std::string();
      });
}

}  // namespace zelvora
