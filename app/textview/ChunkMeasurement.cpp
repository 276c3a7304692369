// ChunkLayout: measuring a whole text, and the chunks of a long line.

#include "app/textview/ChunkLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/textview/ChunkParts.h"
#include "app/textview/PaneCharacters.h"
#include "app/textview/Slices.h"
#include "app/textview/TextContent.h"

namespace zelvora {

using namespace chunks;

namespace {

// How many bytes at the start of each slice of a measure are looked up before the slices run.
constexpr qsizetype kSample = 1024;

}  // namespace

namespace chunks {

qsizetype BoundaryFrom(std::string_view text, qsizetype from, qsizetype target, qsizetype end) {
  const PaneCharacters& characters = PaneCharacters::get();
  const unsigned char* const base = bytesAt(text, 0);
  qsizetype at = from;
  while (at < target) {
    if (target - at >= kBlock && asciiBlock(base + at)) {
      at += kBlock;
      continue;
    }
    at += PaneCharacters::bytesOf(characters.codeAt(base + at, base + end));
  }
  return at;
}

double FixedWidth(const std::uint32_t* table, const unsigned char* p, qsizetype n) {
  const PaneCharacters& characters = PaneCharacters::get();
  std::uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  qsizetype i = 0;
  while (i < n) {
    if (n - i >= kBlock && asciiBlock(p + i)) {
      for (qsizetype k = i; k < i + kBlock; k += 4) {
        a0 += table[p[k]];
        a1 += table[p[k + 1]];
        a2 += table[p[k + 2]];
        a3 += table[p[k + 3]];
      }
      i += kBlock;
      continue;
    }
    const unsigned code = characters.codeAt(p + i, p + n);
    a0 += table[code];
    i += PaneCharacters::bytesOf(code);
  }
  const std::uint64_t sum = (a0 + a1) + (a2 + a3);
  return sum >= kNotFixed ? std::numeric_limits<double>::quiet_NaN() : double(sum) / 64.0;
}

}  // namespace chunks

void ChunkLayout::appendChunks(std::string_view text, qsizetype lineBegin, qsizetype from,
                               qsizetype to, double x, std::vector<qsizetype>& start,
                               std::vector<double>& xs, double& width) const {
  double w = 0;
  for (qsizetype at = from; at < to;) {
    const qsizetype next = BoundaryFrom(text, at, std::min(to, at + kChunk), to);
    start.push_back(at - lineBegin);
    xs.push_back(x + w);
    w += sumAdvances(text, at, next);
    at = next;
  }
  width = w;
}

void ChunkLayout::chunkStarts(std::string_view text, qsizetype begin, qsizetype end, bool ascii,
                              std::vector<qsizetype>& start) {
  // Room to spare in proportion, so that the first characters typed into a very long line move
  // nothing; a line of a few chunks gets none (at 16 more a line, a text of lines of 200
  // characters held more in its index than in its text).
  size_t count = size_t((end - begin) / kChunk + 2);
  count += count / 64;
  start.reserve(count);
  AdviseHugePages(start.data(), count * sizeof(qsizetype));
  if (ascii) {
    // Every byte a character: a chunk every kChunk bytes, without reading the text.
    start.resize(size_t((end - begin + kChunk - 1) / kChunk));
    for (size_t k = 0; k < start.size(); ++k) start[k] = qsizetype(k) * kChunk;
    return;
  }
  for (qsizetype at = begin; at < end;) {
    start.push_back(at - begin);
    at = BoundaryFrom(text, at, std::min(end, at + kChunk), end);
  }
}

double ChunkLayout::measureLine(std::string_view text, qsizetype begin, qsizetype end,
                                qsizetype line, std::vector<LongLine>& longLines) const {
  if (end - begin <= kChunk) return sumAdvances(text, begin, end);
  LongLine chunks;
  chunks.line = line;
  const size_t count = size_t((end - begin) / kChunk + 2);
  chunks.start.reserve(count);
  chunks.x.reserve(count);
  double width = 0;
  appendChunks(text, begin, begin, end, 0, chunks.start, chunks.x, width);
  longLines.push_back(std::move(chunks));
  return width;
}

// One measure of a whole text, in its steps (see measure()).
class ChunkLayout::Measurement {
 public:
  Measurement(const ChunkLayout& layout, std::string_view text,
              const std::vector<qsizetype>& lineStarts)
      : layout_(layout),
        text_(text),
        bytes_(bytesAt(text, 0)),
        size_(qsizetype(text.size())),
        table_(layout.advances_.data()),
        lineStarts_(lineStarts),
        lines_(qsizetype(lineStarts.size())),
        slices_(SlicesFor(size_)),
        lacking_(static_cast<size_t>(slices_)) {}

