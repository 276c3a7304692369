// Text in the user's character sets, as the window's files and zelvora-cli --text take it: any
// bytes, read as a file's text in any offered set, become a pane's text whose every line break is
// CR LF, and the set guessed for them is one of three, UTF-8 exactly when iconv reads them as
// UTF-8; any pane bytes saved exactly in UTF-8, UTF-16 or EUC-KR are refused at a place inside
// the text or read back as the same pane text.

#include <iconv.h>

#include <string>

#include "codecs/CodePage.h"
#include "codecs/TextCharset.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

const char* const kSets[] = {"UTF-8", "UTF-16", "EUC-KR", "CP949"};

// True when iconv reads all of the bytes as UTF-8.
bool iconvReadsUtf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::string out(bytes.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* at = out.data();
  std::size_t room = out.size();
  const bool read = iconv(cd, &in, &inLeft, &at, &room) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return read;
}

// Each CR LF, lone CR and lone LF as CR LF.
std::string withCrLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned char choice = input.byte();
  const std::string_view bytes = input.rest();
  const TextCharset set = *TextCharset::Open(kSets[choice % 4]);
  const LineBreaks breaks = (choice & 0x10) != 0 ? LineBreaks::lf : LineBreaks::crLf;

  const std::string pane = set.toPane(bytes);
  FUZZ_CHECK(withCrLf(pane) == pane);

  const std::string guessed = GuessCharset(bytes);
  FUZZ_CHECK(guessed == "UTF-8" || guessed == "UTF-16" || guessed == PaneCodePage());
  FUZZ_CHECK(IsWellFormedUtf8(bytes) == iconvReadsUtf8(bytes));

  if (set.isPaneCodePage()) {
    // The pane code page writes the bytes as they are, line breaks as chosen.
    const TextInCharset saved = set.fromPaneExactly(std::string(bytes), breaks);
    FUZZ_CHECK(!saved.unwritable.has_value());
    FUZZ_CHECK(withCrLf(saved.bytes) == withCrLf(bytes));
    return 0;
  }
  const TextInCharset saved = set.fromPaneExactly(std::string(bytes), breaks);
  if (saved.unwritable) {
    FUZZ_CHECK(saved.bytes.empty());
    const std::u16string units = CodePageToUtf16(bytes);
    FUZZ_CHECK(saved.unwritable->line >= 1 && saved.unwritable->column >= 1);
    FUZZ_CHECK(saved.unwritable->column <= units.size() + 1);
  } else {
    FUZZ_CHECK(set.toPane(saved.bytes) == withCrLf(bytes));
  }
  return 0;
}
