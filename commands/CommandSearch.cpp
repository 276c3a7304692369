#include "commands/CommandSearch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace zelvora {
namespace {

// How well a row matches, best first.
enum class Rank { whole, beginning, inside, family, everyWord, spacesAside };

// The families of commands, by a word a user may look for them by: the rows that turn a text
// into that kind of text or back, whatever their own texts call them (MIME is Base64 in lines,
// XX Base64 over other digits).
struct Family {
  std::string_view word;
  std::array<std::string_view, 8> commands;
};

constexpr Family kFamilies[] = {
    {"base64",
     {"base64-encode", "base64-decode", "mime-encode", "mime-decode", "xx-decode",
      "xor-b64-encrypt", "xor-b64-decrypt"}},
    {"base32", {"base32-encode", "base32-decode"}},
    {"base16", {"base16-encode", "base16-decode"}},
    {"base8", {"base8-encode", "base8-decode"}},
    {"hexadecimal",
     {"not-hex-encrypt", "not-hex-decrypt", "xor-hex-encrypt", "xor-hex-decrypt", "int-to-hexa",
      "hexa-to-int"}},
    {"radix",
     {"int-to-binary", "int-to-octal", "int-to-hexa", "binary-to-int", "octal-to-int",
      "hexa-to-int"}},
    {"cipher",
     {"rc4-encrypt", "rc4-decrypt", "seed128-encrypt", "seed128-decrypt", "xor-hex-encrypt",
      "xor-hex-decrypt", "xor-b64-encrypt", "xor-b64-decrypt"}},
    {"checksum", {"crc32", "md5"}},
    {"hash", {"crc32", "md5"}},
    {"percent", {"url-encode", "url-decode", "utf8-encode", "utf8-decode"}},
    {"uuencode", {"uu-encode", "uu-decode"}},
};

// The family words of a row, lower case, joined by spaces.
std::string familiesOf(const Command& row) {
  std::string words;
  if (row.name.empty()) return words;
  for (const Family& family : kFamilies) {
    if (std::find(family.commands.begin(), family.commands.end(), row.name) ==
        family.commands.end()) {
      continue;
    }
    if (!words.empty()) words += ' ';
    words += family.word;
  }
  return words;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string withoutSpaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = text.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    std::size_t end = text.find(' ', begin);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

std::optional<Rank> rankOf(const Command& row, std::string_view query,
                           const std::vector<std::string_view>& words) {
  const std::array<std::string, 4> fields{folded(row.caption), folded(row.name), folded(row.button),
                                          folded(row.lastJob)};
  std::optional<Rank> best;
  const auto better = [&best](Rank rank) {
    if (!best || rank < *best) best = rank;
  };
  for (const std::string& field : fields) {
    if (field.empty()) continue;
    if (field == query) {
      better(Rank::whole);
    } else if (field.starts_with(query)) {
      better(Rank::beginning);
    } else if (field.find(query) != std::string::npos) {
      better(Rank::inside);
    }
  }
  if (best) return best;
  const std::string families = familiesOf(row);
  if (!families.empty() && families.find(query) != std::string::npos) return Rank::family;
  const bool everyWord = std::all_of(words.begin(), words.end(), [&](std::string_view word) {
    return families.find(word) != std::string::npos ||
           std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
             return field.find(word) != std::string::npos;
           });
  });
  if (everyWord) return Rank::everyWord;
  // "종료" finds "종 료", "base 64" finds "Base64".
  const std::string joined = withoutSpaces(query);
  for (const std::string& field : fields) {
    if (withoutSpaces(field).find(joined) != std::string::npos) return Rank::spacesAside;
  }
  return std::nullopt;
}

}  // namespace

std::vector<const Command*> SearchCommands(std::string_view query) {
  const std::string wanted = folded(query);
  const std::vector<std::string_view> words = wordsOf(wanted);
  std::vector<const Command*> found;
  if (words.empty()) {
    for (const Command& row : CommandTable()) found.push_back(&row);
    return found;
  }
  // The query as the words give it: outer spaces gone, inner runs of spaces kept as typed.
  const std::string_view trimmed(
      words.front().data(),
      static_cast<std::size_t>(words.back().data() + words.back().size() - words.front().data()));
  std::vector<std::pair<Rank, const Command*>> ranked;
  for (const Command& row : CommandTable()) {
    if (const auto rank = rankOf(row, trimmed, words)) ranked.emplace_back(*rank, &row);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rank, row] : ranked) found.push_back(row);
  return found;
}

}  // namespace zelvora
