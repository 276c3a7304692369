#include "app/textview/TextContent.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>

#include "app/textview/Slices.h"

#if defined(__linux__)
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zelvora {

namespace {

// The passes go over blocks of 16 units with loops of a fixed count and no early exit, which the
// compiler turns into vector instructions; a block that holds something to look at is then
// gone over one unit at a time.
constexpr qsizetype kBlock = 16;

// Whether a block of bytes holds a byte the passes must look at: a control byte up to CR (line
// breaks among them) or a byte of 0x80 or above.
bool markedBytes(const unsigned char* __restrict in) {
  unsigned char marked = 0;
  for (qsizetype i = 0; i < kBlock; ++i) marked |= (in[i] <= '\r') | (in[i] >> 7);
  return marked != 0;
}

// The same, widening the block to UTF-16 on the way.
bool widenBlock(const unsigned char* __restrict in, char16_t* __restrict out) {
  unsigned char marked = 0;
  for (qsizetype i = 0; i < kBlock; ++i) {
    marked |= (in[i] <= '\r') | (in[i] >> 7);
    out[i] = in[i];
  }
  return marked != 0;
}

// Copies a block of UTF-16 and tells whether it holds a CR or LF.
bool copyBlock(const char16_t* __restrict in, char16_t* __restrict out) {
  char16_t marked = 0;
  for (qsizetype i = 0; i < kBlock; ++i) {
    marked |= (in[i] == u'\r') | (in[i] == u'\n');
    out[i] = in[i];
  }
  return marked != 0;
}

bool hasBreakOrCr(const char16_t* __restrict in) {
  char16_t marked = 0;
  for (qsizetype i = 0; i < kBlock; ++i) marked |= (in[i] == u'\r') | (in[i] == u'\n');
  return marked != 0;
}

// Narrows a block of UTF-16 to bytes; returns the OR of the units (above 0x7F: not ASCII).
char16_t narrowBlock(const char16_t* __restrict in, char* __restrict out) {
  char16_t all = 0;
  for (qsizetype i = 0; i < kBlock; ++i) {
    all |= in[i];
    out[i] = static_cast<char>(in[i]);
  }
  return all;
}

// The common tail of the passes from a text with any breaks: a unit that is a break (CR LF, a
// lone CR or a lone LF, starting at `in`) is written as one '\n' and its line start recorded.
// Returns the units of the source it used.
template <typename Unit>
qsizetype writeBreak(const Unit* in, const Unit* end, char16_t* out, const char16_t* begin,
                     TextContent& content) {
  qsizetype used = 1;
  if (*in == Unit('\r') && in + 1 != end && in[1] == Unit('\n'))
    used = 2;
  else
    content.breaksWereCrLf = false;
  *out = u'\n';
  content.lineStarts.push_back(out + 1 - begin);
  return used;
}

TextContent normalized(QStringView text) {
  TextContent content;
  content.text = UninitializedString(text.size());
  char16_t* const begin = reinterpret_cast<char16_t*>(content.text.data());
  char16_t* out = begin;
  const char16_t* in = text.utf16();
  const char16_t* const end = in + text.size();
  while (in != end) {
    if (end - in >= kBlock && !copyBlock(in, out)) {
      in += kBlock;
      out += kBlock;
      continue;
    }
    // Up to and through the first break (the block holds one unless it is the tail).
    while (in != end && *in != u'\r' && *in != u'\n') *out++ = *in++;
    if (in == end) break;
    in += writeBreak(in, end, out++, begin, content);
  }
  content.text.resize(out - begin);
  return content;
}

// The same over the string itself, from its first CR at `from` on (`content` has the line starts
// before it): a break never writes past the units it reads, so each line moves towards the start.
TextContent normalizedInPlace(QString text, qsizetype from, TextContent content) {
  char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
  char16_t* out = begin + from;
  const char16_t* in = out;
  const char16_t* const end = begin + text.size();
  while (in != end) {
    in += writeBreak(in, end, out++, begin, content);
    const char16_t* run = in;
    while (end - in >= kBlock && !hasBreakOrCr(in)) in += kBlock;
    while (in != end && *in != u'\r' && *in != u'\n') ++in;
    std::memmove(out, run, size_t(in - run) * sizeof(char16_t));
    out += in - run;
  }
  text.resize(out - begin);
  content.text = std::move(text);
  return content;
}

}  // namespace

bool HugePagesPayOff() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  static const bool payOff = [] {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    if (modes.find("[always]") == std::string::npos && modes.find("[madvise]") == std::string::npos)
      return false;
    // A guest that hands its free memory back to the host (a balloon device that reports free
    // pages, feature bit 5) gets each fresh huge page from the host again, 512 small pages at a
    // time, inside one fault: on such a machine a fresh 100 MiB took 3 to 5 times as long in
    // huge pages as in small ones faulted in side by side.
    const std::string balloons = "/sys/bus/virtio/drivers/virtio_balloon";
    if (DIR* folder = opendir(balloons.c_str())) {
      bool reports = false;
      while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, "virtio", 6) != 0) continue;
        std::ifstream features(balloons + "/" + entry->d_name + "/features");
        std::string bits;
        std::getline(features, bits);
        reports = reports || (bits.size() > 5 && bits[5] == '1');
      }
      closedir(folder);
      if (reports) return false;
    }
    return true;
  }();
  return payOff;
