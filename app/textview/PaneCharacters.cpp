/*
 * Learns from the code-page layer which bytes and pairs of bytes are characters, and steps through
 * byte text by those tables. The tables are filled once, when get() is first called, and only read
 * afterwards. NextCharacter, CharactersIn and BytesOfCharacters step by one rule, CR LF first and
 * then codeAt, so their counts agree; the bytes they are given must begin at a character boundary.
 * TextOfBytes converts the text instead and drops the CR of each CR LF, to match that count.
 */
#include "app/textview/PaneCharacters.h"

#include <QChar>
#include <algorithm>
#include <vector>

#include "codecs/CodePage.h"

namespace zelvora {

namespace {

PaneCharacters::Kind kindOfUnit(char16_t unit) {
  const QChar c(unit);
  if (c.isLetterOrNumber() || c == u'_' || c.isMark()) return PaneCharacters::Kind::word;
  if (c.isSpace()) return PaneCharacters::Kind::space;
  return PaneCharacters::Kind::other;
}

bool standsForAByte(char16_t unit) {
  return unit >= kFirstByteUnit && unit <= kLastByteUnit;
}

// Bytes of 16 at a time below 0x80 with no CR among them: each is a character of its own.
bool plainBlock(const unsigned char* at) {
  unsigned char marked = 0;
  for (int i = 0; i < 16; ++i) marked |= (at[i] >> 7) | (at[i] == '\r');
  return marked == 0;
}

}  // namespace

// Each byte, and each pair of a byte from 0x80 on and any byte, is converted on its own, ended by
// a LF (which is never part of a character), all in one conversion: a pair is a character when
// the layer reads it as one unit that stands for no byte.
PaneCharacters::PaneCharacters() {
  std::string probe;
  std::vector<unsigned> codes;
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    if (byte == '\n') continue;
    probe += char(byte);
    probe += '\n';
    codes.push_back(byte);
  }
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      // The bit of such a pair stays clear, so codeAt reads a byte from 0x80 on before a LF as a
      // character of its own and the line break is kept.
      if (trail == '\n') continue;
      probe += char(lead);
      probe += char(trail);
      probe += '\n';
      codes.push_back((lead << 8) | trail);
    }
  }
  kinds_.fill(std::uint8_t(Kind::other));
  kinds_['\n'] = std::uint8_t(Kind::space);
  const std::u16string units = CodePageToUtf16(probe);
  std::size_t at = 0;
  for (const unsigned code : codes) {
    // The stretches between LFs come in the order of the codes, so one pass pairs them up.
    const std::size_t end = std::min(units.find(u'\n', at), units.size());
    const bool one = end == at + 1;
    if (code < 0x100) {
      if (one) kinds_[code] = std::uint8_t(kindOfUnit(units[at]));
    } else if (one && !standsForAByte(units[at])) {
      // Code 0xB0A1, for instance, is bit 33 of word 706, where isPair looks for it.
      pairs_[code >> 6] |= std::uint64_t(1) << (code & 63);
      kinds_[code] = std::uint8_t(kindOfUnit(units[at]));
    }
    at = end + 1;
  }
}

const PaneCharacters& PaneCharacters::get() {
  static const PaneCharacters characters;
  return characters;
}

// The position must be before the end of the text, as its byte is read at once.
qsizetype NextCharacter(std::string_view text, qsizetype position) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + position;
  const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
  if (*at == '\r' && at + 1 != end && at[1] == '\n') return position + 2;
  return position + PaneCharacters::bytesOf(PaneCharacters::get().codeAt(at, end));
}

qsizetype CharactersIn(std::string_view bytes) {
  const PaneCharacters& table = PaneCharacters::get();
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = at + bytes.size();
  qsizetype count = 0;
  // No step passes the end, since codeAt takes a last byte alone; that is why comparing for
  // inequality is enough.
  while (at != end) {
    if (end - at >= 16 && plainBlock(at)) {
      at += 16;
      count += 16;
      continue;
    }
    if (*at == '\r' && at + 1 != end && at[1] == '\n')
      at += 2;
    else
      at += PaneCharacters::bytesOf(table.codeAt(at, end));
    ++count;
  }
  return count;
}

qsizetype BytesOfCharacters(std::string_view bytes, qsizetype characters) {
  const PaneCharacters& table = PaneCharacters::get();
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* at = begin;
  const auto* end = at + bytes.size();
  qsizetype left = characters;
  while (at != end && left > 0) {
    // A block is taken only while 16 characters are still wanted, so the walk cannot overshoot;
    // the last few go one at a time.
    if (left >= 16 && end - at >= 16 && plainBlock(at)) {
      at += 16;
      left -= 16;
      continue;
    }
    if (*at == '\r' && at + 1 != end && at[1] == '\n')
      at += 2;
    else
      at += PaneCharacters::bytesOf(table.codeAt(at, end));
    --left;
  }
  return at - begin;
}

QString TextOfBytes(std::string_view bytes) {
  const std::u16string units = CodePageToUtf16(bytes);
  // Sized for the case where nothing is dropped, then cut to what was written: "a", CR, LF, "b"
  // fills 3 of 4 units. A CR without a LF after it stays.
  QString text(qsizetype(units.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const begin = out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') continue;
    *out++ = units[i];
  }
  text.resize(out - begin);
  return text;
}

}  // namespace zelvora
