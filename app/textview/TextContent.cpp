#include "app/textview/TextContent.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/textview/Slices.h"
#include "codecs/CodePage.h"

#if defined(__linux__)
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zelvora {

namespace {

// The passes go over blocks of 64 units with loops of a fixed count and no early exit, which the
// compiler turns into vector instructions (accumulated in the units' own width); a block that
// holds a line break is then gone over one unit at a time.
constexpr std::ptrdiff_t kBlock = 64;

// Whether a block holds a CR or LF; every unit is ORed into `all` on the way.
template <typename Unit>
bool breakIn(const Unit* __restrict in, unsigned& all) {
  Unit marked = 0, seen = 0;
  for (std::ptrdiff_t i = 0; i < kBlock; ++i) {
    seen |= in[i];
    marked |= Unit(in[i] == Unit('\r')) | Unit(in[i] == Unit('\n'));
  }
  all |= seen;
  return marked != 0;
}

// What the first pass over a piece found.
struct Scan {
  qsizetype breaks = 0;
  qsizetype lone = 0;   // breaks that are a lone CR or a lone LF, each a byte short of CR LF
  unsigned all = 0;     // every unit ORed
  qsizetype zero = -1;  // where the first zero byte stands in the piece (bytes only)
};

template <typename Unit>
Scan scanBreaks(const Unit* in, const Unit* end) {
  Scan scan;
  while (in != end) {
    if (end - in >= kBlock && !breakIn(in, scan.all)) {
      in += kBlock;
      continue;
    }
    while (in != end && *in != Unit('\r') && *in != Unit('\n')) scan.all |= *in++;
    if (in == end) break;
    const Unit b = *in++;
    ++scan.breaks;
    if (b == Unit('\r') && in != end && *in == Unit('\n'))
      ++in;
    else
      ++scan.lone;
  }
  return scan;
}

// One byte of a piece: a break is counted (CR LF as one, the LF taken along even past `stop`);
// returns where the next byte is.
const unsigned char* countBreak(const unsigned char* in, const unsigned char* end, Scan& scan) {
  if (*in == '\r') {
    ++scan.breaks;
    if (in + 1 != end && in[1] == '\n') return in + 2;
    ++scan.lone;
  } else if (*in == '\n') {
    ++scan.breaks;
    ++scan.lone;
  }
  return in + 1;
}

// Bytes: blocks without a break are only ORed; a block with one is gone over a byte at a time.
template <>
Scan scanBreaks(const unsigned char* in, const unsigned char* end) {
  Scan scan;
  const unsigned char* const first = in;
  unsigned char all = 0;
  const auto noteZero = [&](const unsigned char* from, std::size_t count) {
    if (scan.zero >= 0) return;
    if (const void* zero = std::memchr(from, 0, count))
      scan.zero = static_cast<const unsigned char*>(zero) - first;
  };
  while (end - in >= kBlock) {
    unsigned char seen = 0, marked = 0, zeroed = 0;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) {
      seen |= in[i];
      marked |= (in[i] == '\r') | (in[i] == '\n');
      zeroed |= in[i] == 0;
    }
    all |= seen;
    if (zeroed != 0) noteZero(in, kBlock);
    if (marked == 0) {
      in += kBlock;
      continue;
    }
    const unsigned char* const stop = in + kBlock;
    while (in < stop) in = countBreak(in, end, scan);
  }
  noteZero(in, std::size_t(end - in));
  for (; in < end; in = countBreak(in, end, scan)) all |= *in;
  scan.all = all;
  return scan;
}

// The line starts of a piece whose breaks are CR LF alone, from `starts` on; `base` is the
// piece's position in the whole text.
void writeStarts(const unsigned char* in, const unsigned char* end, qsizetype base,
                 qsizetype* starts) {
  const unsigned char* at = in;
  while (const void* lf = std::memchr(at, '\n', std::size_t(end - at))) {
    at = static_cast<const unsigned char*>(lf) + 1;
    *starts++ = base + (at - in);
  }
}

// The piece written to `out` as bytes (units below 0x80 alone, when they are UTF-16) with every
// break CR LF, and its line starts from `starts` on.
template <typename Unit>
void writeNormalized(const Unit* in, const Unit* end, char* out, qsizetype base,
                     qsizetype* starts) {
  char* const first = out;
  unsigned all = 0;
  while (in != end) {
    if (end - in >= kBlock && !breakIn(in, all)) {
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) out[i] = char(in[i]);
      in += kBlock;
      out += kBlock;
      continue;
    }
    const Unit b = *in++;
    if (b != Unit('\r') && b != Unit('\n')) {
      *out++ = char(b);
      continue;
    }
    if (b == Unit('\r') && in != end && *in == Unit('\n')) ++in;
    *out++ = '\r';
    *out++ = '\n';
    *starts++ = base + (out - first);
  }
}

