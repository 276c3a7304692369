#pragma once

// Every text a command button shows the user, typed here by hand, letter by letter, and never
// taken from the command table: its caption, the messages of its checks in the order they run,
// the message it shows instead of a transformation, and its last-job text. A test compares the
// command table with this list both ways, so that a text changed in a row fails it.
//
// The texts are the window's own as they must appear, misspellings and spaces included: the
// digit checks say "아닙니니다.", the MIME encoder's last-job text ends with a space, and the
// XOR Base64 decryption says "Base 64" with a space where the encryption says "Base64".
//
// This file includes nothing of the program on purpose.

#include <array>
#include <string_view>

namespace zelvora::typed {

// The empty-pane check of the source pane, and the XOR commands' key-field check.
inline constexpr std::string_view kEmptyPane = "유효한 입력값을 입력해주세요";
inline constexpr std::string_view kInvalidKey = "유효한 키값을 입력해주세요";

// What both Seed128 buttons show: the cipher is in preparation.
inline constexpr std::string_view kInPreparation = "준비중입니다.";

struct ButtonTexts {
  std::string_view button;
  std::string_view caption;
  // The messages of the button's checks, in the order they run; empty: no further check.
  std::array<std::string_view, 2> checks = {};
  // The radix commands' own limit on the number's length: a check the program adds after the
  // digit check, so that a conversion never meets a number too long for it.
  std::string_view lengthCheck = {};
  std::string_view message = {};  // shown instead of a transformation
  std::string_view lastJob = {};  // empty: the last-job line keeps its text
};

// clang-format off
inline constexpr ButtonTexts kButtonTexts[] = {
    // The window's own buttons.
    {"BitBtn15", "About"},
    {"BitBtn16", "종 료"},
    {"BitBtn17", "홈페이지"},
    {"btnEnSeed128", "Seed128", {}, {}, kInPreparation, "Seed128 대칭키 블록 암호화"},
    {"btnDeSeed128", "Seed128", {}, {}, kInPreparation, "Seed128 대칭키 블록 복호화"},

    // Base64 and its MIME and XX forms.
    {"btnEnBase64", "to Base64", {kEmptyPane}, {}, {}, "64진수 인코딩"},
    {"btnDeBase64", "Base64 to", {kEmptyPane, "Base64 코드가 아닙니니다."}, {}, {}, "64진수 디코딩"},
    {"btnEnMIMEB64", "MIMEEncode", {kEmptyPane}, {}, {}, "MIME 인코딩 "},
    {"btnDeMIMEDecode", "MIMEDecode", {kEmptyPane}, {}, {}, "MIME 디코딩"},
    {"btnDeXXDecode", "XXDecode", {kEmptyPane}, {}, {}, "XX 디코딩"},

    // Base16 and Base8.
    {"btnEnBase16", "to Base16", {kEmptyPane}, {}, {}, "16진수 인코딩"},
    {"btnDeBase16", "Base16 to", {kEmptyPane, "Base16 코드가 아닙니니다."}, {}, {}, "16진수 디코딩"},
    {"btnEnBase8", "to Base8", {kEmptyPane}, {}, {}, "8진수 인코딩"},
    {"btnDeBase8", "Base8 to", {kEmptyPane, "Base8 코드가 아닙니니다."}, {}, {}, "8진수 디코딩"},

    // Base32.
    {"btnEnBase32", "to Base32", {kEmptyPane}, {}, {}, "32진수 인코딩"},
    {"btnDeBase32", "Base32 to", {kEmptyPane, "Base32 코드가 아닙니니다."}, {}, {}, "32진수 디코딩"},

    // The radix conversions; the three that convert to decimal set no last-job text.
    {"btnEnBinary", "Int to Binary", {kEmptyPane, "10진수 코드가 아닙니니다."}, "10진수 코드가 너무 깁니다.", {}, "10진수를 2진수로 인코딩"},
    {"btnEnOctal", "Int to Octal", {kEmptyPane, "10진수 코드가 아닙니니다."}, "10진수 코드가 너무 깁니다.", {}, "10진수를 8진수로 인코딩"},
    {"btnEnHexa", "Int to Hexa", {kEmptyPane, "10진수 코드가 아닙니니다."}, "10진수 코드가 너무 깁니다.", {}, "10진수를 16진수로 인코딩"},
    {"btnDeBinary", "Binary to Int", {kEmptyPane, "2진수 코드가 아닙니니다."}, "2진수 코드가 너무 깁니다."},
    {"btnDeOctal", "Octal to Int", {kEmptyPane, "8진수 코드가 아닙니니다."}, "8진수 코드가 너무 깁니다."},
    {"btnDeHexa", "Hexa To Int", {kEmptyPane, "16진수 코드가 아닙니니다."}, "16진수 코드가 너무 깁니다."},

    // UUencode.
    {"btnEnUUEncode", "UUEncode", {kEmptyPane}, {}, {}, "UU 인코딩"},
    {"btnDeUUDecode", "UUDecode", {kEmptyPane}, {}, {}, "UU 디코딩"},

    // URL and UTF-8 percent-encoding.
    {"btnEnURL", "URL", {kEmptyPane}, {}, {}, "URL 인코딩"},
    {"btnDeURL", "URL", {kEmptyPane}, {}, {}, "URL 디코딩"},
    {"btnEnUTF8", "UTF8", {kEmptyPane}, {}, {}, "UTF8 인코딩"},
    {"btnDeUTF8", "UTF8", {kEmptyPane}, {}, {}, "UTF8 디코딩"},

    // The XOR and NOT ciphers: no empty-pane check; the XOR commands check the key field.
    {"btnEnXORKeyHex", "XOR Key(hex)", {kInvalidKey}, {}, {}, "XOR 암호화 + 16진수 인코딩"},
    {"btnEnXX", "XOR Key(B64)", {kInvalidKey}, {}, {}, "XOR 암호화 + Base64 인코딩"},
    {"btnDeXORKeyHex", "XOR Key(hex)", {kInvalidKey}, {}, {}, "XOR 복호화 + 16진수 디코딩"},
    {"btnDe", "XOR Key(B64)", {kInvalidKey}, {}, {}, "XOR 복호화 + Base 64 디코딩"},
    {"btnEnNotHex", "NOT(hex)", {}, {}, {}, "Not 암호화 + 16진수 인코딩"},
    {"btnDeNotHex", "NOT(hex)", {}, {}, {}, "Not 복호화 + 16진수 디코딩"},

    // RC4, CRC-32 and MD5.
    {"btnEnRC4", "RC4", {kEmptyPane}, {}, {}, "RC4 암호화"},
    {"btnDeRC4", "RC4", {kEmptyPane}, {}, {}, "RC4 복호화"},
    {"btnEnCRC32", "CRC32", {kEmptyPane}, {}, {}, "CRC32 순환중복검사 체크"},
    {"btnEnMD5", "MD5", {kEmptyPane}, {}, {}, "MD5 해쉬 암호화"},

    // The adapter address: no check, no last-job text.
    {"BitBtn18", "Mac Address"},
};
// clang-format on

}  // namespace zelvora::typed
