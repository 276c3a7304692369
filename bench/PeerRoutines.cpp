// The routines of the command table and their peers. A peer's C interface is wrapped as a caller
// of it would: one std::string of the largest result, the call, a final resize.

#include "bench/PeerRoutines.h"

#include <iconv.h>
#include <isa-l/crc.h>
#include <modp_b16.h>
#include <modp_b64.h>
#include <modp_burl.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>

#include "ciphers/CRC32.h"
#include "ciphers/MD5.h"
#include "ciphers/RC4.h"
#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/TextCharset.h"

namespace zelvora::bench {
namespace {

// Two of the four kinds, for routines that accept arbitrary bytes. The kinds that carry Korean
// text are not among them, so a row that needs those lists them itself or takes kTextKinds.
const std::vector<Kind> kAllKinds = {Kind::random, Kind::text};
// Input that is valid text of the pane code page. Random bytes are left out because rows with a
// plain iconv peer use this list, and iconv stops with an error at bytes that form no character.
const std::vector<Kind> kTextKinds = {Kind::text, Kind::mixed, Kind::korean};

// Runs a C-style call on a buffer of `room` bytes and cuts the string to the length the call
// returns. `room` has to cover everything the call writes, a terminating NUL included, since
// nothing here checks bounds. The zero fill of the whole buffer is part of the time measured for a
// peer.
template <typename Call>
std::string withRoom(std::size_t room, Call call) {
  std::string out(room, '\0');
  const std::size_t n = call(out.data());
  // The value (size_t)-1 is the failure mark shared by the wrapped calls. It has to be caught
  // before the resize, which would otherwise be asked for the largest possible length.
  if (n == static_cast<std::size_t>(-1)) throw std::runtime_error("peer refused its input");
  out.resize(n);
  return out;
}

// Views the same storage as unsigned bytes for the C interfaces. The pointer borrows from `s` and
// is not NUL-terminated in general, so callers pass the size along with it.
const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// --- Peers

std::string modpB64Encode(std::string_view in) {
  // The length macro counts the terminating NUL that modp writes, while the returned length does
  // not, so the resize in withRoom cuts the NUL off.
  return withRoom(modp_b64_encode_len(in.size()),
                  [&](char* out) { return modp_b64_encode(out, in.data(), in.size()); });
}

std::string modpB64Decode(std::string_view in) {
  // A character outside the alphabet makes modp return its error value of -1, which withRoom turns
  // into an exception.
  return withRoom(modp_b64_decode_len(in.size()),
                  [&](char* out) { return modp_b64_decode(out, in.data(), in.size()); });
}

std::string evpEncode(std::string_view in) {
  // Four characters for every started group of three bytes, plus the NUL that EVP_EncodeBlock
  // appends. For 1024 bytes that is 1026 / 3 * 4 + 1 = 1369, of which 1368 are returned.
  return withRoom((in.size() + 2) / 3 * 4 + 1, [&](char* out) {
    // OpenSSL takes and returns the length as int, so the input has to stay below 2 GiB; the
    // largest raw input of the bench is 64 MiB.
    return static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                                                    bytes(in), static_cast<int>(in.size())));
  });
}

// EVP_DecodeBlock writes three bytes for every group, its pads included; the caller drops one
// byte per trailing "=".
std::string evpDecode(std::string_view in) {
  // Counts at most two trailing "=" signs, since a Base64 group has no more. The size test keeps
  // the index valid for empty and one-character input.
  std::size_t pads = 0;
  while (pads < 2 && pads < in.size() && in[in.size() - 1 - pads] == '=') ++pads;
  // Three bytes for each group of four characters, with one spare group of room.
  std::string out = withRoom(in.size() / 4 * 3 + 3, [&](char* out) {
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out), bytes(in),
                                  static_cast<int>(in.size()));
    // The int result -1 is mapped to the size_t failure mark explicitly, so that withRoom
    // recognises it.
    return n < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(n);
  });
  // "QUI=" decodes to three bytes, "A", "B" and a zero for the pad; with one pad counted, two
  // bytes remain. A refused input has already thrown in withRoom, so the subtraction works on a
  // successful decode.
  out.resize(out.size() - pads);
  return out;
}

