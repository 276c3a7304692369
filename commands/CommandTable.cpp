// The rows of every command button.

#include "commands/CommandTable.h"

#include <algorithm>
#include <array>

#include "ciphers/CRC32.h"
#include "ciphers/MD5.h"
#include "ciphers/RC4.h"
#include "ciphers/UEncrypt.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/Progress.h"
#include "commands/IntegerText.h"
#include "commands/Pieces.h"
#include "host/MacIP.h"

namespace zelvora {
namespace {

using Env = CommandEnvironment;
using Subject = Check::Subject;

template <int base>
constexpr Check baseXCheck(std::string_view message) {
  return {Subject::sourcePane, [](std::string_view text) { return IsBaseXText(text, base); },
          message, true};
}

// The radix rows' checks: the digits of the radix, then the length of the number, so that the
// conversion never meets a number it cannot take.
template <int radix>
constexpr std::array<Check, 2> radixChecks(std::string_view digitsMessage,
                                           std::string_view lengthMessage) {
  return {Check{Subject::sourcePane, [](std::string_view text) { return IsRadixText(text, radix); },
                digitsMessage, true},
          Check{Subject::sourcePane,
                [](std::string_view text) { return IsRadixTextWithinLimit(text, radix); },
                lengthMessage}};
}

constexpr auto kDecimalChecks =
    radixChecks<10>("10진수 코드가 아닙니니다.", "10진수 코드가 너무 깁니다.");

// The XOR commands' key-field check; the runner has put the accepted text in keyField.
constexpr Check kKeyFieldCheck{Subject::keyField, IsIntegerText, kInvalidKeyMessage};

std::int32_t xorKey(const Env& env) {
  return IntegerTextValue(env.keyField).value();
}

// The RC4 texts are ciphered in a buffer of their own length: any length, nothing cut. Each
// command sets up a fresh key schedule, so nothing carries over from one command to the next.
std::string rc4Crypt(std::string_view key, std::string bytes) {
  RC4State state;
  RC4Init(state, key);
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  RC4Crypt(state, data, data, bytes.size());
  return bytes;
}

// RC4 over the text, then unpadded Base64 of the cipher bytes, three bytes (four digits) at a
// time so that the digits of the pieces join up.
class Rc4Encryption final : public IncrementalTransform {
 public:
  explicit Rc4Encryption(std::string_view key) { RC4Init(state_, key); }
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : text.size() / 3 * 3;
    cipher_.resize(taken);
    auto* bytes = reinterpret_cast<unsigned char*>(cipher_.data());
    RC4Continue(state_, position_, reinterpret_cast<const unsigned char*>(text.data()), bytes,
                taken);
    pieces::Append(out, RawBase64Encode(bytes, taken));
    return taken;
  }

 private:
  RC4State state_;
  RC4Position position_;
  std::string cipher_;
};

class Crc32Line final : public IncrementalTransform {
 public:
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    checksum_ = CRC32ContinueAcrossCores(checksum_, text);
    if (last) out += CRC32Line(checksum_);
    return text.size();
  }

 private:
  std::uint32_t checksum_ = 0;
};

class Md5Text final : public IncrementalTransform {
 public:
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    hasher_.update(text);
    if (last) out += MD5ToHex(hasher_.finish());
    return text.size();
  }

 private:
  MD5Hasher hasher_;
};

// The XOR cipher's key stream runs on from piece to piece. Encryption writes the cipher bytes of
// whole groups of `group` bytes in its text form; decryption reads the text up to a cut of its
// decoder and deciphers the bytes.
class XorEncryption final : public IncrementalTransform {
 public:
  XorEncryption(const Env& env, std::string (*form)(std::string_view), std::size_t group)
      : state_(XorKeyState(xorKey(env))), form_(form), group_(group) {}
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : text.size() / group_ * group_;
    pieces::Append(out, form_(XorEncipher(text.substr(0, taken), state_)));
    return taken;
  }

 private:
  std::uint16_t state_;
  std::string (*form_)(std::string_view);
  std::size_t group_;
};

class XorDecryption final : public IncrementalTransform {
 public:
  XorDecryption(const Env& env, std::string (*decode)(std::string_view),
                std::size_t (*cut)(std::string_view))
      : state_(XorKeyState(xorKey(env))), decode_(decode), cut_(cut) {}
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : cut_(text);
    if (taken == 0 && !last) return 0;
    pieces::Append(out, XorDecipher(decode_(text.substr(0, taken)), state_));
    return taken;
  }

 private:
  std::uint16_t state_;
  std::string (*decode_)(std::string_view);
  std::size_t (*cut_)(std::string_view);
};

