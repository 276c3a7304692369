#include "cli/Options.h"

#include <array>

namespace zelvora::cli {
namespace {

constexpr std::array kOptions = {
    Option{OptionId::output, "output", 'o', Argument::required, "FILE",
           "write the result to FILE, replaced once it is done", Completes::file},
    Option{OptionId::key, "key", 0, Argument::required, "TEXT",
           "the XOR commands' key field (default 8461)"},
    Option{OptionId::keyFile, "key-file", 0, Argument::required, "FILE",
           "the key field's text: the first line of FILE", Completes::file},
    Option{OptionId::rc4Key, "rc4-key", 0, Argument::required, "HEX",
           "the RC4 key: 1 to 256 bytes in hexadecimal digits"},
    Option{OptionId::rc4KeyFile, "rc4-key-file", 0, Argument::required, "FILE",
           "the RC4 key: the first line of FILE", Completes::file},
    Option{OptionId::text, "text", 0, Argument::optional, "CHARSET",
           "text in CHARSET in and out (default: the locale's)", Completes::charset},
    Option{OptionId::check, "check", 'c', Argument::none, "",
           "md5, crc32: check the files named in FILE's lines"},
    Option{OptionId::identify, "identify", 0, Argument::none, "",
           "the decoders that accept FILE, each result's start"},
    Option{OptionId::list, "list", 0, Argument::none, "",
           "list the commands: name, caption, panes"},
    Option{OptionId::help, "help", 'h', Argument::none, "", "show this help and exit"},
    Option{OptionId::version, "version", 0, Argument::none, "", "show the version and exit"},
};

}  // namespace

std::span<const Option> Options() {
  return kOptions;
}

}  // namespace zelvora::cli
