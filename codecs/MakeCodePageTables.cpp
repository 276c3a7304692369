// codepage-tables: writes the tables of the code-page kernels (codecs/CodePageKernels.cpp) for
// the pane code page, from what glibc iconv answers for every byte of 0x80 and above with every
// byte after it, and for every UTF-16 unit on its own, asked one at a time as the code-page layer
// asks it.
//
//   codepage-tables CODEPAGE OUTPUT
//
// The tables hold only for a code page whose characters are one or two bytes of one unit each,
// in which ASCII is itself, no byte of 0x80 and above is a character alone and no character lies
// beyond the basic plane; for any other the header says why not, and the layer keeps to iconv.

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char16_t kByteUnitBase = 0xF700;

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The output for all of the input, flushed; nothing when iconv refuses any of it. *cutShort
  // tells whether it refused because the input ends inside a character.
  std::optional<std::string> convert(const void* input, std::size_t size, bool* cutShort) {
    *cutShort = false;
    char out[64];
    auto* in = static_cast<char*>(const_cast<void*>(input));
    char* to = out;
    std::size_t inLeft = size, room = sizeof out;
    const std::size_t status = iconv(handle_, &in, &inLeft, &to, &room);
    const int error = errno;
    const std::size_t flushed = iconv(handle_, nullptr, nullptr, &to, &room);
    if (status == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      *cutShort = status == static_cast<std::size_t>(-1) && error == EINVAL;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(to - out));
  }

 private:
  iconv_t handle_;
};

std::optional<char16_t> oneUnit(const std::string& utf16) {
  if (utf16.size() != 2) return std::nullopt;
  return static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                               static_cast<unsigned char>(utf16[1]) << 8);
}

struct Tables {
  std::string unusable;  // why the code page does not fit the tables; empty when it does
  std::vector<std::uint16_t> pairUnits = std::vector<std::uint16_t>(0x8000);
  std::vector<std::uint16_t> unitBytes = std::vector<std::uint16_t>(0x10000);
};

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A byte of 0x80 and above is never a character alone; with the byte after it, it is one unit,
// or iconv refuses the two as no character (not as one cut short).
void readBytes(Converter& toUnits, Tables& t) {
  for (unsigned lead = 0x80; lead <= 0xFF && t.unusable.empty(); ++lead) {
    bool cutShort = false;
    const unsigned char alone = static_cast<unsigned char>(lead);
    if (toUnits.convert(&alone, 1, &cutShort)) {
      t.unusable = "the byte " + hex(lead) + " is a character alone";
      return;
    }
    for (unsigned next = 0; next <= 0xFF; ++next) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(next)};
      const std::optional<std::string> units = toUnits.convert(pair, 2, &cutShort);
      std::uint16_t& step = t.pairUnits[(lead - 0x80) << 8 | next];
      if (!units) {
        if (cutShort) t.unusable = "the pair " + hex(lead << 8 | next) + " begins a longer one";
        step = static_cast<std::uint16_t>(kByteUnitBase + lead);
      } else if (const std::optional<char16_t> unit = oneUnit(*units);
                 unit && *unit >= 0x80 && !(*unit >= 0xD800 && *unit <= 0xDFFF) &&
                 !(*unit >= kByteUnitBase + 0x80 && *unit <= kByteUnitBase + 0xFF)) {
        step = *unit;
      } else {
        t.unusable = "the pair " + hex(lead << 8 | next) + " is not one unit of the tables";
      }
    }
  }
}