// UTF-8 escapes to the code page, a piece at a time. A UTF-8 sequence cut short or without its
// continuation bytes anywhere leaves the whole result empty, as it leaves Utf8ToCodePage's.
class Utf8Decoding final : public IncrementalTransform {
 public:
  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : pieces::BeforeUtf8Start(text);
    if (taken == 0 && !last) return 0;
    const std::string bytes = URLDecode(text.substr(0, taken));
    std::string part = Utf8ToCodePage(bytes);
    malformed_ = malformed_ || (!bytes.empty() && part.empty());
    if (malformed_) {
      out.clear();  // the row holds its result: `out` is all of it so far
    } else {
      pieces::Append(out, std::move(part));
    }
    return taken;
  }

 private:
  bool malformed_ = false;
};

std::unique_ptr<IncrementalTransform> openUtf8Decoding(Env&) {
  return std::make_unique<Utf8Decoding>();
}

std::unique_ptr<IncrementalTransform> openXorHexEncryption(Env& env) {
  return std::make_unique<XorEncryption>(env, BytesToHex, 1);
}
std::unique_ptr<IncrementalTransform> openXorBase64Encryption(Env& env) {
  return std::make_unique<XorEncryption>(env, Base64Encode, 3);
}
std::unique_ptr<IncrementalTransform> openXorHexDecryption(Env& env) {
  return std::make_unique<XorDecryption>(env, HexToBytes, pieces::WholeGroups<2>);
}
std::unique_ptr<IncrementalTransform> openXorBase64Decryption(Env& env) {
  return std::make_unique<XorDecryption>(env, Base64Decode, pieces::Base64Groups);
}

std::unique_ptr<IncrementalTransform> openRc4Encryption(Env& env) {
  return std::make_unique<Rc4Encryption>(env.rc4Key);
}
std::unique_ptr<IncrementalTransform> openCrc32(Env&) {
  return std::make_unique<Crc32Line>();
}
std::unique_ptr<IncrementalTransform> openMd5(Env&) {
  return std::make_unique<Md5Text>();
}

using pieces::BeforePads;
using pieces::BetweenEscapes;
using pieces::SpacedGroupsOf;
using pieces::WholeGroups;

// The first adapter's address; no adapter is an error, so that the pane is not emptied silently.
std::string firstAdapterAddress(const Env& env) {
  std::string address =
      env.adapterStatus != nullptr ? GetMacAddress(0, *env.adapterStatus) : GetMacAddress(0);
  if (address.empty()) throw Error(std::string(kNoAdapterMessage));
  return address;
}