// Room for a text of `size` bytes and an eighth more: typing into a large text written whole
// then moves nothing for a while. The pages of the room are not touched until used.
void sizeWithRoom(std::string& text, std::size_t size) {
  text.reserve(size + size / 8 + 16);
  text.assign(size, '\0');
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

// Where a text of n bytes or units is cut into `slices` pieces: never inside a CR LF pair, nor
// inside what `joined(at)` says belongs together with the unit before it.
template <typename Joined>
std::vector<qsizetype> cutsFor(qsizetype n, int slices, Joined joined) {
  std::vector<qsizetype> cut(std::size_t(slices) + 1, n);
  cut[0] = 0;
  for (int s = 1; s < slices; ++s) {
    qsizetype at = std::max(cut[std::size_t(s) - 1], n / slices * s);
    if (at > 0 && at < n && joined(at)) ++at;
    cut[std::size_t(s)] = std::min(at, n);
  }
  return cut;
}

// Pieces of bytes (no CR LF pair astride two) made one content: the first pass scans each piece,
// the second writes each piece's line starts, and its bytes with every break CR LF, into its
// place. `whole`, when given, is the string the pieces lie in, one after the other: it becomes
// the content's text when its breaks are CR LF already, else its pages are given back behind the
// copy. `done(k)` is called once piece k has been written. When `zero` is given and the pieces
// hold a zero byte, nothing is built: *zero is its place, counted from the first piece's start.
template <typename Done>
TextContent contentOfPieces(const std::vector<std::string_view>& pieces, std::string* whole,
                            Done done, std::size_t* zero = nullptr) {
  const std::size_t count = pieces.size();
  std::vector<Scan> scans(count);
  const auto bytesOf = [&](std::size_t k) {
    return reinterpret_cast<const unsigned char*>(pieces[k].data());
  };
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    scans[k] = scanBreaks(bytesOf(k), bytesOf(k) + pieces[k].size());
  });
  for (std::size_t k = 0; zero != nullptr && k < count; ++k) {
    if (scans[k].zero < 0) continue;
    *zero = std::size_t(bytesOf(k) - bytesOf(0) + scans[k].zero);
    return TextContent();
  }
  TextContent content;
  std::vector<qsizetype> base(count + 1, 0), firstStart(count + 1, 0);
  unsigned all = 0;
  for (std::size_t k = 0; k < count; ++k) {
    base[k + 1] = base[k] + qsizetype(pieces[k].size()) + scans[k].lone;
    firstStart[k + 1] = firstStart[k] + scans[k].breaks;
    content.breaksWereCrLf = content.breaksWereCrLf && scans[k].lone == 0;
    all |= scans[k].all;
  }
  content.ascii = all < 0x80;
  content.lineStarts.assign(std::size_t(firstStart[count]) + 1, 0);
  qsizetype* const starts = content.lineStarts.data() + 1;
  const bool adopt = whole != nullptr && content.breaksWereCrLf;
  if (!adopt) {
    sizeWithRoom(content.text, std::size_t(base[count]));
  }
  char* const out = adopt ? whole->data() : content.text.data();
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    const unsigned char* in = bytesOf(k);
    const unsigned char* const end = in + pieces[k].size();
    if (adopt) {
      if (scans[k].breaks > 0) writeStarts(in, end, base[k], starts + firstStart[k]);
      return;
    }
    char* o = out + base[k];
    qsizetype* st = starts + firstStart[k];
    while (in != end) {
      const unsigned char* stretchEnd = in + std::min<std::ptrdiff_t>(kReleaseStretch, end - in);
      // A CR LF pair stays in one stretch.
      if (stretchEnd != end && stretchEnd[-1] == '\r' && *stretchEnd == '\n') ++stretchEnd;
      const Scan stretch = scanBreaks(in, stretchEnd);
      writeNormalized(in, stretchEnd, o, o - out, st);
      o += (stretchEnd - in) + stretch.lone;
      st += stretch.breaks;
      if (whole != nullptr) ReleasePages(in, stretchEnd);
      in = stretchEnd;
    }
    done(k);
  });
  if (adopt) content.text = std::move(*whole);
  return content;
}

