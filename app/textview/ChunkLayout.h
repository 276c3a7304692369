#pragma once

// ChunkLayout: the horizontal geometry of a pane's lines, which never wrap. A line longer than a
// chunk is cut into chunks of about kChunk characters; each chunk's left edge is the sum of the
// advances of the characters before it (kept per line, brought up to date locally by edits), and
// inside a chunk the characters sit where a text layout of that chunk puts them. Painting, the
// caret and hit-testing all go through the same chunk layouts, so the caret never drifts from
// its character. Kerning is switched off so that the sums of single advances and the layouts
// agree.
//
// Changes are all or nothing, as the buffer's: new widths are measured aside and then put in
// place by steps that allocate nothing.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/textview/TextBuffer.h"

namespace zelvora {

class ChunkLayout {
  class Measurement;  // one measure of a whole text, in its steps

 public:
  static constexpr qsizetype kChunk = 128;

  // One stretch of a line that is laid out as a whole: positions of the text, and the x of its
  // left edge in line coordinates.
  struct Chunk {
    qsizetype begin = 0;
    qsizetype end = 0;
    double x = 0;
  };

  // Text an input method is composing, shown at the caret without being part of the text.
  struct Preedit {
    QString text;
    int cursor = 0;  // caret within the preedit
    QList<QTextLayout::FormatRange> formats;
  };

  // The widths of every line of a text, measured aside and taken in one step.
  class Geometry {
   private:
    friend class ChunkLayout;
    friend class Measurement;
    struct LongLine {
      qsizetype line = 0;
      std::vector<qsizetype> start;  // chunk starts, relative to the line start
      std::vector<double> x;         // each chunk's left edge
    };
    std::vector<double> width{0.0};
    std::vector<LongLine> longLines;  // by line, for the lines longer than a chunk
    double maxWidth = 0;
  };

  explicit ChunkLayout(const TextBuffer& buffer);

  // The font to draw with, and the measures that follow from it. Measures the text again, all or
  // nothing.
  void setFont(const QFont& font);
  const QFont& font() const { return font_; }
  int lineHeight() const { return lineHeight_; }
  int ascent() const { return ascent_; }

  // `ascii`: the text is known to hold ASCII alone, which spares a look for surrogate pairs.
  Geometry measure(QStringView text, const std::vector<qsizetype>& lineStarts,
                   bool ascii = false) const;
  void adopt(Geometry& geometry) noexcept { std::swap(geometry_, geometry); }
  // The geometry of a text, as the buffer's history keeps it beside the text (see
  // TextBuffer::Change::kept): a whole text that comes back takes it instead of being measured
  // again, unless the font changed meanwhile.
  std::shared_ptr<void> keep(Geometry geometry) const;
  // Follows one change of the buffer (a TextBuffer::Follow).
  void follow(const TextBuffer::Change& change);

  // A layout of no text that measures as this one does (its font, the advances it has found),
  // for another thread to measure a text with while this one goes on being used; learn() takes
  // back the advances it found.
  std::unique_ptr<ChunkLayout> measurer() const;
  void learn(const ChunkLayout& measurer);

  double maxWidth() const { return geometry_.maxWidth; }
  double lineWidth(qsizetype line) const { return geometry_.width[size_t(line)]; }

  // The chunk that holds a position (a position on a chunk boundary belongs to the chunk it
  // ends), the chunk under an x, and the chunks that meet [x0, x1].
  Chunk chunkAt(qsizetype line, qsizetype position) const;
  Chunk chunkAtX(qsizetype line, double x) const;
  std::vector<Chunk> chunksIn(qsizetype line, double x0, double x1) const;
  // Control characters are drawn as spaces. A preedit is shown at `caret`, a position of the
  // chunk.
  void layoutChunk(QTextLayout& layout, const Chunk& chunk, const Preedit* preedit = nullptr,
                   qsizetype caret = 0) const;
  // The x of the boundary before a position, in line coordinates; the position nearest an x.
  double xOf(qsizetype position) const;
  qsizetype positionAtX(qsizetype line, double x) const;
  double widthOf(const QString& text) const;

 private:
  using LongLine = Geometry::LongLine;

  ChunkLayout(const ChunkLayout& model, const TextBuffer& buffer);

  double advanceAt(QStringView text, qsizetype position) const;
  double sumAdvances(QStringView text, qsizetype begin, qsizetype end) const;
  // Width of the line [begin, end); a line longer than a chunk also gets its chunks.
  double measureLine(QStringView text, qsizetype begin, qsizetype end, qsizetype line,
                     std::vector<LongLine>& longLines) const;
  static void chunkStarts(QStringView text, qsizetype begin, qsizetype end, bool ascii,
                          std::vector<qsizetype>& start);
  void appendChunks(QStringView text, qsizetype lineBegin, qsizetype from, qsizetype to, double x,
                    std::vector<qsizetype>& start, std::vector<double>& xs, double& width) const;
  const LongLine* longLine(qsizetype line) const;
  void followWithinLine(const TextBuffer::Change& change);
  double measureLineAnew(qsizetype line);
  double rechunk(LongLine& index, const TextBuffer::Change& change, double oldWidth);
  void followAcrossLines(const TextBuffer::Change& change);
  void followWhole(const TextBuffer::Change& change);
  void recomputeMaxWidth() noexcept;

  const TextBuffer& buffer_;
  QFont font_;
  int lineHeight_ = 1;
  int ascent_ = 0;
  Geometry geometry_;
  // Counts the fonts set, so that a kept geometry tells which font measured it.
  std::uint64_t fontStamp_ = 0;
  // Per UTF-16 code unit, its advance in 1/64 of a pixel, once measured.
  mutable std::vector<std::uint32_t> advances_;
};

}  // namespace zelvora