// clang-format off
constexpr std::array kCommands = {
    // The encode group: the upper pane is the source, the lower pane the target.
    Command{.name = "base8-encode", .button = "btnEnBase8", .caption = "to Base8", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base8Encode(text); },
            .streaming = {.cut = WholeGroups<3>},
            .target = Pane::decode, .lastJob = "8진수 인코딩"},
    Command{.name = "base16-encode", .button = "btnEnBase16", .caption = "to Base16", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base16Encode(text); },
            .streaming = {.cut = WholeGroups<1>},
            .target = Pane::decode, .lastJob = "16진수 인코딩"},
    Command{.name = "base32-encode", .button = "btnEnBase32", .caption = "to Base32", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base32Encode(text); },
            .streaming = {.cut = WholeGroups<5>},
            .target = Pane::decode, .lastJob = "32진수 인코딩"},
    Command{.name = "base64-encode", .button = "btnEnBase64", .caption = "to Base64", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base64Encode(text); },
            .streaming = {.cut = WholeGroups<3>},
            .target = Pane::decode, .lastJob = "64진수 인코딩"},
    Command{.name = "rc4-encrypt", .button = "btnEnRC4", .caption = "RC4", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env& env) { return RawBase64Encode(rc4Crypt(env.rc4Key, std::string(text))); },
            .streaming = {.open = openRc4Encryption},
            .target = Pane::decode, .lastJob = "RC4 암호화"},
    Command{.name = "seed128-encrypt", .button = "btnEnSeed128", .caption = "Seed128", .action = Action::showMessage,
            .message = "준비중입니다.", .lastJob = "Seed128 대칭키 블록 암호화"},
    Command{.name = "crc32", .button = "btnEnCRC32", .caption = "CRC32", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return CRC32Line(CRC32ContinueAcrossCores(0, text)); },
            .streaming = {.open = openCrc32, .acrossCores = true},
            .target = Pane::decode, .lastJob = "CRC32 순환중복검사 체크"},
    Command{.name = "md5", .button = "btnEnMD5", .caption = "MD5", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MD5ToHex(MD5Digest(text)); },
            .streaming = {.open = openMd5},
            .target = Pane::decode, .lastJob = "MD5 해쉬 암호화"},
    Command{.name = "int-to-binary", .button = "btnEnBinary", .caption = "Int to Binary", .source = Pane::encode, .emptyCheck = true,
            .checks = kDecimalChecks,
            .transform = [](std::string_view text, Env&) { return IntToBinary(text); },
            .target = Pane::decode, .lastJob = "10진수를 2진수로 인코딩"},
    Command{.name = "int-to-octal", .button = "btnEnOctal", .caption = "Int to Octal", .source = Pane::encode, .emptyCheck = true,
            .checks = kDecimalChecks,
            .transform = [](std::string_view text, Env&) { return IntToOctal(text); },
            .target = Pane::decode, .lastJob = "10진수를 8진수로 인코딩"},
    Command{.name = "int-to-hexa", .button = "btnEnHexa", .caption = "Int to Hexa", .source = Pane::encode, .emptyCheck = true,
            .checks = kDecimalChecks,
            .transform = [](std::string_view text, Env&) { return IntToHexa(text); },
            .target = Pane::decode, .lastJob = "10진수를 16진수로 인코딩"},
    Command{.name = "url-encode", .button = "btnEnURL", .caption = "URL", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return URLEncode(text); },
            .streaming = {.cut = WholeGroups<1>},
            .target = Pane::decode, .lastJob = "URL 인코딩"},
    Command{.name = "utf8-encode", .button = "btnEnUTF8", .caption = "UTF8", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return InTwoParts(text.size(), [&] { return CodePageToUtf8(text); }, URLEncode); },
            .streaming = {.cut = pieces::BetweenCharacters},
            .target = Pane::decode, .lastJob = "UTF8 인코딩"},
    Command{.name = "mime-encode", .button = "btnEnMIMEB64", .caption = "MIMEEncode", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MimeEncode(text); },
            .streaming = {.cut = WholeGroups<3>},
            .target = Pane::decode, .lastJob = "MIME 인코딩 "},
    Command{.name = "uu-encode", .button = "btnEnUUEncode", .caption = "UUEncode", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return UUEncode(text); },
            .target = Pane::decode, .lastJob = "UU 인코딩"},
    Command{.name = "not-hex-encrypt", .button = "btnEnNotHex", .caption = "NOT(hex)", .source = Pane::encode,
            .transform = [](std::string_view text, Env&) { return NotEncryptHex(text); },
            .streaming = {.cut = WholeGroups<1>},
            .target = Pane::decode, .lastJob = "Not 암호화 + 16진수 인코딩"},
    Command{.name = "xor-hex-encrypt", .button = "btnEnXORKeyHex", .caption = "XOR Key(hex)", .source = Pane::encode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorEncryptHex(text, xorKey(env)); },
            .streaming = {.open = openXorHexEncryption},
            .target = Pane::decode, .lastJob = "XOR 암호화 + 16진수 인코딩"},
    Command{.name = "xor-b64-encrypt", .button = "btnEnXX", .caption = "XOR Key(B64)", .source = Pane::encode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorEncryptBase64(text, xorKey(env)); },
            .streaming = {.open = openXorBase64Encryption},
            .target = Pane::decode, .lastJob = "XOR 암호화 + Base64 인코딩"},

    // The decode group: the lower pane is the source, the upper pane the target.
    Command{.name = "base8-decode", .button = "btnDeBase8", .caption = "Base8 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<8>("Base8 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base8Decode(text); },
            .streaming = {.cut = SpacedGroupsOf<8>},
            .target = Pane::encode, .lastJob = "8진수 디코딩"},
    Command{.name = "base16-decode", .button = "btnDeBase16", .caption = "Base16 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<16>("Base16 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base16Decode(text); },
            .streaming = {.cut = SpacedGroupsOf<2>},
            .target = Pane::encode, .lastJob = "16진수 디코딩"},
    Command{.name = "base32-decode", .button = "btnDeBase32", .caption = "Base32 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<32>("Base32 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base32Decode(text); },
            .streaming = {.cut = SpacedGroupsOf<8>},
            .target = Pane::encode, .lastJob = "32진수 디코딩"},
    Command{.name = "base64-decode", .button = "btnDeBase64", .caption = "Base64 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<64>("Base64 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base64Decode(text); },
            .streaming = {.cut = pieces::Base64Groups},
            .target = Pane::encode, .lastJob = "64진수 디코딩"},
    Command{.name = "rc4-decrypt", .button = "btnDeRC4", .caption = "RC4", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env& env) { return rc4Crypt(env.rc4Key, RawBase64Decode(text, text.size())); },
            .target = Pane::encode, .lastJob = "RC4 복호화"},
    Command{.name = "seed128-decrypt", .button = "btnDeSeed128", .caption = "Seed128", .action = Action::showMessage,
            .message = "준비중입니다.", .lastJob = "Seed128 대칭키 블록 복호화"},
    Command{.name = "binary-to-int", .button = "btnDeBinary", .caption = "Binary to Int", .source = Pane::decode, .emptyCheck = true,
            .checks = radixChecks<2>("2진수 코드가 아닙니니다.", "2진수 코드가 너무 깁니다."),
            .transform = [](std::string_view text, Env&) { return BinaryToInt(text); },
            .target = Pane::encode},
    Command{.name = "octal-to-int", .button = "btnDeOctal", .caption = "Octal to Int", .source = Pane::decode, .emptyCheck = true,
            .checks = radixChecks<8>("8진수 코드가 아닙니니다.", "8진수 코드가 너무 깁니다."),
            .transform = [](std::string_view text, Env&) { return OctalToInt(text); },
            .target = Pane::encode},
    Command{.name = "hexa-to-int", .button = "btnDeHexa", .caption = "Hexa To Int", .source = Pane::decode, .emptyCheck = true,
            .checks = radixChecks<16>("16진수 코드가 아닙니니다.", "16진수 코드가 너무 깁니다."),
            .transform = [](std::string_view text, Env&) { return HexaToInt(text); },
            .target = Pane::encode},
    Command{.name = "url-decode", .button = "btnDeURL", .caption = "URL", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return URLDecode(text); },
            .streaming = {.cut = BetweenEscapes},
            .target = Pane::encode, .lastJob = "URL 디코딩"},
    Command{.name = "utf8-decode", .button = "btnDeUTF8", .caption = "UTF8", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return InTwoParts(text.size(), [&] { return URLDecode(text); }, Utf8ToCodePage); },
            .streaming = {.open = openUtf8Decoding, .holdsResult = true},
            .target = Pane::encode, .lastJob = "UTF8 디코딩"},
    Command{.name = "mime-decode", .button = "btnDeMIMEDecode", .caption = "MIMEDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MimeDecode(text); },
            .streaming = {.cut = BeforePads},
            .target = Pane::encode, .lastJob = "MIME 디코딩"},
    Command{.name = "uu-decode", .button = "btnDeUUDecode", .caption = "UUDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return UUDecode(text); },
            .target = Pane::encode, .lastJob = "UU 디코딩"},
    Command{.name = "xx-decode", .button = "btnDeXXDecode", .caption = "XXDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return XXDecode(text); },
            .streaming = {.cut = WholeGroups<4>},
            .target = Pane::encode, .lastJob = "XX 디코딩"},
    Command{.name = "not-hex-decrypt", .button = "btnDeNotHex", .caption = "NOT(hex)", .source = Pane::decode,
            .transform = [](std::string_view text, Env&) { return NotDecryptHex(text); },
            .streaming = {.cut = WholeGroups<2>, .holdsResult = true},
            .target = Pane::encode, .lastJob = "Not 복호화 + 16진수 디코딩"},
    Command{.name = "xor-hex-decrypt", .button = "btnDeXORKeyHex", .caption = "XOR Key(hex)", .source = Pane::decode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorDecryptHex(text, xorKey(env)); },
            .streaming = {.open = openXorHexDecryption, .holdsResult = true},
            .target = Pane::encode, .lastJob = "XOR 복호화 + 16진수 디코딩"},
    Command{.name = "xor-b64-decrypt", .button = "btnDe", .caption = "XOR Key(B64)", .source = Pane::decode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorDecryptBase64(text, xorKey(env)); },
            .streaming = {.open = openXorBase64Decryption},
            .target = Pane::encode, .lastJob = "XOR 복호화 + Base 64 디코딩"},

    // The bottom row.
    Command{.name = "mac-address", .button = "BitBtn18", .caption = "Mac Address",
            .transform = [](std::string_view, Env& env) { return firstAdapterAddress(env); },
            .target = Pane::encode},
    Command{.button = "BitBtn17", .caption = "홈페이지", .action = Action::openHomepage},
    Command{.button = "BitBtn15", .caption = "About", .action = Action::showAbout},
    Command{.button = "BitBtn16", .caption = "종 료", .action = Action::closeWindow},
};
// clang-format on

}  // namespace

std::span<const Command> CommandTable() {
  return kCommands;
}

const Command* FindCommand(std::string_view nameOrButton) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) {
    return (!c.name.empty() && c.name == nameOrButton) || c.button == nameOrButton;
  });
  return found == kCommands.end() ? nullptr : &*found;
}

namespace {

bool anySourceCheck(const Command& command, bool wholeOnly) {
  return std::any_of(command.checks.begin(), command.checks.end(), [&](const Check& check) {
    return check.accepts != nullptr && check.subject == Subject::sourcePane &&
           !(wholeOnly && check.bytewise);
  });
}

}  // namespace

bool ChecksSource(const Command& command) {
  return anySourceCheck(command, false);
}

bool ChecksWholeSource(const Command& command) {
  return anySourceCheck(command, true);
}

}  // namespace zelvora
