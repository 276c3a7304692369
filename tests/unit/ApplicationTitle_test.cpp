#include "commands/ApplicationTitle.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// The title rule: the file name without its directory, cut before the first ".", every byte
// after the first in lower case. Cases: the installed program, the usual ways of naming a file.
TEST(ApplicationTitle, FollowsTheProgramFileName) {
  struct Case {
    const char* name;
    std::string_view path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"our executable", "/work/build/app/Zelvora", "Zelvora"},
      {"no directory", "Zelvora", "Zelvora"},
      {"cut before the first dot", "/opt/Zelvora.v1.2.bin", "Zelvora"},
      {"the rest in lower case", "/usr/bin/ZELVORA", "Zelvora"},
      {"the first keeps its case", "zelVora", "zelvora"},
      {"digits and signs stay", "/x/A-B_9", "A-b_9"},
      {"a dot first leaves nothing", "/x/.hidden", ""},
      {"a directory with a dot", "/a.b/Tool", "Tool"},
      {"non-ASCII bytes stay", "/x/\xED\x95\x9C\xC3\x84", "\xED\x95\x9C\xC3\x84"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplicationTitle(c.path), c.expected);
  }
}

}  // namespace
}  // namespace zelvora