std::vector<std::string_view> slicesOf(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = qsizetype(bytes.size());
  const std::vector<qsizetype> cut = cutsFor(
      n, SlicesFor(n), [&](qsizetype at) { return data[at - 1] == '\r' && data[at] == '\n'; });
  std::vector<std::string_view> pieces;
  for (std::size_t k = 0; k + 1 < cut.size(); ++k)
    pieces.push_back(bytes.substr(std::size_t(cut[k]), std::size_t(cut[k + 1] - cut[k])));
  return pieces;
}

// A text of units below 0x80 alone (ASCII, the same in the pane code page) written straight into
// its bytes, in two passes over the slices cut at `cut`; nullopt when a unit is 0x80 or above.
std::optional<TextContent> asciiContent(const char16_t* units, const std::vector<qsizetype>& cut) {
  const std::size_t count = cut.size() - 1;
  std::vector<Scan> scans(count);
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    scans[k] = scanBreaks(units + cut[k], units + cut[k + 1]);
  });
  TextContent content;
  std::vector<qsizetype> base(count + 1, 0), firstStart(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k) {
    if (scans[k].all >= 0x80) return std::nullopt;
    base[k + 1] = base[k] + (cut[k + 1] - cut[k]) + scans[k].lone;
    firstStart[k + 1] = firstStart[k] + scans[k].breaks;
    content.breaksWereCrLf = content.breaksWereCrLf && scans[k].lone == 0;
  }
  content.lineStarts.assign(std::size_t(firstStart[count]) + 1, 0);
  sizeWithRoom(content.text, std::size_t(base[count]));
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    writeNormalized(units + cut[k], units + cut[k + 1], content.text.data() + base[k], base[k],
                    content.lineStarts.data() + 1 + firstStart[k]);
  });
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

TextContent ContentFromBytes(std::string&& bytes) {
  std::size_t zero = std::string::npos;
  TextContent content = ContentFromResult(bytes, zero);
  if (zero != std::string::npos) {
    bytes.resize(zero);
    content = contentOfPieces(slicesOf(bytes), &bytes, [](std::size_t) {});
  }
  std::string().swap(bytes);
  return content;
}

// The first pass looks for a zero byte as it looks for the breaks.
TextContent ContentFromResult(std::string& bytes, std::size_t& zero) {
  zero = std::string::npos;
  TextContent content = contentOfPieces(
      slicesOf(bytes), &bytes, [](std::size_t) {}, &zero);
  if (zero == std::string::npos) {
    std::string().swap(bytes);
    return content;
  }
  return contentOfPieces(slicesOf(std::string_view(bytes).substr(0, zero)), nullptr,
                         [](std::size_t) {});
}

TextContent ContentFromBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  return contentOfPieces(slicesOf(bytes), nullptr, [](std::size_t) {});
}