#else
  return false;
#endif
}

void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
  if (bytes < 2 * kHugePage || !HugePagesPayOff()) return;
  const std::uintptr_t from =
      (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  // Advice only: where the system has no huge pages to give, the buffer works as before.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

QString UninitializedString(qsizetype length) {
  QString text(length, Qt::Uninitialized);
  AdviseHugePages(text.data(), std::size_t(length) * sizeof(char16_t));
  return text;
}

// A text with LF breaks alone needs only its line starts; one with CR gets a string of its own,
// or has its breaks made '\n' where it lies when the string is its own already.
TextContent ContentFromUtf16(QString text) {
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* in = begin;
  const char16_t* const end = in + text.size();
  TextContent content;
  while (in != end) {
    if (end - in >= kBlock && !hasBreakOrCr(in)) {
      in += kBlock;
      continue;
    }
    if (*in == u'\r') {
      content.breaksWereCrLf = content.lineStarts.size() == 1;  // no lone LF before it
      return text.isDetached() ? normalizedInPlace(std::move(text), in - begin, std::move(content))
                               : normalized(text);
    }
    if (*in == u'\n') content.lineStarts.push_back(in + 1 - begin);
    ++in;
  }
  content.text = std::move(text);
  content.breaksWereCrLf = content.lineStarts.size() == 1;
  return content;
}

std::vector<qsizetype> LineStartsOf(QStringView text) {
  const char16_t* const begin = text.utf16();
  const char16_t* in = begin;
  const char16_t* const end = in + text.size();
  std::vector<qsizetype> starts{0};
  while (in != end) {
    if (end - in >= kBlock && !hasBreakOrCr(in)) {
      in += kBlock;
      continue;
    }
    if (*in == u'\n') starts.push_back(in + 1 - begin);
    ++in;
  }
  return starts;
}

TextContent ContentFromUtf16(QStringView text) {
  return normalized(text);
}

namespace {

// What the first pass over a slice of bytes found.
struct AsciiScan {
  qsizetype units = 0;  // characters the slice becomes
  qsizetype breaks = 0;
  bool ascii = true;
  bool crLf = true;
};

AsciiScan scanAscii(const unsigned char* in, const unsigned char* end) {
  AsciiScan scan;
  while (in != end) {
    if (end - in >= kBlock && !markedBytes(in)) {
      in += kBlock;
      scan.units += kBlock;
      continue;
    }
    while (in != end && *in > '\r' && *in < 0x80) {
      ++in;
      ++scan.units;
    }
    if (in == end) break;
    const unsigned char b = *in++;
    if (b >= 0x80) {
      scan.ascii = false;
      return scan;
    }
    ++scan.units;
    if (b == '\r' || b == '\n') {
      ++scan.breaks;
      if (b == '\r' && in != end && *in == '\n')
        ++in;
      else
        scan.crLf = false;
    }
  }
  return scan;
}

// The second pass: the slice's characters from `out` on, its line starts from `starts` on
// (`base` is the position of the slice's first character in the whole text); where both ended.
struct Written {
  char16_t* out;
  qsizetype* starts;
};
Written writeAscii(const unsigned char* in, const unsigned char* end, char16_t* out, qsizetype base,
                   qsizetype* starts) {
  char16_t* const first = out;
  while (in != end) {
    // A block with a break in it is widened whole and then written again a unit at a time, so
    // it may write a few units past its own; with another block after it, those units are this
    // call's own to write again, never those of the slice beside it.
    if (end - in >= 2 * kBlock && !widenBlock(in, out)) {
      in += kBlock;
      out += kBlock;
      continue;
    }
    while (in != end && *in > '\r') *out++ = *in++;
    if (in == end) break;
    const unsigned char b = *in++;
    if (b == '\r' || b == '\n') {
      if (b == '\r' && in != end && *in == '\n') ++in;
      *out++ = u'\n';
      *starts++ = base + (out - first);
    } else {
      *out++ = b;
    }
  }
  return {out, starts};
}

// How much of a large source a slice writes before giving the source's pages behind it back.
constexpr std::ptrdiff_t kReleaseStretch = std::ptrdiff_t(1) << 20;

// Gives the whole pages of [from, to) back to the system; reading them afterwards gives zeros.
void ReleasePages(const unsigned char* from, const unsigned char* to) {
#if defined(__linux__)
  static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

// Two passes over slices side by side: the first counts the characters and line breaks of each
// slice (and looks for bytes above 0x7F), so that the second writes every slice straight into
// its place in a string of the exact length, a stretch at a time, giving back the bytes' pages
// behind it when told to.
std::optional<TextContent> contentFromAscii(std::string_view bytes, bool release) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = qsizetype(bytes.size());
  const int slices = SlicesFor(n);
  std::vector<qsizetype> cut(size_t(slices) + 1, n);
  for (int s = 0; s < slices; ++s) {
    qsizetype at = n / slices * s;
    if (at > 0 && at < n && data[at - 1] == '\r' && data[at] == '\n') ++at;  // a pair stays whole
    cut[size_t(s)] = at;
  }
  std::vector<AsciiScan> scans(static_cast<size_t>(slices));
  RunSlices(slices, [&](int s) {
    scans[size_t(s)] = scanAscii(data + cut[size_t(s)], data + cut[size_t(s) + 1]);
  });
  TextContent content;
  qsizetype units = 0, breaks = 0;
  for (const AsciiScan& scan : scans) {
    if (!scan.ascii) return std::nullopt;
    units += scan.units;
    breaks += scan.breaks;
    content.breaksWereCrLf = content.breaksWereCrLf && scan.crLf;
  }
  content.text = UninitializedString(units);
  content.lineStarts.assign(size_t(breaks) + 1, 0);
  content.ascii = true;
  std::vector<qsizetype> base(static_cast<size_t>(slices), 0), firstStart(base);
  for (int s = 1; s < slices; ++s) {
    base[size_t(s)] = base[size_t(s) - 1] + scans[size_t(s) - 1].units;
    firstStart[size_t(s)] = firstStart[size_t(s) - 1] + scans[size_t(s) - 1].breaks;
  }
  char16_t* const out = reinterpret_cast<char16_t*>(content.text.data());
  qsizetype* const starts = content.lineStarts.data() + 1;
  RunSlices(slices, [&](int s) {
    const size_t k = size_t(s);
    const unsigned char* in = data + cut[k];
    char16_t* o = out + base[k];
    qsizetype* st = starts + firstStart[k];
    while (in != data + cut[k + 1]) {
      const unsigned char* stretchEnd =
          in + std::min<std::ptrdiff_t>(kReleaseStretch, data + cut[k + 1] - in);
      // A CR LF pair stays in one stretch.
      if (stretchEnd != data + cut[k + 1] && stretchEnd[-1] == '\r' && *stretchEnd == '\n')
        ++stretchEnd;
      const Written w = writeAscii(in, stretchEnd, o, o - out, st);
      o = w.out;
      st = w.starts;
      if (release) ReleasePages(in, stretchEnd);
      in = stretchEnd;
    }
  });
  return content;
}

}  // namespace

std::optional<TextContent> ContentFromAscii(std::string_view bytes) {
  return contentFromAscii(bytes, false);
}

std::optional<TextContent> ContentFromAscii(std::string&& bytes) {
  std::optional<TextContent> content = contentFromAscii(bytes, true);
  if (content) std::string().swap(bytes);
  return content;
}

bool MayBeAscii(QStringView text, const std::vector<qsizetype>& lineStarts) {
  const char16_t* const units = text.utf16();
  const qsizetype firstEnd = lineStarts.size() > 1 ? lineStarts[1] - 1 : text.size();
  return std::none_of(units, units + std::min<qsizetype>(firstEnd, 4096),
                      [](char16_t u) { return u >= 0x80; });
}

// Each slice packs its stretch of the text; the character at position p goes to byte p + l, l
// being its line (after the l CR LF before it), and a line break to the CR LF there.
bool WriteAsciiWithCrLf(QStringView text, const std::vector<qsizetype>& lineStarts, char* out) {
  const char16_t* const units = text.utf16();
  const qsizetype n = text.size();
  const qsizetype lines = qsizetype(lineStarts.size());
  const int slices = SlicesFor(n);
  std::vector<char16_t> seen(static_cast<size_t>(slices), 0);
  RunSlices(slices, [&](int s) {
    const qsizetype from = n / slices * s;
    const qsizetype to = s + 1 < slices ? n / slices * (s + 1) : n;
    qsizetype line = qsizetype(std::upper_bound(lineStarts.begin(), lineStarts.end(), from) -
                               lineStarts.begin()) -
                     1;
    char16_t all = 0;
    for (qsizetype at = from; at < to && all < 0x80; ++line) {
      const qsizetype lineEnd = line + 1 < lines ? lineStarts[size_t(line + 1)] - 1 : n;
      const qsizetype stop = std::min(lineEnd, to);
      char* o = out + at + line;
      for (; stop - at >= kBlock; at += kBlock, o += kBlock) all |= narrowBlock(units + at, o);
      for (; at < stop; ++at) {
        all |= units[at];
        *o++ = static_cast<char>(units[at]);
      }
      if (at == lineEnd && at < to) {
        o[0] = '\r';
        o[1] = '\n';
        ++at;
      }
    }
    seen[size_t(s)] = all;
  });
  return std::none_of(seen.begin(), seen.end(), [](char16_t all) { return all >= 0x80; });
}

std::optional<std::string> AsciiWithCrLf(QStringView text,
                                         const std::vector<qsizetype>& lineStarts) {
  if (!MayBeAscii(text, lineStarts)) return std::nullopt;
  std::string bytes(AsciiLengthWithCrLf(text, lineStarts), '\0');
  if (!WriteAsciiWithCrLf(text, lineStarts, bytes.data())) return std::nullopt;
  return bytes;
}

ByteBlock::ByteBlock(std::size_t size) : data_(static_cast<char*>(std::malloc(size ? size : 1))) {
  if (data_ == nullptr) throw std::bad_alloc();
  size_ = size;
  AdviseHugePages(data_, size);
}

ByteBlock::~ByteBlock() {
  std::free(data_);
}

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

}  // namespace zelvora
