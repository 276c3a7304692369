// ChunkLayout: the font and the advances it gives, the geometry kept in the history, following
// each change of the buffer, and finding chunks by position and x.

#include "app/textview/ChunkLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/textview/ChunkParts.h"
#include "app/textview/PaneCharacters.h"
#include "app/textview/Slices.h"
#include "app/textview/TextContent.h"
#include "codecs/CodePage.h"

namespace zelvora {

using namespace chunks;

namespace {

// Room for n elements, growing by half at a time so that a run of edits does not move a large
// index for every character.
template <typename T>
void makeRoom(std::vector<T>& v, size_t n) {
  if (n > v.capacity()) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

// A geometry kept in the history beside its text, and the font it was measured with.
struct KeptGeometry {
  ChunkLayout::Geometry geometry;
  std::uint64_t fontStamp = 0;
};

}  // namespace

ChunkLayout::ChunkLayout(const TextBuffer& buffer) : buffer_(buffer) {
  setFont(QFont());
}

ChunkLayout::ChunkLayout(const ChunkLayout& model, const TextBuffer& buffer)
    : buffer_(buffer),
      font_(model.font_),
      lineHeight_(model.lineHeight_),
      ascent_(model.ascent_),
      markFont_(model.markFont_),
      markWidth_(model.markWidth_),
      fontStamp_(model.fontStamp_),
      advances_(model.advances_) {
  // A font of its own: the toolkit keeps what it looked up for a font inside it, and the two
  // threads must not both write there. Setting a value and back gives the copy its own.
  font_.setKerning(true);
  font_.setKerning(false);
}

std::unique_ptr<ChunkLayout> ChunkLayout::measurer() const {
  static const TextBuffer noText;
  return std::unique_ptr<ChunkLayout>(new ChunkLayout(*this, noText));
}

void ChunkLayout::learn(const ChunkLayout& measurer) {
  if (measurer.fontStamp_ != fontStamp_) return;
  for (size_t u = 0; u < advances_.size(); ++u)
    if (advances_[u] == kNotFixed) advances_[u] = measurer.advances_[u];
}

void ChunkLayout::setFont(const QFont& font) {
  QFont drawn = font;
  drawn.setKerning(false);
  drawn.setStyleStrategy(QFont::StyleStrategy(drawn.styleStrategy() | QFont::PreferNoShaping));
  const QFont previousFont = font_, previousMarkFont = markFont_;
  const int previousHeight = lineHeight_, previousAscent = ascent_, previousMark = markWidth_;
  std::vector<std::uint32_t> advances(65536, kNotFixed);
  advances_.swap(advances);
  font_ = drawn;
  ++fontStamp_;
  try {
    measureLines();
    Geometry geometry = measure(buffer_.text(), buffer_.lineStarts());
    adopt(geometry);
  } catch (...) {
    font_ = previousFont;
    markFont_ = previousMarkFont;
    lineHeight_ = previousHeight;
    ascent_ = previousAscent;
    markWidth_ = previousMark;
    --fontStamp_;
    advances_.swap(advances);
    throw;
  }
}

// A line is as tall as the tallest of the fonts it may be drawn with, and a pixel more, so that
// lines never touch: the pane's font, and the fallback fonts that the code page's other scripts
// come from (Hangul above all, then Hanja, kana, Greek, Cyrillic, the symbols), found by laying
// out a character of each. A byte's mark is its two hexadecimal digits in a font three fifths as
// tall, in a box with a pixel of border and two of room on either side.
void ChunkLayout::measureLines() {
  const QFontMetrics metrics(font_);
  QTextLayout probe(QStringLiteral(u"가漢かΩЖ※"), font_);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLineWidth(1e9);
  probe.endLayout();
  ascent_ = std::max(metrics.ascent(), int(std::ceil(line.ascent())));
  const int descent = std::max(metrics.descent(), int(std::ceil(line.descent())));
  lineHeight_ = std::max({1, metrics.lineSpacing(), ascent_ + descent + 1});
  markFont_ = font_;
  markFont_.setPixelSize(std::max(6, (ascent_ + descent) * 3 / 5));
  const QFontMetricsF digits(markFont_);
  double widest = 0;
  for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
    widest = std::max(widest, digits.horizontalAdvance(digit));
  markWidth_ = int(std::ceil(2 * widest)) + 6;
}

double ChunkLayout::advanceOf(unsigned code) const {
  if (advances_[code] != kNotFixed) return advances_[code] / 64.0;
  const char bytes[2] = {char(code > 0xFF ? code >> 8 : code), char(code & 0xFF)};
  const QString shown =
      ShownText(code > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes, 1));
  const QFontMetricsF metrics(font_);
  const bool mark = shown.size() == 1 && shown[0].unicode() >= kFirstByteUnit &&
                    shown[0].unicode() <= kLastByteUnit;
  const double a = mark                ? double(markWidth_)
                   : shown.size() == 1 ? metrics.horizontalAdvance(shown[0])
                                       : metrics.horizontalAdvance(shown);
  const double fixed = a * 64;
  if (fixed >= 0 && fixed < 65536 && fixed == std::floor(fixed))
    advances_[code] = std::uint32_t(fixed);
  return a;
}

double ChunkLayout::sumAdvances(std::string_view text, qsizetype begin, qsizetype end) const {
  const double known = FixedWidth(advances_.data(), bytesAt(text, begin), end - begin);
  if (!std::isnan(known)) return known;
  const PaneCharacters& characters = PaneCharacters::get();
  const unsigned char* const stop = bytesAt(text, end);
  double w = 0;
  for (const unsigned char* at = bytesAt(text, begin); at < stop;) {
    const unsigned code = characters.codeAt(at, stop);
    w += advanceOf(code);
    at += PaneCharacters::bytesOf(code);
  }
  return w;
}

void ChunkLayout::recomputeMaxWidth() noexcept {
  const auto& w = geometry_.width;
  geometry_.maxWidth = w.empty() ? 0 : *std::max_element(w.begin(), w.end());
}

const ChunkLayout::LongLine* ChunkLayout::longLine(qsizetype line) const {
  const auto& all = geometry_.longLines;
  auto it = std::lower_bound(all.begin(), all.end(), line,
                             [](const LongLine& l, qsizetype n) { return l.line < n; });
  return it != all.end() && it->line == line ? &*it : nullptr;
}

std::shared_ptr<void> ChunkLayout::keep(Geometry geometry) const {
  return std::make_shared<KeptGeometry>(KeptGeometry{std::move(geometry), fontStamp_});
}

void ChunkLayout::follow(const TextBuffer::Change& change) {
  if (change.whole)
    followWhole(change);
  else if (change.removedBreaks() == 0 && change.addedBreaks == 0)
    followWithinLine(change);
  else
    followAcrossLines(change);
}

// A change inside one line that added or removed no line break. On a long line only the chunks
// that the change touched are measured again; the chunks after them move by the change in
// length and width.
void ChunkLayout::followWithinLine(const TextBuffer::Change& change) {
  const qsizetype line = change.firstLine;
  double& lineWidth = geometry_.width[size_t(line)];
  const double oldWidth = lineWidth;
  if (auto* index = const_cast<LongLine*>(longLine(line)))
    lineWidth = oldWidth + rechunk(*index, change, oldWidth);
  else
    lineWidth = measureLineAnew(line);
  if (lineWidth >= geometry_.maxWidth)
    geometry_.maxWidth = lineWidth;
  else if (oldWidth >= geometry_.maxWidth)
    recomputeMaxWidth();
}

// A line without chunks measured whole; one that grew longer than a chunk gets its chunks.
double ChunkLayout::measureLineAnew(qsizetype line) {
  const std::string_view text = buffer_.text();
  const qsizetype begin = buffer_.lineBegin(line), end = buffer_.lineEnd(line);
  if (end - begin <= kChunk) return sumAdvances(text, begin, end);
  std::vector<LongLine> made;
  const double w = measureLine(text, begin, end, line, made);
  auto& all = geometry_.longLines;
  makeRoom(all, all.size() + 1);
  auto at = std::lower_bound(all.begin(), all.end(), line,
                             [](const LongLine& l, qsizetype n) { return l.line < n; });
  all.insert(at, std::move(made.front()));  // within the room made before
  return w;
}

// The first chunk of a long line that a change touched, and the first after it that the change
// left as it was (indices in the old line's chunks). The character before the change is touched
// too: a byte that began no character may begin one with the bytes that came after it. An old
// chunk start after the change is one still where the bytes, read from the first chunk touched,
// reach a character boundary there (a byte that lost or found its partner moves the boundaries
// for a character or two).
std::pair<size_t, size_t> ChunkLayout::touchedChunks(const LongLine& index,
                                                     const TextBuffer::Change& change) const {
  const std::string_view text = buffer_.text();
  const qsizetype begin = buffer_.lineBegin(change.firstLine);
  const qsizetype end = buffer_.lineEnd(change.firstLine);
  const qsizetype delta = change.insertedLength - change.removedLength;
  const auto& st = index.start;
  size_t first =
      size_t(std::upper_bound(st.begin(), st.end(), change.position - begin) - st.begin());
  first = first > 0 ? first - 1 : 0;
  if (first > 0 && st[first] == change.position - begin) --first;
  size_t after = size_t(
      std::upper_bound(st.begin(), st.end(), change.position + change.removedLength - begin) -
      st.begin());
  const PaneCharacters& characters = PaneCharacters::get();
  const auto next = [&](qsizetype at) {
    return at + PaneCharacters::bytesOf(characters.codeAt(bytesAt(text, at), bytesAt(text, end)));
  };
  qsizetype at = begin + st[first];
  while (at < change.position + change.insertedLength) at = next(at);
  while (after < st.size() && begin + st[after] + delta != at) {
    if (begin + st[after] + delta < at)
      ++after;
    else
      at = next(at);
  }
  return {first, after};
}

// The chunks of a long line that a change touched, cut and measured again; returns the change
// of the line's width.
double ChunkLayout::rechunk(LongLine& index, const TextBuffer::Change& change, double oldWidth) {
  const std::string_view text = buffer_.text();
  const qsizetype begin = buffer_.lineBegin(change.firstLine);
  const qsizetype end = buffer_.lineEnd(change.firstLine);
  const qsizetype delta = change.insertedLength - change.removedLength;
  const qsizetype oldLength = end - begin - delta;
  const auto& st = index.start;
  const auto [first, after] = touchedChunks(index, change);
  const qsizetype regionBegin = st[first];
  const qsizetype regionEnd = (after < st.size() ? st[after] : oldLength) + delta;
  const double regionX = index.x[first];
  const double regionWidthOld = (after < st.size() ? index.x[after] : oldWidth) - regionX;

  std::vector<qsizetype> newStart;
  std::vector<double> newX;
  double w = 0;
  appendChunks(text, begin, begin + regionBegin, begin + regionEnd, regionX, newStart, newX, w);
  const size_t count = st.size() - (after - first) + newStart.size() + 1;
  makeRoom(index.start, count);
  makeRoom(index.x, count);

  // From here nothing allocates.
  const double dw = w - regionWidthOld;
  for (size_t k = after; k < index.start.size(); ++k) {
    index.start[k] += delta;
    index.x[k] += dw;
  }
  index.start.erase(index.start.begin() + qsizetype(first), index.start.begin() + qsizetype(after));
  index.x.erase(index.x.begin() + qsizetype(first), index.x.begin() + qsizetype(after));
  index.start.insert(index.start.begin() + qsizetype(first), newStart.begin(), newStart.end());
  index.x.insert(index.x.begin() + qsizetype(first), newX.begin(), newX.end());
  if (index.start.empty() || index.start.front() != 0) {
    index.start.insert(index.start.begin(), 0);
    index.x.insert(index.x.begin(), 0);
  }
  return dw;
}

// A change that removed or added line breaks: its lines are measured again, aside, and then take
// the place of the old ones; the chunks of the lines below move with their lines.
void ChunkLayout::followAcrossLines(const TextBuffer::Change& change) {
  const std::string_view text = buffer_.text();
  const qsizetype first = change.firstLine;
  const qsizetype removed = change.removedBreaks();
  const qsizetype added = change.addedBreaks;

  std::vector<double> widths;
  std::vector<LongLine> made;
  widths.reserve(size_t(added + 1));
  double newWidest = 0;
  for (qsizetype line = first; line <= first + added; ++line) {
    const double w = measureLine(text, buffer_.lineBegin(line), buffer_.lineEnd(line), line, made);
    widths.push_back(w);
    newWidest = std::max(newWidest, w);
  }

  auto& width = geometry_.width;
  auto& all = geometry_.longLines;
  const auto byLine = [](const LongLine& l, qsizetype n) { return l.line < n; };
  const size_t lo = size_t(std::lower_bound(all.begin(), all.end(), first, byLine) - all.begin());
  const size_t hi =
      size_t(std::lower_bound(all.begin(), all.end(), first + removed + 1, byLine) - all.begin());
  makeRoom(width, width.size() + size_t(std::max<qsizetype>(0, added - removed)));
  makeRoom(all, all.size() - (hi - lo) + made.size());

  // From here nothing allocates.
  double oldWidest = 0;
  const auto w0 = width.begin() + first;
  for (auto it = w0; it != w0 + removed + 1; ++it) oldWidest = std::max(oldWidest, *it);
  width.erase(w0, w0 + removed + 1);
  width.insert(width.begin() + first, widths.begin(), widths.end());
  for (size_t k = hi; k < all.size(); ++k) all[k].line += added - removed;
  all.erase(all.begin() + qsizetype(lo), all.begin() + qsizetype(hi));
  all.insert(all.begin() + qsizetype(lo), std::make_move_iterator(made.begin()),
             std::make_move_iterator(made.end()));
  if (newWidest >= geometry_.maxWidth)
    geometry_.maxWidth = newWidest;
  else if (oldWidest >= geometry_.maxWidth)
    recomputeMaxWidth();
}

// A whole new text: the geometry kept with it is taken when the same font measured it, else the
// text is measured; the geometry of the text that left is kept in its place.
void ChunkLayout::followWhole(const TextBuffer::Change& change) {
  std::shared_ptr<KeptGeometry> kept;
  if (change.kept != nullptr) kept = std::static_pointer_cast<KeptGeometry>(*change.kept);
  if (kept && kept->fontStamp == fontStamp_) {
    std::swap(geometry_, kept->geometry);
    return;
  }
  Geometry measured = measure(buffer_.text(), buffer_.lineStarts());
  if (change.kept != nullptr && !kept) {
    kept = std::make_shared<KeptGeometry>();
    *change.kept = kept;
  }
  // From here nothing allocates.
  if (kept) {
    kept->geometry = std::move(geometry_);
    kept->fontStamp = fontStamp_;
  }
  geometry_ = std::move(measured);
}

ChunkLayout::Chunk ChunkLayout::chunkAt(qsizetype line, qsizetype position) const {
  const qsizetype begin = buffer_.lineBegin(line), end = buffer_.lineEnd(line);
  const LongLine* index = longLine(line);
  if (!index) return {begin, end, 0};
  size_t k = size_t(std::upper_bound(index->start.begin(), index->start.end(), position - begin) -
                    index->start.begin()) -
             1;
  if (k > 0 && index->start[k] == position - begin) --k;
  const qsizetype chunkEnd = k + 1 < index->start.size() ? begin + index->start[k + 1] : end;
  return {begin + index->start[k], chunkEnd, index->x[k]};
}

ChunkLayout::Chunk ChunkLayout::chunkAtX(qsizetype line, double x) const {
  const qsizetype begin = buffer_.lineBegin(line), end = buffer_.lineEnd(line);
  const LongLine* index = longLine(line);
  if (!index) return {begin, end, 0};
  size_t k = size_t(std::upper_bound(index->x.begin(), index->x.end(), x) - index->x.begin());
  k = k > 0 ? k - 1 : 0;
  const qsizetype chunkEnd = k + 1 < index->start.size() ? begin + index->start[k + 1] : end;
  return {begin + index->start[k], chunkEnd, index->x[k]};
}

std::vector<ChunkLayout::Chunk> ChunkLayout::chunksIn(qsizetype line, double x0, double x1) const {
  std::vector<Chunk> out;
  const qsizetype begin = buffer_.lineBegin(line), end = buffer_.lineEnd(line);
  const LongLine* index = longLine(line);
  if (!index) {
    out.push_back({begin, end, 0});
    return out;
  }
  size_t k = size_t(std::upper_bound(index->x.begin(), index->x.end(), x0) - index->x.begin());
  k = k > 0 ? k - 1 : 0;
  for (; k < index->start.size() && (out.empty() || index->x[k] <= x1); ++k) {
    const qsizetype chunkEnd = k + 1 < index->start.size() ? begin + index->start[k + 1] : end;
    out.push_back({begin + index->start[k], chunkEnd, index->x[k]});
  }
  return out;
}

}  // namespace zelvora
