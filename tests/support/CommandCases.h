#pragma once

// The one table of per-command cases: for every row of the command table, source texts and what
// the command does with each (the target's text, or the refusal or the error it shows). The
// runner, command-line, window and huge-input tests all run these cases; the check messages and
// the last-job texts come from the rows themselves.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/Messages.h"

namespace zelvora {

enum class Expect {
  writes,          // done: the target pane holds `result` (a window shows it up to a zero byte)
  says,            // done: the row's message is shown and nothing is written
  emptyPane,       // refused by the empty-pane check
  refused,         // refused by the row's check number `check`
  fails,           // a routine's error: the error box shows `result` (bytes of the code page)
  adapterAddress,  // done with twelve upper-case hexadecimal digits, or the no-adapter error
  shellAction,     // the window's own action: `result` is "about", "homepage" or "close"
};

struct CommandCase {
  std::string_view command;  // the row's command-line name, or its button's for the shell rows
  std::string_view name;     // what the case is about
  std::string_view source;   // the source pane's text, `repeat` times over
  Expect expect;
  std::string_view result = {};
  std::size_t check = 0;
  std::size_t repeat = 1;
  std::string_view keyField = kDefaultKeyField;
  std::string_view rc4Key = {};  // hexadecimal digits; empty: the build's setting
};

// Where the expected values come from (none from running this program):
// - Base64 and MIME encoding: RFC 4648's vectors ("foobar") and Python's base64 for the others.
// - Base8, Base16 and Base32 over this program's digits, XX over "+-0-9A-Za-z": a Python
//   transcription of their bit layouts (Base32 by mapping the digits of base64.b32encode).
// - The decoders' readings of malformed text (a line break read as "A" by the MIME decoder, a
//   "%" that swallows two positions): worked by hand from the decoders' rules.
// - The radix rows: Python's int(text, radix) and format(value, "b"/"o"/"X"), grouped by hand;
//   the numbers past the length limit need more bits than 2^262144 - 1 (RadixLimit_test has
//   the bound itself).
// - UUencode: Python's binascii.b2a_uu(data, backtick=True), its line feed left off.
// - URL and UTF-8: the bytes of "가" (U+AC00; CP949 B0 A1, UTF-8 EA B0 80) and "안녕", as
//   Python's codecs give them; a byte that is no character of CP949 is the private-use unit
//   U+F700 + byte, and the next byte starts afresh, as Python's cp949 codec with
//   errors="replace" reads FE 81 5A (a replacement, then U+AC34); a character CP949 lacks, a
//   surrogate pair (U+1F600) or a tag character (U+E0009) among them, is one "?", as Python's
//   cp949 codec with errors="replace" writes it.
// - RC4: RFC 6229's key stream for the key 01 02 03 04 05 (B2 39 63 ...), and OpenSSL's
//   `enc -rc4-40 -K 5A656C766F` (the default key setting) for "abc"; unpadded Base64 by hand.
// - CRC-32: the algorithm's check value for "123456789", Python's zlib.crc32 for "abc"; MD5:
//   RFC 1321's test suite.
// - XOR: a Python loop over the key stream's definition (state 8461; the high byte XORed in;
//   then (s + cipher byte) * 0x6F25 + 0x3657); NOT: 255 - b by hand.
// - Errors: the routines' messages, with the error box's full stop.
// Sources hold no zero byte and no lone CR or LF, so that a window's pane holds them exactly.
// clang-format off
inline constexpr CommandCase kCommandCases[] = {
    // The encode group.
    {"base8-encode", "two letters", "Hi", Expect::writes, "CCAGEE=="},
    {"base8-encode", "Korean", "\xC7\xD1", Expect::writes, "GBHFAE=="},
    {"base8-encode", "empty pane", "", Expect::emptyPane},
    {"base16-encode", "two letters", "Hi", Expect::writes, "EIGJ"},
    {"base16-encode", "empty pane", "", Expect::emptyPane},
    {"base32-encode", "five letters", "hello", Expect::writes, "NBSWYbDP"},
    {"base32-encode", "empty pane", "", Expect::emptyPane},
    {"base64-encode", "padded", "Hello", Expect::writes, "SGVsbG8="},
    {"base64-encode", "RFC 4648", "foobar", Expect::writes, "Zm9vYmFy"},
    {"base64-encode", "a space alone is no empty pane", " ", Expect::writes, "IA=="},
    {"base64-encode", "a line break alone is no empty pane", "\r\n", Expect::writes, "DQo="},
    {"base64-encode", "two lines", "A\r\nB", Expect::writes, "QQ0KQg=="},
    {"base64-encode", "Korean", "\xC7\xD1", Expect::writes, "x9E="},
    {"base64-encode", "empty pane", "", Expect::emptyPane},
    {"rc4-encrypt", "RFC 6229 key", "abc", Expect::writes, "01sA", 0, 1, kDefaultKeyField, "0102030405"},
    {"rc4-encrypt", "default key", "abc", Expect::writes, "pqHv", 0, 1, kDefaultKeyField, "5A656C766F"},
    {"rc4-encrypt", "empty pane", "", Expect::emptyPane},
    {"seed128-encrypt", "announces", "", Expect::says},
    {"crc32", "check value", "123456789", Expect::writes, "CRC32 : 00000000CBF43926"},
    {"crc32", "abc", "abc", Expect::writes, "CRC32 : 00000000352441C2"},
    {"crc32", "empty pane", "", Expect::emptyPane},
    {"md5", "RFC 1321", "abc", Expect::writes, "900150983cd24fb0d6963f7d28e17f72"},
    {"md5", "empty pane", "", Expect::emptyPane},
    {"int-to-binary", "two groups", "256", Expect::writes, "00000001 00000000"},
    {"int-to-binary", "spaces only are zero", "   ", Expect::writes, "00000000"},
    {"int-to-binary", "sign", "-5", Expect::refused, {}, 0},
    {"int-to-binary", "past the length limit", "9", Expect::refused, {}, 1, 78915},
    {"int-to-binary", "empty pane", "", Expect::emptyPane},
    {"int-to-octal", "spaces inside", "1 000", Expect::writes, "001 750"},
    {"int-to-octal", "two groups", "512", Expect::writes, "001 000"},
    {"int-to-octal", "point", "1.5", Expect::refused, {}, 0},
    {"int-to-octal", "line break", "255\r\n", Expect::refused, {}, 0},
    {"int-to-octal", "past the length limit", "9", Expect::refused, {}, 1, 78915},
    {"int-to-octal", "empty pane", "", Expect::emptyPane},
    {"int-to-hexa", "beyond 32 bits", "4294967296", Expect::writes, "01 00 00 00 00"},
    {"int-to-hexa", "leading zeros", "0000000005", Expect::writes, "05"},
    {"int-to-hexa", "thousands comma", "1,000", Expect::refused, {}, 0},
    {"int-to-hexa", "past the length limit", "9", Expect::refused, {}, 1, 78915},
    {"int-to-hexa", "empty pane", "", Expect::emptyPane},
    {"url-encode", "space and Korean", "a b\xB0\xA1", Expect::writes, "a+b%B0%A1"},
    {"url-encode", "empty pane", "", Expect::emptyPane},
    {"utf8-encode", "Korean", "\xB0\xA1", Expect::writes, "%EA%B0%80"},
    {"utf8-encode", "a lead byte whose trail starts a character", "\xFE\x81\x5A", Expect::writes, "%EF%9F%BE%EA%B0%B4"},
    {"utf8-encode", "an undefined byte before Korean", "\x80\xB0\xA1", Expect::writes, "%EF%9E%80%EA%B0%80"},
    {"utf8-encode", "empty pane", "", Expect::emptyPane},
    {"mime-encode", "padded", "Hello", Expect::writes, "SGVsbG8="},
    {"mime-encode", "empty pane", "", Expect::emptyPane},
    {"uu-encode", "one group", "Cat", Expect::writes, "#0V%T"},
    {"uu-encode", "another group", "Man", Expect::writes, "#36%N"},
    {"uu-encode", "more than a line", "x", Expect::fails, "UUEncode: String too long.", 0, 46},
    {"uu-encode", "a line break past 45 bytes", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n", Expect::fails, "UUEncode: String too long."},
    {"uu-encode", "empty pane", "", Expect::emptyPane},
    {"not-hex-encrypt", "inverted", "abc", Expect::writes, "9E9D9C"},
    {"not-hex-encrypt", "no empty-pane check", "", Expect::writes, ""},
    {"xor-hex-encrypt", "default key", "abc", Expect::writes, "400B20"},
    {"xor-hex-encrypt", "the same key in hex", "abc", Expect::writes, "400B20", 0, 1, "$210D"},
    {"xor-hex-encrypt", "no empty-pane check", "", Expect::writes, ""},
    {"xor-hex-encrypt", "key with a trailing space", "abc", Expect::refused, {}, 0, 1, "12 "},
    {"xor-b64-encrypt", "default key", "abc", Expect::writes, "QAsg"},
    {"xor-b64-encrypt", "no empty-pane check", "", Expect::writes, ""},
    {"xor-b64-encrypt", "key with a point", "abc", Expect::refused, {}, 0, 1, "1.5"},

    // The decode group.
    {"base8-decode", "two letters", "CCAGEE==", Expect::writes, "Hi"},
    {"base8-decode", "a digit", "CAC1====", Expect::refused, {}, 0},
    {"base8-decode", "past the eighth letter", "I", Expect::refused, {}, 0},
    {"base8-decode", "empty pane", "", Expect::emptyPane},
    {"base16-decode", "spaces removed", "EI GJ", Expect::writes, "Hi"},
    {"base16-decode", "lower case", "eigj", Expect::refused, {}, 0},
    {"base16-decode", "line break", "EIGJ\r\n", Expect::refused, {}, 0},
    {"base16-decode", "past the sixteenth letter", "Q", Expect::refused, {}, 0},
    {"base16-decode", "empty pane", "", Expect::emptyPane},
    {"base32-decode", "five letters", "NBSWYbDP", Expect::writes, "hello"},
    {"base32-decode", "spaces inside", "MF RG G===", Expect::writes, "abc"},
    {"base32-decode", "spaces only", "   ", Expect::writes, ""},
    {"base32-decode", "a standard digit", "MFRGG2==", Expect::refused, {}, 0},
    {"base32-decode", "lower case beyond f", "mfrgg===", Expect::refused, {}, 0},
    {"base32-decode", "Korean", "\xB0\xA1", Expect::refused, {}, 0},
    {"base32-decode", "empty pane", "", Expect::emptyPane},
    {"base64-decode", "spaces removed", "QU JD", Expect::writes, "ABC"},
    {"base64-decode", "RFC 4648", "Zm9vYmFy", Expect::writes, "foobar"},
    {"base64-decode", "a zero byte", "QQBC", Expect::writes, std::string_view("A\0B", 3)},
    {"base64-decode", "line break", "QUJD\r\n", Expect::refused, {}, 0},
    {"base64-decode", "empty pane", "", Expect::emptyPane},
    {"rc4-decrypt", "RFC 6229 key", "01sA", Expect::writes, "abc", 0, 1, kDefaultKeyField, "0102030405"},
    {"rc4-decrypt", "default key", "pqHv", Expect::writes, "abc", 0, 1, kDefaultKeyField, "5A656C766F"},
    {"rc4-decrypt", "a line break makes it no Base64", "01sA\r\n", Expect::writes, ""},
    {"rc4-decrypt", "empty pane", "", Expect::emptyPane},
    {"seed128-decrypt", "announces", "", Expect::says},
    {"binary-to-int", "two digits at least", "101", Expect::writes, "05"},
    {"binary-to-int", "spaces inside", "1 0000 0000", Expect::writes, "256"},
    {"binary-to-int", "a two", "102", Expect::refused, {}, 0},
    {"binary-to-int", "past the length limit", "1", Expect::refused, {}, 1, 262145},
    {"binary-to-int", "empty pane", "", Expect::emptyPane},
    {"octal-to-int", "three digits", "777", Expect::writes, "511"},
    {"octal-to-int", "an eight", "8", Expect::refused, {}, 0},
    {"octal-to-int", "past the length limit", "7", Expect::refused, {}, 1, 87382},
    {"octal-to-int", "empty pane", "", Expect::emptyPane},
    {"hexa-to-int", "grouped", "12 34", Expect::writes, "4660"},
    {"hexa-to-int", "31 bits", "7FFFFFFF", Expect::writes, "2147483647"},
    {"hexa-to-int", "lower case", "ff", Expect::refused, {}, 0},
    {"hexa-to-int", "past the length limit", "F", Expect::refused, {}, 1, 65537},
    {"hexa-to-int", "empty pane", "", Expect::emptyPane},
    {"url-decode", "plus and escapes", "a+b%B0%A1", Expect::writes, "a b\xB0\xA1"},
    {"url-decode", "a percent swallows two", "50% off", Expect::writes, "50ff"},
    {"url-decode", "empty pane", "", Expect::emptyPane},
    {"utf8-decode", "Korean", "%EA%B0%80", Expect::writes, "\xB0\xA1"},
    {"utf8-decode", "two syllables", "%EC%95%88%EB%85%95", Expect::writes, "\xBE\xC8\xB3\xE7"},
    {"utf8-decode", "a byte's own unit, then a character", "%EF%9F%BE%EA%B0%B4", Expect::writes, "\xFE\x81\x5A"},
    {"utf8-decode", "a surrogate pair is one character", "a%ED%A0%BD%ED%B8%80b", Expect::writes, "a?b"},
    {"utf8-decode", "a tag character is one character", "%AD%AD%80%AD%B0%89", Expect::writes, "?"},
    {"utf8-decode", "cut short empties the pane", "%EA%B0", Expect::writes, ""},
    {"utf8-decode", "no continuation byte", "%C3%28", Expect::writes, ""},
    {"utf8-decode", "no four-byte form", "%F0%9F%98%80", Expect::writes, ""},
    {"utf8-decode", "empty pane", "", Expect::emptyPane},
    {"mime-decode", "padded", "SGVsbG8=", Expect::writes, "Hello"},
    {"mime-decode", "a line break reads as A", "QUJD\r\nQUJD", Expect::writes, std::string_view("ABC\0\x04\x14\x24\x30", 8)},
    {"mime-decode", "empty pane", "", Expect::emptyPane},
    {"uu-decode", "one line", "#0V%T\r\n", Expect::writes, "Cat"},
    {"uu-decode", "further lines", "#0V%T\r\n`\r\nend", Expect::writes, "Cat"},
    {"uu-decode", "a begin line", "begin 644 x", Expect::fails, "UUDecode: Incorrect string format."},
    {"uu-decode", "a line break first", "\r\n#0V%T", Expect::fails, "UUDecode: Incorrect string format."},
    {"uu-decode", "empty pane", "", Expect::emptyPane},
    {"xx-decode", "one group", "EI71", Expect::writes, "ABC"},
    {"xx-decode", "short last group", "G4JgP4w", Expect::writes, "Hello"},
    {"xx-decode", "empty pane", "", Expect::emptyPane},
    {"not-hex-decrypt", "inverted", "9E9D9C", Expect::writes, "abc"},
    {"not-hex-decrypt", "lower case, odd digit ignored", "9e9d9c0", Expect::writes, "abc"},
    {"not-hex-decrypt", "a zero byte", "FF", Expect::writes, std::string_view("\0", 1)},
    {"not-hex-decrypt", "no empty-pane check", "", Expect::writes, ""},
    {"not-hex-decrypt", "no hex pair", "9G", Expect::fails, "'$9G' is not a valid integer value."},
    {"not-hex-decrypt", "a line break after", "9E9D9C\r\n", Expect::fails, "'$\r\n' is not a valid integer value."},
    {"xor-hex-decrypt", "default key", "400B20", Expect::writes, "abc"},
    {"xor-hex-decrypt", "no empty-pane check", "", Expect::writes, ""},
    {"xor-hex-decrypt", "letters past f", "zz", Expect::fails, "'$zz' is not a valid integer value."},
    {"xor-hex-decrypt", "a space in a pair", "00 1", Expect::fails, "'$ 1' is not a valid integer value."},
    {"xor-hex-decrypt", "empty key field", "400B20", Expect::refused, {}, 0, 1, ""},
    {"xor-b64-decrypt", "default key", "QAsg", Expect::writes, "abc"},
    {"xor-b64-decrypt", "no empty-pane check", "", Expect::writes, ""},
    {"xor-b64-decrypt", "a prefix alone", "QAsg", Expect::refused, {}, 0, 1, "$"},

    // The bottom row.
    {"mac-address", "the first adapter", "", Expect::adapterAddress},
    {"BitBtn17", "homepage", "", Expect::shellAction, "homepage"},
    {"BitBtn15", "About", "", Expect::shellAction, "about"},
    {"BitBtn16", "exit", "", Expect::shellAction, "close"},
};
// clang-format on

namespace cases {

constexpr bool isLoneLineBreak(std::string_view text, std::size_t i) {
  const bool pairedCr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
  const bool pairedLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
  return (text[i] == '\r' || text[i] == '\n') && !pairedCr && !pairedLf;
}

// A window's pane holds the text exactly: no zero byte (the pane ends there) and line breaks as
// CR LF only (a pane reads every other break back as CR LF).
constexpr bool paneHolds(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0' || isLoneLineBreak(text, i)) return false;
  }
  return true;
}

constexpr std::size_t distinctCommands() {
  std::size_t count = 0;
  for (auto c = std::begin(kCommandCases); c != std::end(kCommandCases); ++c) {
    const auto same = [&](const CommandCase& earlier) { return earlier.command == c->command; };
    if (std::none_of(std::begin(kCommandCases), c, same)) ++count;
  }
  return count;
}

constexpr bool sourcesFitAPane() {
  return std::all_of(std::begin(kCommandCases), std::end(kCommandCases),
                     [](const CommandCase& c) { return paneHolds(c.source); });
}

}  // namespace cases

static_assert(cases::sourcesFitAPane());

// The source pane's text of the case.
inline std::string SourceOf(const CommandCase& c) {
  std::string text;
  text.reserve(c.source.size() * c.repeat);
  for (std::size_t i = 0; i < c.repeat; ++i) text += c.source;
  return text;
}

// The RC4 key setting the case runs under.
inline std::string Rc4KeyOf(const CommandCase& c) {
  return c.rc4Key.empty() ? DefaultRc4Key() : HexToBytes(c.rc4Key);
}

// The message dialog's text of a refusal or of a row that speaks (UTF-8), or nothing.
inline std::optional<std::string_view> MessageOf(const CommandCase& c) {
  switch (c.expect) {
    case Expect::emptyPane:
      return kEmptyPaneMessage;
    case Expect::refused:
      return CheckMessage(c.command, c.check);
    case Expect::says:
      return RowOf(c.command).message;
    default:
      return std::nullopt;
  }
}

// How the runner ends the case: done, refused or failed (the adapter case may end either way).
inline Outcome OutcomeOf(const CommandCase& c) {
  switch (c.expect) {
    case Expect::emptyPane:
    case Expect::refused:
      return Outcome::refused;
    case Expect::fails:
      return Outcome::failed;
    default:
      return Outcome::done;
  }
}

// The error box's text when a machine has no network adapter.
inline std::string NoAdapterErrorText() {
  return ErrorBoxText(kNoAdapterMessage);
}

// An adapter address as the row writes it: twelve upper-case hexadecimal digits.
inline bool IsAdapterAddress(std::string_view text) {
  return text.size() == 12 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// A text the row takes and transforms, for inputs made by repeating it: the source of the
// row's first case that writes from a source that is not empty.
inline std::optional<std::string> AcceptedSample(const Command& row) {
  for (const CommandCase& c : kCommandCases) {
    if (&RowOf(c.command) == &row && c.expect == Expect::writes && !c.source.empty()) {
      return SourceOf(c);
    }
  }
  return std::nullopt;
}

}  // namespace zelvora