std::string modpB16Encode(std::string_view in) {
  // Two digits for each byte and the NUL. The digits come out as "0"-"9" and "A"-"F", which
  // hexToBase16Digits relies on.
  return withRoom(modp_b16_encode_len(in.size()),
                  [&](char* out) { return modp_b16_encode(out, in.data(), in.size()); });
}

std::string modpB16Decode(std::string_view in) {
  return withRoom(modp_b16_decode_len(in.size()),
                  [&](char* out) { return modp_b16_decode(out, in.data(), in.size()); });
}

std::string modpUrlEncode(std::string_view in) {
  // The room is the worst case, three characters for every byte, so a 64 MiB input gets a buffer
  // of about 192 MiB even when few bytes need escaping.
  return withRoom(modp_burl_encode_len(in.size()),
                  [&](char* out) { return modp_burl_encode(out, in.data(), in.size()); });
}

std::string modpUrlDecode(std::string_view in) {
  // Decoding cannot lengthen the text: an escape of three characters becomes one byte and other
  // characters stay one byte each.
  return withRoom(modp_burl_decode_len(in.size()),
                  [&](char* out) { return modp_burl_decode(out, in.data(), in.size()); });
}

// The whole input through one iconv call, as a program without our layer would convert it. The
// descriptor is opened once per direction, as ours is.
std::size_t plainIconvInto(const char* to, const char* from, std::string_view in, char* out,
                           std::size_t room) {
  // Closes the cached descriptors when the static map is destroyed at program exit. The map has no
  // lock, so the conversions have to run on one thread, as the registered benchmarks do by
  // default.
  struct Descriptors : std::map<std::pair<std::string, std::string>, iconv_t> {
    ~Descriptors() {
      for (auto& [names, cd] : *this) iconv_close(cd);
    }
  };
  static Descriptors descriptors;
  // A pair of names looked up for the first time gets a null entry, which marks it as not yet
  // opened. The reference writes the new descriptor straight into the map.
  iconv_t& cd = descriptors[{to, from}];
  if (cd == nullptr) cd = iconv_open(to, from);
  // Puts the descriptor back into its initial state. It is shared by successive runs, and an
  // earlier call may have thrown halfway through its input.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv takes a non-const pointer only because it advances it; the input bytes themselves are
  // not written.
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = room;
  const std::size_t status = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // iconv reports a full output buffer with the same -1 as an invalid or truncated character, so a
  // `room` that is too small also ends up here. Other return values count irreversible conversions
  // and are accepted.
  if (status == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv refused its input");
  // iconv lowers outLeft by what it writes, so the difference is the number of bytes produced.
  return room - outLeft;
}

std::string plainIconv(const char* to, const char* from, std::string_view in, std::size_t room) {
  // The buffer has exactly `room` bytes and the same figure is passed to iconv as its limit.
  // Failure arrives as an exception from plainIconvInto, not as the -1 that withRoom tests for.
  return withRoom(room, [&](char* out) { return plainIconvInto(to, from, in, out, room); });
}

// The units in a std::u16string, as our layer returns them, then as bytes like ours.
std::string plainIconvToUtf16(std::string_view in) {
  // One unit per input byte is enough: an ASCII byte gives one unit, and a two-byte Hangul
  // syllable also gives one.
  std::u16string units(in.size() + 2, u'\0');
  // iconv counts in bytes, hence the doubled room here and the halved result below. Naming
  // UTF-16LE, not UTF-16, keeps a byte order mark out of the output, which would break the
  // comparison with ours.
  const std::size_t n = plainIconvInto("UTF-16LE", "CP949", in,
                                       reinterpret_cast<char*>(units.data()), units.size() * 2);
  units.resize(n / 2);
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

std::string word32(std::uint32_t v) {
  // The bytes are in the machine's own order. That is enough for the agreement check, because each
  // CRC implementation goes through this same function.
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

std::string zlibCrc32(std::string_view in) {
  // crc32_z takes a size_t length, where plain crc32 takes an unsigned int. The 0 is the starting
  // value of a fresh checksum.
  return word32(
      static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(in.data()), in.size())));
}

std::string isalCrc32(std::string_view in) {
  // This function uses the gzip polynomial in reflected form and, like zlib, starts from 0 and
  // does the inversions itself, so its result can be compared with zlib's directly.
  return word32(crc32_gzip_refl(0, bytes(in), in.size()));
}

std::string opensslMd5(std::string_view in) {
  // The string is given its full 16 bytes first, as MD5 writes the raw digest into it.
  std::string digest(MD5_DIGEST_LENGTH, '\0');
  MD5(bytes(in), in.size(), reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

// The key stream of the RC4 commands' key, each run from the state right after the key
// schedule (copied, as the commands set it up afresh).
const std::string kRC4Key = "\x5A\x65\x6C\x76\x6F";

std::string opensslRc4(std::string_view in) {
  // The key schedule runs once, on the first call. That call is the agreement check made before
  // timing, so the timed runs pay only for copying the state.
  static const RC4_KEY scheduled = [] {
    RC4_KEY key;
    RC4_set_key(&key, static_cast<int>(kRC4Key.size()), bytes(kRC4Key));
    return key;
  }();
  // RC4 changes the state as it produces the key stream. Working on a copy makes each run start at
  // the same point; with the shared state a second run would give different output for the same
  // input.
  RC4_KEY key = scheduled;
  std::string out(in.size(), '\0');
  RC4(&key, in.size(), bytes(in), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string oursRc4(std::string_view in) {
  // Built like the OpenSSL side, one schedule and a copy for each run, so that both timings cover
  // the same work.
  static const RC4State scheduled = [] {
    RC4State state;
    RC4Init(state, kRC4Key);
    return state;
  }();
  RC4State state = scheduled;
  std::string out(in.size(), '\0');
  RC4Crypt(state, bytes(in), reinterpret_cast<unsigned char*>(out.data()), in.size());
  return out;
}

// --- Normalizers: a peer's output in our form

// Hexadecimal digits "0"-"9", "A"-"F" as the Base16 digits "A"-"P".
std::string hexToBase16Digits(std::string_view hex) {
  // Expects upper-case digits. "3F" becomes "DP": "3" is the fourth letter from "A", and "F" moved
  // up by ten is "P".
  std::string out(hex);
  for (char& c : out) c = c <= '9' ? static_cast<char>('A' + (c - '0')) : static_cast<char>(c + 10);
  return out;
}

// Our URL encoding keeps "*" and "@" and escapes "-" and "_"; the peer's does the opposite.
std::string modpUrlAsOurs(std::string_view peer) {
  std::string out;
  // Leaves an eighth of extra room for "-" and "_", which grow from one character to three; text
  // with more of them makes the string grow by itself.
  out.reserve(peer.size() + peer.size() / 8);
  for (std::size_t i = 0; i < peer.size(); ++i) {
    const std::string_view rest = peer.substr(i);
    // A match cannot be part of the data: a literal "%2A" in the raw input was escaped by the peer
    // as "%252A", whose only "%" is followed by "25". The step of 2 and the loop's own increment
    // together pass the three characters.
    if (rest.starts_with("%2A")) {
      out += '*';
      i += 2;
    } else if (rest.starts_with("%40")) {
      out += '@';
      i += 2;
    } else if (peer[i] == '-') {
      // With the branches above, the peer's "a-b%2A" becomes "a%2Db*".
      out += "%2D";
    } else if (peer[i] == '_') {
      out += "%5F";
    } else {
      out += peer[i];
    }
  }
  return out;
}

std::string utf16Bytes(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// The bytes of a std::string (whose storage suits any scalar) as the units they hold.
std::u16string_view unitsOf(std::string_view bytes) {
  // The view borrows the bytes, so their string has to outlive it. The division drops an odd last
  // byte: five bytes give two units.
  return {reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2};
}

// The text's CR LF as LF, as a pane's text is copied out.
std::string lfBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips a CR only when an LF follows, so "a\r\nb\r" becomes "a\nb\r". The length test keeps a
    // CR at the very end from reading past the text.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

const TextCharset& utf8Set() {
  // Opened on the first call and kept, so the timed runs convert without opening the charset
  // again.
  static const TextCharset set = *TextCharset::Open("UTF-8");
  return set;
}

// The order of the characters matters: "+" is at position 0, "-" at 1, "0" at 2, "A" at 12 and "z"
// at 63, as XX encoding defines them.
constexpr std::string_view kXXAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string decimalDigits(std::string_view raw) {
  std::string digits(raw);
  // The cast to unsigned char comes before the remainder: byte 0xFF gives 255 % 10 = 5, while a
  // signed char would give -1 and the character before "0".
  for (char& c : digits) c = static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
  // A fixed first digit other than zero keeps the number at its full length, so a 1 KiB input
  // really is an integer of 1024 digits.
  if (!digits.empty()) digits[0] = '7';
  return digits;
}

// Each entry lists the name, the preparation of the input, the implementations, the input kinds,
// the kernel families and, for some, the largest size. Our implementation has to come first: the
// agreement check compares the others with it, and the printed ratio is taken from it. Within an
// implementation the order is name, run, its own preparation and normalizer.
std::vector<Routine> makeRoutines() {
  // Converts a lambda or function to the table's Function type. An entry of {} leaves such a slot
  // empty, and the bench then uses the raw input or the output unchanged.
  auto f = [](auto fn) { return Function(fn); };
  std::vector<Routine> r;

  // A bare copy into a new string, as a yardstick for the other rows, which also have to read
  // their input and build a string.
  r.push_back({"memcpy",
               {},
               {{"memcpy", f([](std::string_view in) { return std::string(in); })}},
               kAllKinds});

  // Base64 family
  r.push_back({"Base64Encode",
               {},
               {{"ours", f([](std::string_view in) { return Base64Encode(in); })},
                {"modp_b64", f(modpB64Encode)},
                {"EVP_EncodeBlock", f(evpEncode)}},
               kAllKinds,
               {kernels::Family::base64}});
  // The peers write one unbroken, padded line, so this row agrees only as long as MimeEncode does
  // the same.
  r.push_back({"MimeEncode",
               {},
               {{"ours", f([](std::string_view in) { return MimeEncode(in); })},
                {"modp_b64", f(modpB64Encode)},
                {"EVP_EncodeBlock", f(evpEncode)}},
               kAllKinds,
               {kernels::Family::base64}});
  // Normalizers run in the agreement check and not in the timed loop, so the peers are timed while
  // still writing their pads.
  auto stripPads = f([](std::string_view s) {
    std::string out(s);
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
  });
  // The empty third slot is the peer's own preparation, the fourth its normalizer. 1024 bytes give
  // 1368 characters with two pads from a peer, and 1366 after stripPads.
  r.push_back({"RawBase64Encode",
               {},
               {{"ours", f([](std::string_view in) { return RawBase64Encode(in); })},
                {"modp_b64", f(modpB64Encode), {}, stripPads},
                {"EVP_EncodeBlock", f(evpEncode), {}, stripPads}},
               kAllKinds,
               {kernels::Family::base64}});
  // Prepares the input of the decode rows. Rates count the bytes of the prepared input, so for 1
  // KiB of raw data a decoder is credited with 1368 bytes.
  auto base64 = f([](std::string_view raw) { return Base64Encode(raw); });
  r.push_back({"Base64Decode",
               base64,
               {{"ours", f([](std::string_view in) { return Base64Decode(in); })},
                {"modp_b64", f(modpB64Decode)},
                {"EVP_DecodeBlock", f(evpDecode)}},
               kAllKinds,
               {kernels::Family::base64}});
  r.push_back({"MimeDecode",
               base64,
               {{"ours", f([](std::string_view in) { return MimeDecode(in); })},
                {"modp_b64", f(modpB64Decode)},
                {"EVP_DecodeBlock", f(evpDecode)}},
               kAllKinds,
               {kernels::Family::base64}});
  // Wrapped after 76 characters with CR LF: not clean, so the decoders take their exact path.
  r.push_back({"Base64Decode/76",
               f([](std::string_view raw) {
                 const std::string line = Base64Encode(raw);
                 std::string wrapped;
                 // The last line gets its CR LF too. For 1 KiB the 1368 characters make 18 full
                 // lines, 1404 bytes in all. The two peers have no place in this row, as they
                 // refuse line breaks inside the text.
                 for (std::size_t i = 0; i < line.size(); i += 76) {
                   wrapped += line.substr(i, 76);
                   wrapped += "\r\n";
                 }
                 return wrapped;
               }),
               {{"ours", f([](std::string_view in) { return Base64Decode(in); })}},
               kAllKinds,
               {kernels::Family::base64}});
  r.push_back(
      {"XXDecode",
       f([](std::string_view raw) { return CustomBase64Encode(raw, kXXAlphabet, false, 1, '='); }),
       {{"ours", f([](std::string_view in) { return XXDecode(in); })}},
       kAllKinds,
       {kernels::Family::base64}});
  r.push_back({"RawBase64Decode",
               f([](std::string_view raw) { return RawBase64Encode(raw); }),
               {{"ours", f([](std::string_view in) { return RawBase64Decode(in, in.size()); })}},
               kAllKinds,
               {kernels::Family::base64}});

  // Base16, Base8, Base32
  r.push_back({"Base16Encode",
               {},
               {{"ours", f([](std::string_view in) { return Base16Encode(in); })},
                {"modp_b16", f(modpB16Encode), {}, f(hexToBase16Digits)}},
               kAllKinds,
               {kernels::Family::hex}});
  // The two sides use different digits, so the peer prepares its own hexadecimal text from the raw
  // bytes. Both inputs have two characters per byte and decode to the same raw bytes, which keeps
  // rates and outputs comparable.
  r.push_back({"Base16Decode",
               f([](std::string_view raw) { return Base16Encode(raw); }),
               {{"ours", f([](std::string_view in) { return Base16Decode(in); })},
                {"modp_b16", f(modpB16Decode), f(modpB16Encode)}},
               kAllKinds,
               {kernels::Family::hex, kernels::Family::checks}});
  r.push_back({"Base8Encode",
               {},
               {{"ours", f([](std::string_view in) { return Base8Encode(in); })}},
               kAllKinds,
               {kernels::Family::base8}});
  // A row without a peer still runs once before timing, but there is nothing to compare its output
  // with, and the table shows "-" for peer and ratio.
  r.push_back({"Base8Decode",
               f([](std::string_view raw) { return Base8Encode(raw); }),
               {{"ours", f([](std::string_view in) { return Base8Decode(in); })}},
               kAllKinds,
               {kernels::Family::base8}});
  r.push_back({"Base32Encode",
               {},
               {{"ours", f([](std::string_view in) { return Base32Encode(in); })}},
               kAllKinds,
               {kernels::Family::base32}});
  r.push_back({"Base32Decode",
               f([](std::string_view raw) { return Base32Encode(raw); }),
               {{"ours", f([](std::string_view in) { return Base32Decode(in); })}},
               kAllKinds,
               {kernels::Family::base32}});

  // UU groups (the commands themselves take one line of at most 45 bytes)
  r.push_back({"UUEncodeGroups",
               {},
               {{"ours", f([](std::string_view in) { return UUEncodeGroups(in); })}},
               kAllKinds});
  r.push_back({"UUDecodeGroups",
               f([](std::string_view raw) { return UUEncodeGroups(raw); }),
               {{"ours", f([](std::string_view in) { return UUDecodeGroups(in); })}},
               kAllKinds});

  // Integer radix conversion: arbitrary-size integers, quadratic, so 1 KiB only.
  r.push_back({"IntToHexa",
               f(decimalDigits),
               {{"ours", f([](std::string_view in) { return IntToHexa(in); })}},
               {Kind::random},
               {},
               1024});
  r.push_back({"IntToBinary",
               f(decimalDigits),
               {{"ours", f([](std::string_view in) { return IntToBinary(in); })}},
               {Kind::random},
               {},
               1024});
  // The input is made in two steps, decimal digits and then our own conversion. 1024 decimal
  // digits shrink to about 851 hexadecimal ones, so the rate here is counted over fewer bytes than
  // in IntToHexa.
  r.push_back({"HexaToInt",
               f([](std::string_view raw) { return IntToHexa(decimalDigits(raw)); }),
               {{"ours", f([](std::string_view in) { return HexaToInt(in); })}},
               {Kind::random},
               {},
               1024});

  // The checks of the decode commands and the removal of spaces, on text they accept.
  auto yesNo = [](bool accepted) { return std::string(accepted ? "1" : "0"); };
  // The verdict becomes a one-character string because implementations return strings. With no
  // peer a "0" would not be reported, so the prepared input has to be text the check accepts.
  r.push_back({"IsBaseXText 64",
               base64,
               {{"ours", f([=](std::string_view in) { return yesNo(IsBaseXText(in, 64)); })}},
               kAllKinds,
               {kernels::Family::checks}});
  r.push_back({"IsBaseXText 16",
               f([](std::string_view raw) { return Base16Encode(raw); }),
               {{"ours", f([=](std::string_view in) { return yesNo(IsBaseXText(in, 16)); })}},
               kAllKinds,
               {kernels::Family::checks}});
  r.push_back({"IsRadixText 10",
               f(decimalDigits),
               {{"ours", f([=](std::string_view in) { return yesNo(IsRadixText(in, 10)); })}},
               kAllKinds,
               {kernels::Family::checks}});
  // Base64 text contains no spaces, so this row measures the case in which nothing is removed; the
  // next one has spaces to take out.
  r.push_back({"RemoveSpaces",
               base64,
               {{"ours", f([](std::string_view in) { return RemoveSpaces(in); })}},
               kAllKinds,
               {kernels::Family::checks}});
  // Printable text: a space in every 95 bytes or so.
  r.push_back({"RemoveSpaces text",
               {},
               {{"ours", f([](std::string_view in) { return RemoveSpaces(in); })}},
               {Kind::text},
               {kernels::Family::checks}});

  // Checksums and ciphers
  r.push_back({"CRC32OfText",
               {},
               {{"ours", f([](std::string_view in) { return word32(CRC32OfText(in)); })},
                {"zlib", f(zlibCrc32)},
                {"ISA-L", f(isalCrc32)}},
               kAllKinds,
               {kernels::Family::crc32}});
  // The crc32 row's routine: parts on the pool for 2 MiB and more.
  r.push_back(
      {"CRC32 across cores",
       {},
       {{"ours", f([](std::string_view in) { return word32(CRC32ContinueAcrossCores(0, in)); })},
        {"ISA-L", f(isalCrc32)}},
       kAllKinds,
       {kernels::Family::crc32}});
  r.push_back({"CRC32 portable",
               {},
               {{"ours", f([](std::string_view in) {
                   // Has to be a named object: an unnamed temporary would be destroyed before the
                   // checksum runs. The row lists no kernel family because the table asks for the
                   // active kernel after all runs, outside this scope, and could name a different
                   // one.
                   const kernels::ScopedKernel portable(kernels::Family::crc32,
                                                        kernels::Kernel::portable);
                   return word32(CRC32OfText(in));
                 })},
                {"zlib", f(zlibCrc32)}},
               kAllKinds});
  r.push_back({"MD5Digest",
               {},
               {{"ours", f([](std::string_view in) {
                   const MD5DigestBytes digest = MD5Digest(in);
                   // Copies the raw digest bytes, not hexadecimal text, to match what opensslMd5
                   // returns.
                   return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
                 })},
                {"OpenSSL", f(opensslMd5)}},
               kAllKinds});
  r.push_back({"RC4Crypt", {}, {{"ours", f(oursRc4)}, {"OpenSSL", f(opensslRc4)}}, kAllKinds});
  // Unlike Base16Encode this writes ordinary hexadecimal digits, so the peer's output is compared
  // without a normalizer.
  r.push_back({"BytesToHex",
               {},
               {{"ours", f([](std::string_view in) { return BytesToHex(in); })},
                {"modp_b16", f(modpB16Encode)}},
               kAllKinds,
               {kernels::Family::hex}});
  r.push_back({"HexToBytes",
               f([](std::string_view raw) { return BytesToHex(raw); }),
               {{"ours", f([](std::string_view in) { return HexToBytes(in); })},
                {"modp_b16", f(modpB16Decode)}},
               kAllKinds,
               {kernels::Family::hex}});
  r.push_back({"XorEncryptHex",
               {},
               {{"ours", f([](std::string_view in) { return XorEncryptHex(in, 12345); })}},
               kAllKinds,
               {kernels::Family::hex}});
  // The key in the preparation has to equal the key in the run. With no peer in the row, a
  // mismatch would go unreported and the row would time the decoding of garbage.
  r.push_back({"XorDecryptBase64",
               f([](std::string_view raw) { return XorEncryptBase64(raw, 12345); }),
               {{"ours", f([](std::string_view in) { return XorDecryptBase64(in, 12345); })}},
               kAllKinds,
               {kernels::Family::base64, kernels::Family::xorKey}});
  r.push_back({"XorDecryptHex",
               f([](std::string_view raw) { return XorEncryptHex(raw, 12345); }),
               {{"ours", f([](std::string_view in) { return XorDecryptHex(in, 12345); })}},
               kAllKinds,
               {kernels::Family::hex, kernels::Family::xorKey}});
  r.push_back({"XorEncryptBase64",
               {},
               {{"ours", f([](std::string_view in) { return XorEncryptBase64(in, 12345); })}},
               kAllKinds,
               {kernels::Family::base64}});
  r.push_back({"NotDecryptHex",
               f([](std::string_view raw) { return NotEncryptHex(raw); }),
               {{"ours", f([](std::string_view in) { return NotDecryptHex(in); })}},
               kAllKinds,
               {kernels::Family::hex}});

  // URL and UTF-8
  r.push_back({"URLEncode",
               {},
               {{"ours", f([](std::string_view in) { return URLEncode(in); })},
                {"modp_burl", f(modpUrlEncode), {}, f(modpUrlAsOurs)}},
               kAllKinds,
               {kernels::Family::url}});
  // Both decoders read the text made by our encoder. The differing choice of characters to escape
  // matters only when encoding, so no normalizer is needed here.
  r.push_back({"URLDecode",
               f([](std::string_view raw) { return URLEncode(raw); }),
               {{"ours", f([](std::string_view in) { return URLDecode(in); })},
                {"modp_burl", f(modpUrlDecode)}},
               kAllKinds,
               {kernels::Family::url}});
  r.push_back({"CodePageToUtf8",
               {},
               {{"ours", f([](std::string_view in) { return CodePageToUtf8(in); })},
                {"iconv", f([](std::string_view in) {
                   // A two-byte character becomes at most three bytes of UTF-8 and an ASCII byte
                   // stays one, hence the factor of 3/2. 1024 bytes get 1540 bytes of room, while
                   // 512 syllables need 1536.
                   return plainIconv("UTF-8", "CP949", in, in.size() * 3 / 2 + 4);
                 })}},
               kTextKinds,
               {kernels::Family::ascii, kernels::Family::codePage}});
  r.push_back({"Utf8ToCodePage",
               f([](std::string_view raw) { return CodePageToUtf8(raw); }),
               {{"ours", f([](std::string_view in) { return Utf8ToCodePage(in); })},
                {"iconv", f([](std::string_view in) {
                   // The code page needs no more bytes than UTF-8: a Hangul syllable shrinks from
                   // three to two and ASCII stays at one.
                   return plainIconv("CP949", "UTF-8", in, in.size() + 4);
                 })}},
               kTextKinds,
               {kernels::Family::ascii, kernels::Family::codePage}});

  // Random bytes are mostly no text of the code page; the plain-iconv peer refuses them.
  r.push_back({"CodePageToUtf8",
               {},
               {{"ours", f([](std::string_view in) { return CodePageToUtf8(in); })}},
               {Kind::random},
               {kernels::Family::ascii, kernels::Family::codePage}});
  // Shares its name with the row above that has the iconv peer. The input kind is part of the
  // benchmark name and of the result key, and the kinds of the two rows do not overlap, so their
  // figures stay apart.
  r.push_back({"Utf8ToCodePage",
               f([](std::string_view raw) { return CodePageToUtf8(raw); }),
               {{"ours", f([](std::string_view in) { return Utf8ToCodePage(in); })}},
               {Kind::random},
               {kernels::Family::ascii, kernels::Family::codePage}});
  // The utf8-encode and utf8-decode commands.
  r.push_back({"utf8-encode",
               {},
               {{"ours", f([](std::string_view in) { return URLEncode(CodePageToUtf8(in)); })}},
               {Kind::random, Kind::text, Kind::mixed},
               {kernels::Family::codePage, kernels::Family::url}});
  // The run undoes the preparation in reverse order: the URL escapes have to be removed first,
  // because only then are the UTF-8 bytes there to convert.
  r.push_back({"utf8-decode",
               f([](std::string_view raw) { return URLEncode(CodePageToUtf8(raw)); }),
               {{"ours", f([](std::string_view in) { return Utf8ToCodePage(URLDecode(in)); })}},
               {Kind::random, Kind::text, Kind::mixed},
               {kernels::Family::codePage, kernels::Family::url}});

  // Text in UTF-8 as zelvora-cli --text=UTF-8 and the window's files read and write it.
  r.push_back({"toPane UTF-8",
               f([](std::string_view raw) { return CodePageToUtf8(raw); }),
               {{"ours", f([](std::string_view in) { return utf8Set().toPane(in); })},
                {"iconv", f([](std::string_view in) {
                   return plainIconv("CP949", "UTF-8", in, in.size() + 4);
                 })}},
               kTextKinds,
               {kernels::Family::codePage}});
  // The bytes of the pane code page read as UTF-8 by mistake: a "?" for nearly every byte.
  r.push_back({"toPane no UTF-8",
               {},
               {{"ours", f([](std::string_view in) { return utf8Set().toPane(in); })}},
               {Kind::korean, Kind::random},
               {kernels::Family::codePage}});
  r.push_back({"fromPane UTF-8",
               {},
               {{"ours", f([](std::string_view in) { return utf8Set().fromPane(in); })},
                {"iconv",
                 f([](std::string_view in) {
                   // iconv keeps each CR LF, while our output has LF alone, so lfBreaks adapts the
                   // peer's output for the check. The peer's timed run does not include that step.
                   return plainIconv("UTF-8", "CP949", in, in.size() * 3 / 2 + 4);
                 }),
                 {},
                 f(lfBreaks)}},
               {Kind::korean},
               {kernels::Family::codePage}});

  // The code-page layer
  r.push_back({"CodePageToUtf16",
               {},
               {{"ours", f([](std::string_view in) { return utf16Bytes(CodePageToUtf16(in)); })},
                {"iconv", f(plainIconvToUtf16)}},
               kTextKinds,
               {kernels::Family::ascii, kernels::Family::codePage}});
  r.push_back({"Utf16ToCodePage",
               f([](std::string_view raw) { return utf16Bytes(CodePageToUtf16(raw)); }),
               {{"ours", f([](std::string_view in) { return Utf16ToCodePage(unitsOf(in)); })},
                {"iconv", f([](std::string_view in) {
                   // Two bytes of UTF-16 become at most two bytes of the code page, so the input
                   // size is room enough. The rate of this row counts the UTF-16 bytes.
                   return plainIconv("CP949", "UTF-16LE", in, in.size() + 4);
                 })}},
               kTextKinds,
               {kernels::Family::ascii, kernels::Family::codePage}});
  r.push_back({"CodePageToUtf16",
               {},
               {{"ours", f([](std::string_view in) { return utf16Bytes(CodePageToUtf16(in)); })}},
               {Kind::random},
               {kernels::Family::ascii, kernels::Family::codePage}});
  // Random bytes first pass through our own decoder, so the input consists of the units it
  // produced for them and not of random units.
  r.push_back({"Utf16ToCodePage",
               f([](std::string_view raw) { return utf16Bytes(CodePageToUtf16(raw)); }),
               {{"ours", f([](std::string_view in) { return Utf16ToCodePage(unitsOf(in)); })}},
               {Kind::random},
               {kernels::Family::ascii, kernels::Family::codePage}});
  return r;
}

}  // namespace

const std::vector<Routine>& Routines() {
  // Built on the first call and unchanged afterwards. The bench identifies routines and
  // implementations by their index in this vector and keeps references into it, so its order and
  // storage have to stay fixed while the program runs.
  static const std::vector<Routine> routines = makeRoutines();
  return routines;
}

}  // namespace zelvora::bench
