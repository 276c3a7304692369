// The texts of the command table against the list typed by hand in tests/support/WindowTexts.h:
// every row has its entry there and every entry its row, with the same caption, the same check
// messages in the same order, the same message and the same last-job text, byte for byte.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "tests/support/WindowTexts.h"

namespace zelvora {
namespace {

// The messages a row shows when its checks refuse, in the order the checks run.
std::vector<std::string> checkMessagesOf(const Command& row) {
  std::vector<std::string> messages;
  if (row.emptyCheck) messages.emplace_back(kEmptyPaneMessage);
  for (const Check& check : row.checks) {
    if (check.accepts != nullptr) messages.emplace_back(check.message);
  }
  return messages;
}

std::vector<std::string> checkMessagesOf(const typed::ButtonTexts& texts) {
  std::vector<std::string> messages;
  for (std::string_view message : texts.checks) {
    if (!message.empty()) messages.emplace_back(message);
  }
  if (!texts.lengthCheck.empty()) messages.emplace_back(texts.lengthCheck);
  return messages;
}

const typed::ButtonTexts* typedTextsOf(std::string_view button) {
  for (const typed::ButtonTexts& texts : typed::kButtonTexts) {
    if (texts.button == button) return &texts;
  }
  return nullptr;
}

TEST(CommandTableTexts, TheSharedMessagesAreTheTypedOnes) {
  EXPECT_EQ(kEmptyPaneMessage, typed::kEmptyPane);
  EXPECT_EQ(kInvalidKeyMessage, typed::kInvalidKey);
}

TEST(CommandTableTexts, EveryTypedButtonHasARowWithItsTexts) {
  std::set<std::string_view> buttons;
  for (const typed::ButtonTexts& texts : typed::kButtonTexts) {
    SCOPED_TRACE(texts.button);
    EXPECT_TRUE(buttons.insert(texts.button).second) << "typed twice";
    const Command* row = FindCommand(texts.button);
    ASSERT_NE(row, nullptr) << "no row for this button";
    EXPECT_EQ(row->button, texts.button) << "found by its command-line name only";
    EXPECT_EQ(row->caption, texts.caption);
    EXPECT_EQ(checkMessagesOf(*row), checkMessagesOf(texts));
    EXPECT_EQ(row->message, texts.message);
    EXPECT_EQ(row->lastJob, texts.lastJob);
  }
}

TEST(CommandTableTexts, EveryRowHasTypedTexts) {
  for (const Command& row : CommandTable()) {
    EXPECT_NE(typedTextsOf(row.button), nullptr) << row.button << " has no typed texts";
  }
}

}  // namespace
}  // namespace zelvora
