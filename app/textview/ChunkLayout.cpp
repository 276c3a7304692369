#include "app/textview/ChunkLayout.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/textview/Slices.h"
#include "app/textview/TextContent.h"

namespace zelvora {

namespace {

// An advance of the table that is not known: not measured yet, a surrogate (measured with its
// pair each time), or an advance that is no multiple of 1/64.
constexpr std::uint32_t kNotFixed = std::uint32_t(1) << 31;
// How many characters at the start of each slice of a measure are looked up before the slices run.
constexpr qsizetype kSample = 1024;

// A chunk never starts between the two halves of a surrogate pair.
bool splitsPair(QStringView text, qsizetype position) {
  return position > 0 && position < text.size() && text[position].isLowSurrogate() &&
         text[position - 1].isHighSurrogate();
}

// The width of n code units (n at most a few chunks) from the table of advances in 1/64 of a
// pixel, the font engines' fixed point: exact, so every way of adding up a line gives the same
// widths. NaN when a unit's advance is not in the table. Four sums side by side keep the
// additions from waiting on each other.
double fixedWidth(const std::uint32_t* table, const char16_t* units, qsizetype n) {
  std::uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  qsizetype i = 0;
  for (; i + 4 <= n; i += 4) {
    a0 += table[units[i]];
    a1 += table[units[i + 1]];
    a2 += table[units[i + 2]];
    a3 += table[units[i + 3]];
  }
  for (; i < n; ++i) a0 += table[units[i]];
  const std::uint64_t sum = (a0 + a1) + (a2 + a3);
  return sum >= kNotFixed ? std::numeric_limits<double>::quiet_NaN() : double(sum) / 64.0;
}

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
  const QFont previousFont = font_;
  std::vector<std::uint32_t> advances(65536, kNotFixed);
  advances_.swap(advances);
  font_ = drawn;
  ++fontStamp_;
  try {
    Geometry geometry = measure(buffer_.text(), buffer_.lineStarts());
    adopt(geometry);
  } catch (...) {
    font_ = previousFont;
    --fontStamp_;
    advances_.swap(advances);
    throw;
  }
  const QFontMetrics metrics(font_);
  lineHeight_ = std::max(1, metrics.lineSpacing());
  ascent_ = metrics.ascent();
}

double ChunkLayout::advanceAt(QStringView text, qsizetype position) const {
  const QChar c = text[position];
  if (c.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
    return QFontMetricsF(font_).horizontalAdvance(text.mid(position, 2).toString());
  if (c.isLowSurrogate() && position > 0 && text[position - 1].isHighSurrogate()) return 0;
  const char16_t u = c.unicode();
  if (advances_[u] != kNotFixed) return advances_[u] / 64.0;
  // Control characters are drawn as spaces (see layoutChunk).
  const double a = QFontMetricsF(font_).horizontalAdvance(u < 0x20 ? QChar(u' ') : c);
  const double fixed = a * 64;
  if (!c.isSurrogate() && fixed >= 0 && fixed < 65536 && fixed == std::floor(fixed))
    advances_[u] = std::uint32_t(fixed);
  return a;
}

double ChunkLayout::sumAdvances(QStringView text, qsizetype begin, qsizetype end) const {
  const double known = fixedWidth(advances_.data(), text.utf16() + begin, end - begin);
  if (!std::isnan(known)) return known;
  double w = 0;
  for (qsizetype i = begin; i < end; ++i) w += advanceAt(text, i);
  return w;
}

void ChunkLayout::appendChunks(QStringView text, qsizetype lineBegin, qsizetype from, qsizetype to,
                               double x, std::vector<qsizetype>& start, std::vector<double>& xs,
                               double& width) const {
  double w = 0;
  for (qsizetype at = from; at < to;) {
    qsizetype next = std::min(to, at + kChunk);
    if (next < to && splitsPair(text, next)) ++next;
    start.push_back(at - lineBegin);
    xs.push_back(x + w);
    w += sumAdvances(text, at, next);
    at = next;
  }
  width = w;
}

void ChunkLayout::chunkStarts(QStringView text, qsizetype begin, qsizetype end, bool ascii,
                              std::vector<qsizetype>& start) {
  // Room to spare in proportion, so that the first characters typed into a very long line move
  // nothing; a line of a few chunks gets none (at 16 more a line, a text of lines of 200
  // characters held more in its index than in its text).
  size_t count = size_t((end - begin) / kChunk + 2);
  count += count / 64;
  start.reserve(count);
  AdviseHugePages(start.data(), count * sizeof(qsizetype));
  if (ascii) {
    // No surrogate pair to keep whole: a chunk every kChunk characters, without reading the text.
    start.resize(size_t((end - begin + kChunk - 1) / kChunk));
    for (size_t k = 0; k < start.size(); ++k) start[k] = qsizetype(k) * kChunk;
    return;
  }
  for (qsizetype at = begin; at < end;) {
    start.push_back(at - begin);
    qsizetype next = std::min(end, at + kChunk);
    if (next < end && splitsPair(text, next)) ++next;
    at = next;
  }
}

double ChunkLayout::measureLine(QStringView text, qsizetype begin, qsizetype end, qsizetype line,
                                std::vector<LongLine>& longLines) const {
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
  Measurement(const ChunkLayout& layout, QStringView text, const std::vector<qsizetype>& lineStarts)
      : layout_(layout),
        text_(text),
        units_(text.utf16()),
        table_(layout.advances_.data()),
        lineStarts_(lineStarts),
        lines_(qsizetype(lineStarts.size())),
        slices_(SlicesFor(text.size())),
        lacking_(static_cast<size_t>(slices_)) {}

  Geometry run(bool ascii);

 private:
  qsizetype lineEnd(qsizetype line) const {
    return line + 1 < lines_ ? lineStarts_[size_t(line + 1)] - 1 : text_.size();
  }
  void indexLongLines(bool ascii);
  void lookUpSliceStarts() const;
  void passOverSlice(int s, bool again);
  double widthFromTable(qsizetype from, qsizetype count, std::vector<std::uint64_t>* lacks) const;
  bool measureLacking() const;
  void placeChunks();

  const ChunkLayout& layout_;
  const QStringView text_;
  const char16_t* const units_;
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
ChunkLayout::Geometry ChunkLayout::measure(QStringView text,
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
  const qsizetype n = text_.size();
  for (int s = 0; s < slices_; ++s) {
    const qsizetype from = n / slices_ * s;
    for (qsizetype i = from; i < std::min(n, from + kSample); ++i)
      if (table_[units_[i]] == kNotFixed && !QChar::isSurrogate(units_[i]))
        layout_.advanceAt(text_, i);
  }
}

double ChunkLayout::Measurement::widthFromTable(qsizetype from, qsizetype count,
                                                std::vector<std::uint64_t>* lacks) const {
  const double w = fixedWidth(table_, units_ + from, count);
  if (std::isnan(w) && lacks != nullptr) {
    if (lacks->empty()) lacks->assign(0x10000 / 64, 0);
    for (qsizetype i = from; i < from + count; ++i)
      if (table_[units_[i]] == kNotFixed)
        (*lacks)[units_[i] >> 6] |= std::uint64_t(1) << (units_[i] & 63);
  }
  return w;
}

// A slice takes the short lines and the chunks that begin in its stretch of the text; on the
// second round, only those whose width is still not known.
void ChunkLayout::Measurement::passOverSlice(int s, bool again) {
  std::vector<std::uint64_t>* lacks = again ? nullptr : &lacking_[size_t(s)];
  const qsizetype n = text_.size();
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
        const auto unit = char16_t(word * 64 + size_t(std::countr_zero(bits)));
        if (table_[unit] == kNotFixed && !QChar::isSurrogate(unit)) {
          layout_.advanceAt(QStringView(&unit, 1), 0);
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
  const QStringView text = buffer_.text();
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

// The chunks of a long line that a change touched, cut and measured again; returns the change
// of the line's width.
double ChunkLayout::rechunk(LongLine& index, const TextBuffer::Change& change, double oldWidth) {
  const QStringView text = buffer_.text();
  const qsizetype begin = buffer_.lineBegin(change.firstLine);
  const qsizetype end = buffer_.lineEnd(change.firstLine);
  const qsizetype delta = change.insertedLength - change.removedLength;
  const qsizetype oldLength = end - begin - delta;
  const auto& st = index.start;
  // The first chunk the change touched, and the first chunk wholly after the removed stretch
  // (offsets of the old line).
  size_t first =
      size_t(std::upper_bound(st.begin(), st.end(), change.position - begin) - st.begin());
  first = first > 0 ? first - 1 : 0;
  size_t after = size_t(
      std::upper_bound(st.begin(), st.end(), change.position + change.removedLength - begin) -
      st.begin());
  while (after < st.size() && splitsPair(text, begin + st[after] + delta)) ++after;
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
  const QStringView text = buffer_.text();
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

void ChunkLayout::layoutChunk(QTextLayout& layout, const Chunk& chunk, const Preedit* preedit,
                              qsizetype caret) const {
  QString s = buffer_.text().mid(chunk.begin, chunk.end - chunk.begin);
  for (QChar& c : s)
    if (c.unicode() < 0x20) c = u' ';
  layout.setFont(font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  if (preedit) {
    const int at = int(caret - chunk.begin);
    s.insert(at, preedit->text);
    QList<QTextLayout::FormatRange> formats = preedit->formats;
    for (auto& f : formats) f.start += at;
    layout.setText(s);
    layout.setFormats(formats);
  } else {
    layout.setText(s);
  }
  layout.beginLayout();
  QTextLine tl = layout.createLine();
  tl.setLineWidth(1e9);
  // Every chunk shares the base line, whatever fallback font makes its own line taller.
  tl.setPosition(QPointF(0, ascent_ - tl.ascent()));
  layout.endLayout();
}

double ChunkLayout::xOf(qsizetype position) const {
  const qsizetype line = buffer_.lineOf(position);
  const Chunk chunk = chunkAt(line, position);
  if (chunk.begin == chunk.end) return chunk.x;
  QTextLayout layout;
  layoutChunk(layout, chunk);
  return chunk.x + layout.lineAt(0).cursorToX(int(position - chunk.begin));
}

qsizetype ChunkLayout::positionAtX(qsizetype line, double x) const {
  const Chunk chunk = chunkAtX(line, x);
  if (chunk.begin == chunk.end) return chunk.begin;
  QTextLayout layout;
  layoutChunk(layout, chunk);
  return chunk.begin + layout.lineAt(0).xToCursor(x - chunk.x, QTextLine::CursorBetweenCharacters);
}

double ChunkLayout::widthOf(const QString& text) const {
  return text.isEmpty() ? 0 : QFontMetricsF(font_).horizontalAdvance(text);
}

}  // namespace zelvora