// Each unit: the one or two bytes iconv gives for it, else the byte a private-use unit of
// U+F780-U+F7FF stands for, else "?". A surrogate alone is "?".
void readUnits(Converter& fromUnits, Tables& t) {
  for (unsigned unit = 0; unit <= 0xFFFF && t.unusable.empty(); ++unit) {
    std::uint16_t& bytes = t.unitBytes[unit];
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      bytes = '?';
      continue;
    }
    const char16_t in = static_cast<char16_t>(unit);
    bool cutShort = false;
    const std::optional<std::string> out = fromUnits.convert(&in, 2, &cutShort);
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>((*out)[k]); };
    if (unit < 0x80) {
      if (!out || out->size() != 1 || byte(0) != unit) {
        t.unusable = "the unit " + hex(unit) + " is not its ASCII byte";
      }
      bytes = static_cast<std::uint16_t>(unit);
    } else if (out && out->size() == 1) {
      bytes = byte(0);
    } else if (out && out->size() == 2 && byte(1) != 0) {
      bytes = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
    } else if (out && !out->empty()) {
      t.unusable = "the unit " + hex(unit) + " is more than two bytes";
    } else if (!out && unit >= kByteUnitBase + 0x80 && unit <= kByteUnitBase + 0xFF) {
      bytes = static_cast<std::uint16_t>(unit - kByteUnitBase);
    } else {
      bytes = '?';
    }
  }
}

// Beyond the basic plane (a surrogate pair), every character is one the code page lacks.
void readSupplementary(Converter& fromUnits, Tables& t) {
  for (char32_t c = 0x10000; c <= 0x10FFFF && t.unusable.empty(); ++c) {
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                              static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    bool cutShort = false;
    const std::optional<std::string> out = fromUnits.convert(pair, 4, &cutShort);
    if (out && !out->empty()) t.unusable = "the character " + hex(c) + " is in the code page";
  }
}

void writeTable(std::FILE* file, const char* declaration, const std::vector<std::uint16_t>& table) {
  std::fprintf(file, "%s = {", declaration);
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::fprintf(file, "%s0x%04X,", k % 12 == 0 ? "\n    " : " ", table[k]);
  }
  std::fprintf(file, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: codepage-tables CODEPAGE OUTPUT\n");
    return 64;
  }
  const std::string codePage = argv[1];
  Converter toUnits("UTF-16LE", codePage.c_str());
  Converter fromUnits(codePage.c_str(), "UTF-16LE");
  if (!toUnits.valid() || !fromUnits.valid()) {
    std::fprintf(stderr, "codepage-tables: iconv does not convert %s\n", codePage.c_str());
    return 1;
  }
  Tables t;
  readBytes(toUnits, t);
  readUnits(fromUnits, t);
  readSupplementary(fromUnits, t);

  std::FILE* file = std::fopen(argv[2], "w");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(file,
               "#pragma once\n\n"
               "// The tables of the code-page kernels for %s, as glibc iconv answered each byte "
               "pair and\n// each unit on its own when the program was built "
               "(codecs/MakeCodePageTables.cpp).\n\n"
               "#include <cstdint>\n#include <string_view>\n\n"
               "namespace zelvora::codepage::tables {\n\n",
               codePage.c_str());
  std::fprintf(file, "inline constexpr std::string_view kCodePage = \"%s\";\n", codePage.c_str());
  std::fprintf(file, "// Empty when the tables hold; else why they do not.\n");
  std::fprintf(file, "inline constexpr std::string_view kUnusable = \"%s\";\n\n",
               t.unusable.c_str());
  if (t.unusable.empty()) {
    std::fprintf(file,
                 "// [(lead - 0x80) << 8 | next]: the unit of the two bytes, or the lead's "
                 "own unit 0xF700 + lead\n// when they are no character.\n");
    writeTable(file, "inline constexpr std::uint16_t kPairUnits[0x8000]", t.pairUnits);
    std::fprintf(file,
                 "\n// [unit]: its bytes, the first in the low half (one byte when the high "
                 "half is 0).\n");
    writeTable(file, "inline constexpr std::uint16_t kUnitBytes[0x10000]", t.unitBytes);
  } else {
    std::fprintf(file, "inline constexpr std::uint16_t kPairUnits[1] = {};\n");
    std::fprintf(file, "inline constexpr std::uint16_t kUnitBytes[1] = {};\n");
  }
  std::fprintf(file, "\n}  // namespace zelvora::codepage::tables\n");
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  if (!t.unusable.empty()) {
    std::printf("codepage-tables: %s keeps to iconv: %s\n", codePage.c_str(), t.unusable.c_str());
  }
  return 0;
}
