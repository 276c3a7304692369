// The rows of every command button.

#include "app/commands/CommandTable.h"

#include <algorithm>
#include <array>

#include "app/commands/IntegerText.h"
#include "ciphers/CRC32.h"
#include "ciphers/MD5.h"
#include "ciphers/RC4.h"
#include "ciphers/UEncrypt.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "host/MacIP.h"

namespace zelvora {
namespace {

using Env = CommandEnvironment;
using Subject = Check::Subject;

template <int base>
constexpr Check baseXCheck(std::string_view message) {
  return {Subject::sourcePane, [](std::string_view text) { return IsBaseXText(text, base); },
          message};
}

// The radix rows' checks: the digits of the radix, then the length of the number, so that the
// conversion never meets a number it cannot take.
template <int radix>
constexpr std::array<Check, 2> radixChecks(std::string_view digitsMessage,
                                           std::string_view lengthMessage) {
  return {Check{Subject::sourcePane, [](std::string_view text) { return IsRadixText(text, radix); },
                digitsMessage},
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
            .target = Pane::decode, .lastJob = "8진수 인코딩"},
    Command{.name = "base16-encode", .button = "btnEnBase16", .caption = "to Base16", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base16Encode(text); },
            .target = Pane::decode, .lastJob = "16진수 인코딩"},
    Command{.name = "base32-encode", .button = "btnEnBase32", .caption = "to Base32", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base32Encode(text); },
            .target = Pane::decode, .lastJob = "32진수 인코딩"},
    Command{.name = "base64-encode", .button = "btnEnBase64", .caption = "to Base64", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Base64Encode(text); },
            .target = Pane::decode, .lastJob = "64진수 인코딩"},
    Command{.name = "rc4-encrypt", .button = "btnEnRC4", .caption = "RC4", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env& env) { return RawBase64Encode(rc4Crypt(env.rc4Key, std::string(text))); },
            .target = Pane::decode, .lastJob = "RC4 암호화"},
    Command{.name = "seed128-encrypt", .button = "btnEnSeed128", .caption = "Seed128", .action = Action::showMessage,
            .message = "준비중입니다.", .lastJob = "Seed128 대칭키 블록 암호화"},
    Command{.name = "crc32", .button = "btnEnCRC32", .caption = "CRC32", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return CRC32Line(CRC32OfText(text)); },
            .target = Pane::decode, .lastJob = "CRC32 순환중복검사 체크"},
    Command{.name = "md5", .button = "btnEnMD5", .caption = "MD5", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MD5ToHex(MD5Digest(text)); },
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
            .target = Pane::decode, .lastJob = "URL 인코딩"},
    Command{.name = "utf8-encode", .button = "btnEnUTF8", .caption = "UTF8", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return URLEncode(CodePageToUtf8(text)); },
            .target = Pane::decode, .lastJob = "UTF8 인코딩"},
    Command{.name = "mime-encode", .button = "btnEnMIMEB64", .caption = "MIMEEncode", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MimeEncode(text); },
            .target = Pane::decode, .lastJob = "MIME 인코딩 "},
    Command{.name = "uu-encode", .button = "btnEnUUEncode", .caption = "UUEncode", .source = Pane::encode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return UUEncode(text); },
            .target = Pane::decode, .lastJob = "UU 인코딩"},
    Command{.name = "not-hex-encrypt", .button = "btnEnNotHex", .caption = "NOT(hex)", .source = Pane::encode,
            .transform = [](std::string_view text, Env&) { return NotEncryptHex(text); },
            .target = Pane::decode, .lastJob = "Not 암호화 + 16진수 인코딩"},
    Command{.name = "xor-hex-encrypt", .button = "btnEnXORKeyHex", .caption = "XOR Key(hex)", .source = Pane::encode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorEncryptHex(text, xorKey(env)); },
            .target = Pane::decode, .lastJob = "XOR 암호화 + 16진수 인코딩"},
    Command{.name = "xor-b64-encrypt", .button = "btnEnXX", .caption = "XOR Key(B64)", .source = Pane::encode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorEncryptBase64(text, xorKey(env)); },
            .target = Pane::decode, .lastJob = "XOR 암호화 + Base64 인코딩"},

    // The decode group: the lower pane is the source, the upper pane the target.
    Command{.name = "base8-decode", .button = "btnDeBase8", .caption = "Base8 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<8>("Base8 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base8Decode(text); },
            .target = Pane::encode, .lastJob = "8진수 디코딩"},
    Command{.name = "base16-decode", .button = "btnDeBase16", .caption = "Base16 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<16>("Base16 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base16Decode(text); },
            .target = Pane::encode, .lastJob = "16진수 디코딩"},
    Command{.name = "base32-decode", .button = "btnDeBase32", .caption = "Base32 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<32>("Base32 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base32Decode(text); },
            .target = Pane::encode, .lastJob = "32진수 디코딩"},
    Command{.name = "base64-decode", .button = "btnDeBase64", .caption = "Base64 to", .source = Pane::decode, .emptyCheck = true,
            .checks = {baseXCheck<64>("Base64 코드가 아닙니니다.")},
            .transform = [](std::string_view text, Env&) { return Base64Decode(text); },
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
            .target = Pane::encode, .lastJob = "URL 디코딩"},
    Command{.name = "utf8-decode", .button = "btnDeUTF8", .caption = "UTF8", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return Utf8ToCodePage(URLDecode(text)); },
            .target = Pane::encode, .lastJob = "UTF8 디코딩"},
    Command{.name = "mime-decode", .button = "btnDeMIMEDecode", .caption = "MIMEDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return MimeDecode(text); },
            .target = Pane::encode, .lastJob = "MIME 디코딩"},
    Command{.name = "uu-decode", .button = "btnDeUUDecode", .caption = "UUDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return UUDecode(text); },
            .target = Pane::encode, .lastJob = "UU 디코딩"},
    Command{.name = "xx-decode", .button = "btnDeXXDecode", .caption = "XXDecode", .source = Pane::decode, .emptyCheck = true,
            .transform = [](std::string_view text, Env&) { return XXDecode(text); },
            .target = Pane::encode, .lastJob = "XX 디코딩"},
    Command{.name = "not-hex-decrypt", .button = "btnDeNotHex", .caption = "NOT(hex)", .source = Pane::decode,
            .transform = [](std::string_view text, Env&) { return NotDecryptHex(text); },
            .target = Pane::encode, .lastJob = "Not 복호화 + 16진수 디코딩"},
    Command{.name = "xor-hex-decrypt", .button = "btnDeXORKeyHex", .caption = "XOR Key(hex)", .source = Pane::decode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorDecryptHex(text, xorKey(env)); },
            .target = Pane::encode, .lastJob = "XOR 복호화 + 16진수 디코딩"},
    Command{.name = "xor-b64-decrypt", .button = "btnDe", .caption = "XOR Key(B64)", .source = Pane::decode,
            .checks = {kKeyFieldCheck},
            .transform = [](std::string_view text, Env& env) { return XorDecryptBase64(text, xorKey(env)); },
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

static_assert(kCommands.size() == kCommandCount);

std::span<const Command, kCommandCount> CommandTable() {
  return kCommands;
}

const Command* FindCommand(std::string_view nameOrButton) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) {
    return (!c.name.empty() && c.name == nameOrButton) || c.button == nameOrButton;
  });
  return found == kCommands.end() ? nullptr : &*found;
}

}  // namespace zelvora
