#pragma once

// Finding a command by typing: a query is matched against each row's caption, command-line name,
// button name and last-job text, so "base64", "to Base64", "64진수" and "base64-encode" all find
// the Base64 rows, and against the words of its family ("base64" finds the MIME and XX rows too,
// "hash" finds MD5 and CRC32). Letters A-Z match either case; every other byte (Hangul included)
// matches itself.

#include <string_view>
#include <vector>

#include "commands/CommandTable.h"

namespace zelvora {

// The rows the query finds, best first: a row where a field is the whole query, then one where a
// field begins with it, then one where a field holds it, then one whose family word holds it, then
// one where every word of the query (separated by spaces) is in some field, then one where a field
// holds the query when spaces are left out of both. Rows of equal rank keep the table's order. A
// query of spaces alone, or the empty one, finds every row in the table's order.
std::vector<const Command*> SearchCommands(std::string_view query);

}  // namespace zelvora
