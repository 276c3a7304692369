#include "cli/Checksums.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli/ExitStatus.h"
#include "commands/Streaming.h"

namespace zelvora::cli {
namespace {

// The text a summing row writes: a fixed prefix, then hexadecimal digits ("CRC32 : " and 16 for
// crc32, 32 lower-case ones for md5).
struct SumText {
  std::string_view command;
  std::string_view prefix;
  std::size_t digits;
};

constexpr SumText kSumTexts[] = {{"md5", "", 32}, {"crc32", "CRC32 : ", 16}};

const SumText* sumTextOf(const Command& command) {
  for (const SumText& text : kSumTexts) {
    if (text.command == command.name) return &text;
  }
  return nullptr;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerCase(x) == lowerCase(y);
         });
}

// The row's text of the whole source, which is read a piece at a time (with --text: whole, then
// converted as a paste converts it).
std::string sumOf(const ChecksumRun& run, Source& source) {
  const auto transformer = OpenStreaming(run.command, run.environment);
  std::string out;
  if (run.text != nullptr) {
    transformer->consume(run.text->toPane(source.holdAll()), true, out);
    return out;
  }
  std::string pending(kStreamPiece, '\0');
  std::size_t filled = 0;
  for (;;) {
    const std::size_t got = source.read(pending.data() + filled, pending.size() - filled);
    filled += got;
    const bool last = got == 0;
    if (!last && filled < pending.size()) continue;
    const std::size_t taken = transformer->consume({pending.data(), filled}, last, out);
    if (last) return out;
    std::memmove(pending.data(), pending.data() + taken, filled - taken);
    filled -= taken;
    if (filled == pending.size()) pending.resize(2 * pending.size());
  }
}

Source open(const std::string& name) {
  return name == "-" ? Source::StandardInput() : Source::File(name);
}

// The row's text of the named file, or nullopt when it cannot be read (told on standard error).
std::optional<std::string> sumOfFile(const ChecksumRun& run, const std::string& name) {
  try {
    Source source = open(name);
    return sumOf(run, source);
  } catch (const IoError& failure) {
    SayOnStandardError(failure.what());
    return std::nullopt;
  }
}

// A name as a line shows it: backslash, line feed and carriage return escaped.
std::string escaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The name after the backslash that marks an escaped line; nullopt for an escape it does not know.
std::optional<std::string> unescaped(std::string_view name) {
  std::string out;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (name[k] != '\\') {
      out += name[k];
      continue;
    }
    if (++k == name.size()) return std::nullopt;
    switch (name[k]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

int sumEach(const ChecksumRun& run, Sink& sink) {
  std::string lines;
  bool allRead = true;
  for (const std::string& name : run.files) {
    const std::optional<std::string> sum = sumOfFile(run, name);
    if (!sum) {
      allRead = false;
      continue;
    }
    const bool escapes = name.find_first_of("\\\n\r") != std::string::npos;
    lines += (escapes ? "\\" : "") + *sum + "  " + (escapes ? escaped(name) : name) + "\n";
  }
  if (!allRead) return kExitInputOutput;
  sink.write(lines);
  sink.commit();
  return kExitDone;
}

// One line of a list: the text the row wrote for the file, and the file's name.
struct Listed {
  std::string_view sum;
  std::string name;
};

// Blanks, an optional backslash (the name is escaped), the text, a blank, then " " or "*" (md5sum's
// mark of text or binary reading; both read the bytes as they are), then the name to the line's
// end.
std::optional<Listed> parseLine(const SumText& form, std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return std::nullopt;
  const bool escapes = line[at] == '\\';
  if (escapes) ++at;
  const std::size_t length = form.prefix.size() + form.digits;
  if (line.size() < at + length + 3) return std::nullopt;
  const std::string_view sum = line.substr(at, length);
  if (!sum.starts_with(form.prefix) ||
      !std::all_of(sum.begin() + static_cast<std::ptrdiff_t>(form.prefix.size()), sum.end(),
                   isHexDigit)) {
    return std::nullopt;
  }
  at += length;
  if (line[at] != ' ' && line[at] != '\t') return std::nullopt;
  if (line[at + 1] != ' ' && line[at + 1] != '*') return std::nullopt;
  const std::string_view name = line.substr(at + 2);
  if (!escapes) return Listed{sum, std::string(name)};
  std::optional<std::string> plain = unescaped(name);
  if (!plain) return std::nullopt;
  return Listed{sum, std::move(*plain)};
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The whole list, or nullopt when it cannot be read (told on standard error).
std::optional<std::string> readList(const std::string& name) {
  try {
    Source source = open(name);
    return std::string(source.holdAll());
  } catch (const IoError& failure) {
    SayOnStandardError(failure.what());
    return std::nullopt;
  }
}

// Checks the files one list names; false when one did not match, could not be read, or the list
// holds no line to check.
bool checkList(const ChecksumRun& run, const SumText& form, const std::string& listName,
               Sink& sink) {
  const std::optional<std::string> whole = readList(listName);
  if (!whole) return false;
  const std::string_view list = *whole;
  std::size_t checked = 0, malformed = 0, unreadable = 0, mismatched = 0;
  for (std::size_t begin = 0; begin < list.size();) {
    const std::size_t end = std::min(list.find('\n', begin), list.size());
    std::string_view line = list.substr(begin, end - begin);
    begin = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::optional<Listed> listed = parseLine(form, line);
    if (!listed) {
      ++malformed;
      continue;
    }
    ++checked;
    const std::optional<std::string> sum = sumOfFile(run, listed->name);
    std::string verdict = "OK";
    if (!sum) {
      ++unreadable;
      verdict = "FAILED open or read";
    } else if (!sum->starts_with(form.prefix) || !equalIgnoringCase(*sum, listed->sum)) {
      ++mismatched;
      verdict = "FAILED";
    }
    // A name with a line feed would break the report's lines: it is shown escaped.
    const bool escapes = listed->name.find('\n') != std::string::npos;
    sink.write((escapes ? "\\" + escaped(listed->name) : listed->name) + ": " + verdict + "\n");
  }
  if (checked == 0) {
    SayOnStandardError((listName == "-" ? std::string("standard input") : QuotedName(listName)) +
                       ": no properly formatted checksum lines found");
    return false;
  }
  if (malformed > 0) {
    SayOnStandardError("WARNING: " + counted(malformed, "line is", "lines are") +
                       " improperly formatted");
  }
  if (unreadable > 0) {
    SayOnStandardError(
        "WARNING: " + counted(unreadable, "listed file could not", "listed files could not") +
        " be read");
  }
  if (mismatched > 0) {
    SayOnStandardError(
        "WARNING: " + counted(mismatched, "computed checksum did", "computed checksums did") +
        " NOT match");
  }
  return unreadable == 0 && mismatched == 0;
}

int checkEach(const ChecksumRun& run, Sink& sink) {
  const SumText& form = *sumTextOf(run.command);
  bool allMatch = true;
  const std::vector<std::string> lists =
      run.files.empty() ? std::vector<std::string>{"-"} : run.files;
  for (const std::string& list : lists) allMatch = checkList(run, form, list, sink) && allMatch;
  sink.commit();
  return allMatch ? kExitDone : kExitRefused;
}

}  // namespace

bool SumsFiles(const Command& command) {
  return sumTextOf(command) != nullptr;
}

int RunChecksums(const ChecksumRun& run, Sink& sink) {
  return run.check ? checkEach(run, sink) : sumEach(run, sink);
}

}  // namespace zelvora::cli