  Geometry run(bool ascii);

 private:
  qsizetype lineEnd(qsizetype line) const {
    return line + 1 < lines_ ? lineStarts_[size_t(line + 1)] - 2 : size_;
  }
  void indexLongLines(bool ascii);
  void lookUpSliceStarts() const;
  void passOverSlice(int s, bool again);
  double widthFromTable(qsizetype from, qsizetype count, std::vector<std::uint64_t>* lacks) const;
  bool measureLacking() const;
  void placeChunks();

  const ChunkLayout& layout_;
  const std::string_view text_;
  const unsigned char* const bytes_;
  const qsizetype size_;
  const std::uint32_t* const table_;
  const std::vector<qsizetype>& lineStarts_;
  const qsizetype lines_;
  const int slices_;
  // The characters the table lacks, one set per slice: a stretch whose width is not known marks
  // them, so that each is measured once instead of the stretch being added up a character at a
  // time (which a fresh pane's table would make of the whole text).
  std::vector<std::vector<std::uint64_t>> lacking_;
  Geometry g_;
};

// Three steps: the chunk starts of the long lines; then, in slices side by side, the width of
// every short line and of every chunk from the table of advances (NaN where the table lacks a
// character); then, in order, the characters the table lacked are measured and the chunk widths
// become left edges.
ChunkLayout::Geometry ChunkLayout::measure(std::string_view text,
                                           const std::vector<qsizetype>& lineStarts,
                                           bool ascii) const {
  return Measurement(*this, text, lineStarts).run(ascii);
}

ChunkLayout::Geometry ChunkLayout::Measurement::run(bool ascii) {
  indexLongLines(ascii);
  lookUpSliceStarts();
  RunSlices(slices_, [&](int s) { passOverSlice(s, false); });
  if (measureLacking()) RunSlices(slices_, [&](int s) { passOverSlice(s, true); });
  placeChunks();
  return std::move(g_);
}

void ChunkLayout::Measurement::indexLongLines(bool ascii) {
  g_.width.assign(size_t(lines_), 0.0);
  for (qsizetype line = 0; line < lines_; ++line) {
    const qsizetype begin = lineStarts_[size_t(line)], end = lineEnd(line);
    if (end - begin <= kChunk) continue;
    LongLine chunks;
    chunks.line = line;
    chunkStarts(text_, begin, end, ascii, chunks.start);
    chunks.x.reserve(chunks.start.capacity());
    AdviseHugePages(chunks.x.data(), chunks.start.capacity() * sizeof(double));
    chunks.x.assign(chunks.start.size(), 0.0);
    g_.longLines.push_back(std::move(chunks));
  }
}

// The first characters of each slice are measured here first: a text of few characters (every
// encoding's result) then finds them all in the table.
void ChunkLayout::Measurement::lookUpSliceStarts() const {
  const PaneCharacters& characters = PaneCharacters::get();
  for (int s = 0; s < slices_; ++s) {
    // A slice may begin inside a character: the codes read from there are characters all the
    // same, at worst ones the text does not hold.
    const unsigned char* at = bytes_ + size_ / slices_ * s;
    const unsigned char* const end = bytes_ + std::min(size_, size_ / slices_ * s + kSample);
    while (at < end) {
      const unsigned code = characters.codeAt(at, end);
      if (table_[code] == kNotFixed) layout_.advanceOf(code);
      at += PaneCharacters::bytesOf(code);
    }
  }
}

double ChunkLayout::Measurement::widthFromTable(qsizetype from, qsizetype count,
                                                std::vector<std::uint64_t>* lacks) const {
  const double w = FixedWidth(table_, bytes_ + from, count);
  if (std::isnan(w) && lacks != nullptr) {
    if (lacks->empty()) lacks->assign(0x10000 / 64, 0);
    const PaneCharacters& characters = PaneCharacters::get();
    const unsigned char* const end = bytes_ + from + count;
    for (const unsigned char* at = bytes_ + from; at < end;) {
      const unsigned code = characters.codeAt(at, end);
      if (table_[code] == kNotFixed) (*lacks)[code >> 6] |= std::uint64_t(1) << (code & 63);
      at += PaneCharacters::bytesOf(code);
    }
  }
  return w;
}

// A slice takes the short lines and the chunks that begin in its stretch of the text; on the
// second round, only those whose width is still not known.
void ChunkLayout::Measurement::passOverSlice(int s, bool again) {
  std::vector<std::uint64_t>* lacks = again ? nullptr : &lacking_[size_t(s)];
  const qsizetype n = size_;
  const qsizetype from = n / slices_ * s;
  const qsizetype to = s + 1 < slices_ ? n / slices_ * (s + 1) : n + 1;
  qsizetype line = qsizetype(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), from) -
                             lineStarts_.begin()) -
                   1;
  const auto byLine = [](const LongLine& l, qsizetype at) { return l.line < at; };
  auto chunks = std::lower_bound(g_.longLines.begin(), g_.longLines.end(), line, byLine);
  for (; line < lines_ && lineStarts_[size_t(line)] < to; ++line) {
    const qsizetype begin = lineStarts_[size_t(line)], end = lineEnd(line);
    if (chunks != g_.longLines.end() && chunks->line == line) {
      const std::vector<qsizetype>& st = chunks->start;
      size_t k = size_t(std::lower_bound(st.begin(), st.end(), from - begin) - st.begin());
      for (; k < st.size() && begin + st[k] < to; ++k) {
        if (again && !std::isnan(chunks->x[k])) continue;
        const qsizetype chunkEnd = k + 1 < st.size() ? begin + st[k + 1] : end;
        chunks->x[k] = widthFromTable(begin + st[k], chunkEnd - begin - st[k], lacks);
      }
      ++chunks;
    } else if (begin >= from && (!again || std::isnan(g_.width[size_t(line)]))) {
      g_.width[size_t(line)] = widthFromTable(begin, end - begin, lacks);
    }
  }
}