// Slices of the text are converted side by side, and then written into their places; a slice
// never ends inside a surrogate pair or a CR LF pair.
TextContent ContentFromUtf16(QStringView text) {
  const char16_t* const units = text.utf16();
  const qsizetype n = text.size();
  const std::vector<qsizetype> cut = cutsFor(n, SlicesFor(n), [&](qsizetype at) {
    return (QChar::isLowSurrogate(units[at]) && QChar::isHighSurrogate(units[at - 1])) ||
           (units[at - 1] == u'\r' && units[at] == u'\n');
  });
  const std::size_t count = cut.size() - 1;
  if (std::optional<TextContent> ascii = asciiContent(units, cut)) return std::move(*ascii);
  std::vector<std::string> converted(count);
  std::vector<std::exception_ptr> failed(count);
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    try {
      converted[k] =
          Utf16ToCodePage(std::u16string_view(units + cut[k], std::size_t(cut[k + 1] - cut[k])));
    } catch (...) {
      failed[k] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
  if (count == 1) return contentOfPieces({converted[0]}, &converted[0], [](std::size_t) {});
  std::vector<std::string_view> pieces(converted.begin(), converted.end());
  return contentOfPieces(pieces, nullptr, [&](std::size_t k) { std::string().swap(converted[k]); });
}

// Slices cut between UTF-8 sequences and CR LF pairs, each converted by the code-page layer; where
// its tables do not hold, through UTF-16 a stretch of about a MiB at a time, so that the UTF-16
// is never held whole.
TextContent ContentFromUtf8(std::string_view utf8) {
  const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
  const qsizetype n = qsizetype(utf8.size());
  const auto continues = [&](qsizetype at) { return (data[at] & 0xC0) == 0x80; };
  const std::vector<qsizetype> cut = cutsFor(n, SlicesFor(n), [&](qsizetype at) {
    return continues(at) || (data[at - 1] == '\r' && data[at] == '\n');
  });
  // A cut moves past a whole sequence: the bytes that continue it.
  std::vector<qsizetype> cuts = cut;
  for (std::size_t k = 1; k + 1 < cuts.size(); ++k)
    while (cuts[k] < n && continues(cuts[k])) ++cuts[k];
  const std::size_t count = cuts.size() - 1;
  std::vector<std::string_view> pieces;
  for (std::size_t k = 0; k < count; ++k)
    pieces.push_back(utf8.substr(std::size_t(cuts[k]), std::size_t(cuts[k + 1] - cuts[k])));
  std::vector<Scan> scans(count);
  RunSlices(int(count), [&](int s) {
    const auto* in = reinterpret_cast<const unsigned char*>(pieces[std::size_t(s)].data());
    scans[std::size_t(s)] = scanBreaks(in, in + pieces[std::size_t(s)].size());
  });
  if (std::all_of(scans.begin(), scans.end(), [](const Scan& scan) { return scan.all < 0x80; }))
    return contentOfPieces(pieces, nullptr, [](std::size_t) {});
  std::vector<std::string> converted(count);
  std::vector<std::exception_ptr> failed(count);
  RunSlices(int(count), [&](int s) {
    const std::size_t k = std::size_t(s);
    try {
      if (std::optional<std::string> bytes = Utf8TextToCodePage(pieces[k])) {
        converted[k] = std::move(*bytes);
        return;
      }
      std::string_view rest = pieces[k];
      while (!rest.empty()) {
        std::size_t take = std::min<std::size_t>(rest.size(), std::size_t(kReleaseStretch));
        while (take < rest.size() && ((static_cast<unsigned char>(rest[take]) & 0xC0) == 0x80 ||
                                      (rest[take - 1] == '\r' && rest[take] == '\n')))
          ++take;
        const QString units = QString::fromUtf8(rest.data(), qsizetype(take));
        converted[k] += Utf16ToCodePage(std::u16string_view(
            reinterpret_cast<const char16_t*>(units.constData()), std::size_t(units.size())));
        rest.remove_prefix(take);
      }
    } catch (...) {
      failed[k] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
  std::vector<std::string_view> parts(converted.begin(), converted.end());
  return contentOfPieces(parts, nullptr, [&](std::size_t k) { std::string().swap(converted[k]); });
}

std::vector<qsizetype> LineStartsOf(std::string_view bytes) {
  std::vector<qsizetype> starts{0};
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1))
    starts.push_back(qsizetype(at) + 1);
  return starts;
}

}  // namespace zelvora
