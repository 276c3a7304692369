#pragma once

// Names in the messages of both programs, written as the standard tools write them: as a name is
// where the shell would take it as it is, else in quotes ('a b', "it's"), with each byte that is
// no printable UTF-8 character written as the shell's $'\033' outside them, so that no control
// byte reaches the terminal and the message stays UTF-8 whatever the name's bytes.

#include <string>
#include <string_view>

namespace zelvora {

// A name (of a file, a command, an option) for a message.
std::string QuotedName(std::string_view name);
// The same, in quotes even where none are needed ('b'), for a word that a message sets apart.
std::string QuotedWord(std::string_view word);

}  // namespace zelvora
