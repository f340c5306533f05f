/*
 * Tests TMessageList, which owns compiler message records and shows each one as a row of four text
 * columns. It fires callbacks on add and clear and gives each message kind a colour. Activate
 * turns a row into a file path and line by searching the project's search folders.
 */
#include "project/MessageList.h"

#include <gtest/gtest.h>

#include "BuildTestFolder.h"

namespace dedavi {
namespace {

std::unique_ptr<TErrorStructure> Record(int32_t number, int32_t line, std::string text, std::string unit,
                                        uint8_t kind) {
  auto r = std::make_unique<TErrorStructure>();
  r->Number = number;
  r->Line = line;
  r->Text = std::move(text);
  r->Unit = std::move(unit);
  r->Kind = kind;
  return r;
}

TEST(MessageList, RowsShowFourColumnsAndOwnTheirRecords) {
  TMessageList list;
  std::vector<size_t> added;
  list.OnAdded = [&](size_t i) { added.push_back(i); };
  list.Add(Record(12, 34, "expected\t';'", "Main.c", mkError));
  list.Add(Record(100, 0, "Success (Release Build)", "", mkSuccess));
  list.Add(Record(7, -3, "x", "", mkHint));
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(added, (std::vector<size_t>{0, 1, 2}));

  const TMessageRow& first = list.Row(0);
  // The column shows the line, then column 0. A line of 0 or below shows as 0:0.
  EXPECT_EQ(first.LineColumn, "34:0");
  EXPECT_EQ(first.Number, "12");
  // The tab is shown as four spaces, while Record() still holds the raw text.
  EXPECT_EQ(first.Text, "expected    ';'");
  EXPECT_EQ(first.Unit, "Main.c");
  EXPECT_EQ(first.Record().Text, "expected\t';'");
  EXPECT_EQ(list.Row(1).LineColumn, "0:0");
  EXPECT_EQ(list.Row(2).LineColumn, "0:0");
  // Only the mkError record counts, not the success or hint one.
  EXPECT_EQ(list.ErrorCount(), 1u);

  bool cleared = false;
  list.OnCleared = [&] { cleared = true; };
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(cleared);
}

TEST(MessageList, ColourByKind) {
  struct {
    uint8_t Kind;
    TMessageColour Colour;
  } cases[] = {{0, TMessageColour::Red},    {1, TMessageColour::Navy},  {2, TMessageColour::Purple},
               {3, TMessageColour::Green},  {4, TMessageColour::Purple}, {5, TMessageColour::Blue},
               {6, TMessageColour::WindowText}, {255, TMessageColour::WindowText}};
  for (auto c : cases) EXPECT_EQ(MessageColour(c.Kind), c.Colour) << int(c.Kind);
  EXPECT_EQ(MessageColourRgb(TMessageColour::Navy), 0x000080);
  // WindowText has no fixed RGB value and returns -1.
  EXPECT_EQ(MessageColourRgb(TMessageColour::WindowText), -1);
}

TEST(MessageList, ActivateFindsTheUnitOnTheSearchPath) {
  test::TBuildTestFolder dir;
  TProjectInfo project;
  project.SearchPath = {dir.Folder("defs"), dir.Folder("proj")};
  std::string main = dir.Write("proj/Main.c", "");
  TMessageList list;
  list.Add(Record(3, 9, "x", "main.C", mkError));
  list.Add(Record(3, 0, "x", "Main.c", mkError));
  list.Add(Record(3, 9, "x", "Gone.c", mkError));
  list.Add(Record(100, 0, "Success", "", mkSuccess));

  TMessageTarget t = list.Activate(0, project);
  // "main.C" matches proj/Main.c without regard to case, found by walking the search folders in
  // order.
  EXPECT_EQ(t.Path, main);
  EXPECT_EQ(t.Line, 9);
  EXPECT_EQ(list.Activate(1, project).Line, 0);
  // An empty path means no target: a unit that was not found, a record with no unit, or an index
  // past the end.
  EXPECT_EQ(list.Activate(2, project).Path, "");
  EXPECT_EQ(list.Activate(3, project).Path, "");
  EXPECT_EQ(list.Activate(99, project).Path, "");
}

}  // namespace
}  // namespace dedavi