// Measures each character the slices found lacking; true when there was one.
bool ChunkLayout::Measurement::measureLacking() const {
  bool measured = false;
  for (const std::vector<std::uint64_t>& lacks : lacking_) {
    for (size_t word = 0; word < lacks.size(); ++word) {
      for (std::uint64_t bits = lacks[word]; bits != 0; bits &= bits - 1) {
        const auto code = unsigned(word * 64 + size_t(std::countr_zero(bits)));
        if (table_[code] == kNotFixed) {
          layout_.advanceOf(code);
          measured = true;
        }
      }
    }
  }
  return measured;
}

// In order: what the table could not give is added up a character at a time, and the chunk
// widths become left edges.
void ChunkLayout::Measurement::placeChunks() {
  auto chunks = g_.longLines.begin();
  for (qsizetype line = 0; line < lines_; ++line) {
    const qsizetype begin = lineStarts_[size_t(line)], end = lineEnd(line);
    double& w = g_.width[size_t(line)];
    if (chunks != g_.longLines.end() && chunks->line == line) {
      double x = 0;
      for (size_t k = 0; k < chunks->start.size(); ++k) {
        double chunkWidth = chunks->x[k];
        if (std::isnan(chunkWidth)) {
          const qsizetype chunkEnd =
              k + 1 < chunks->start.size() ? begin + chunks->start[k + 1] : end;
          chunkWidth = layout_.sumAdvances(text_, begin + chunks->start[k], chunkEnd);
        }
        chunks->x[k] = x;
        x += chunkWidth;
      }
      w = x;
      ++chunks;
    } else if (std::isnan(w)) {
      w = layout_.sumAdvances(text_, begin, end);
    }
    g_.maxWidth = std::max(g_.maxWidth, w);
  }
}

}  // namespace zelvora
