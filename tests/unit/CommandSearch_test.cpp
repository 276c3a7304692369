// Finding a command by typing part of its caption, command-line name, button name or last-job
// text. The expected rows are read off the command table by hand.

#include "commands/CommandSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandTable.h"

namespace zelvora {
namespace {

std::vector<std::string_view> buttonsOf(const std::vector<const Command*>& rows) {
  std::vector<std::string_view> buttons;
  for (const Command* row : rows) buttons.push_back(row->button);
  return buttons;
}

TEST(CommandSearch, FindsRowsByEachOfTheirTextsBestFirst) {
  struct Case {
    const char* name;
    std::string_view query;
    std::vector<std::string_view> expected;
  };
  const Case cases[] = {
      {"command-line name", "base64-encode", {"btnEnBase64"}},
      {"command-line name in upper case", "BASE64-ENCODE", {"btnEnBase64"}},
      {"caption: the whole one first, then the row holding both words",
       "to Base64",
       {"btnEnBase64", "btnDeBase64"}},
      {"last-job text in Hangul", "64진수", {"btnEnBase64", "btnDeBase64"}},
      // The two rows whose name or caption begins with it, then the one whose last-job text
      // ("XOR 암호화 + Base64 인코딩") holds it, then the rest of the Base64 family (MIME, XX,
      // and the XOR decryption whose last-job text says "Base 64") in the table's order.
      {"beginnings before insides before the family",
       "base64",
       {"btnEnBase64", "btnDeBase64", "btnEnXX", "btnEnMIMEB64", "btnDeMIMEDecode", "btnDeXXDecode",
        "btnDe"}},
      {"a family by a word no row's texts hold", "hash", {"btnEnCRC32", "btnEnMD5"}},
      {"a family word among other words", "checksum md5", {"btnEnMD5"}},
      {"the beginning of a family word",
       "hexadec",
       {"btnEnHexa", "btnEnNotHex", "btnEnXORKeyHex", "btnDeHexa", "btnDeNotHex",
        "btnDeXORKeyHex"}},
      {"repeated caption: both rows in the table's order", "RC4", {"btnEnRC4", "btnDeRC4"}},
      {"spaces around the query", "  url  ", {"btnEnURL", "btnDeURL"}},
      {"words found in one field apart", "rc4 decrypt", {"btnDeRC4"}},
      {"words found in different fields", "xor 16진수 decrypt", {"btnDeXORKeyHex"}},
      {"button name",
       "btnDe",
       {"btnDe", "btnDeBase8", "btnDeBase16", "btnDeBase32", "btnDeBase64", "btnDeRC4",
        "btnDeSeed128", "btnDeBinary", "btnDeOctal", "btnDeHexa", "btnDeURL", "btnDeUTF8",
        "btnDeMIMEDecode", "btnDeUUDecode", "btnDeXXDecode", "btnDeNotHex", "btnDeXORKeyHex"}},
      {"a shell button with no command-line name", "about", {"BitBtn15"}},
      {"spaces left out of the query", "종료", {"BitBtn16"}},
      {"spaces put into the query", "md 5", {"btnEnMD5"}},
      {"nothing matches", "zzz", {}},
      {"a word that matches nothing spoils the rest", "base64 zzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buttonsOf(SearchCommands(c.query)), c.expected);
  }
}

TEST(CommandSearch, AnEmptyQueryListsEveryRowInTheTablesOrder) {
  std::vector<std::string_view> table;
  for (const Command& row : CommandTable()) table.push_back(row.button);
  for (const std::string_view query : {"", "   "}) {
    SCOPED_TRACE(std::string("\"") + std::string(query) + "\"");
    EXPECT_EQ(buttonsOf(SearchCommands(query)), table);
  }
}

// Every row can be found by its command-line name or, without one, its caption, and is then the
// first row found.
TEST(CommandSearch, EveryRowIsFirstForItsOwnName) {
  for (const Command& row : CommandTable()) {
    const std::string_view query = row.name.empty() ? row.caption : row.name;
    SCOPED_TRACE(std::string(query));
    const auto found = SearchCommands(query);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), &row);
  }
}

}  // namespace
}  // namespace zelvora
