/*
 * Checks the text helpers: line breaks, where CR LF counts once and a lone CR or LF counts once
 * each, and case-insensitive equality, ordering and prefix tests.
 */
#include "project/TextUtil.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

TEST(TextUtil, LineBreaksCountCrLfOnceAndLfAlone) {
  // "\r\n", "\n" and "\r" give 3 breaks; SplitLines keeps the empty line between two LFs.
  EXPECT_EQ(CountLineBreaks("a\r\nb\nc\rd"), 3);
  EXPECT_EQ(SplitLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(TextUtil, CaseInsensitiveComparison) {
  EXPECT_TRUE(SameText("P16F877A", "p16f877a"));
  EXPECT_FALSE(SameText("abc", "abd"));
  EXPECT_LT(CompareText("ABC", "abd"), 0);
  EXPECT_TRUE(StartsWithText("P18F452", "p18"));
}

}  // namespace
}  // namespace dedavi
