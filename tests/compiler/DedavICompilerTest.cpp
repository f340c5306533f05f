#include "compiler/DedavICompiler.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

struct Compiled {
  std::vector<TErrorStructure> Records;
  TDedavICompiler Compiler;
  Compiled() {
    // The sink receives ownership of each record and keeps a copy, so tests can read the records
    // after compiling.
    Compiler.SetMessageSink([this](std::unique_ptr<TErrorStructure> r) { Records.push_back(*r); });
  }
  bool Run(const std::string& text) {
    Compiler.Reset();
    Compiler.SetUnitName("main");
    Compiler.SetText(text);
    Compiler.SetErrorCount(0);
    return Compiler.Compile();
  }
};

TEST(FrontEnd, DirectivesOfTheTextTakeEffect) {
  Compiled c;
  EXPECT_TRUE(c.Run("\r\n#line 1 \"/p/main.c\"\nint x;\n#line 1 \"/p/inc/uart.h\"\n#pragma funcorg f 256\nint y;"));
  EXPECT_TRUE(c.Records.empty());
  // The unit name follows the last #line file, with its folder and extension dropped.
  EXPECT_EQ(c.Compiler.GetUnitName(), "uart");
  EXPECT_EQ(c.Compiler.Preprocessor().SourceFiles(), (std::vector<std::string>{"main.c", "uart.h"}));

  EXPECT_FALSE(c.Run("\r\n#line 1 \"/p/main.c\"\nint x;\n#line 1 \"/p/inc/uart.h\"\n\n#pragma funcorg f\n"));
  ASSERT_EQ(c.Records.size(), 1u);
  EXPECT_EQ(c.Records[0].Text, "bad directive");
  EXPECT_EQ(c.Records[0].Unit, "uart.h");
  EXPECT_EQ(c.Records[0].Line, 2);
  EXPECT_EQ(c.Compiler.ErrorCount(), 1);

  // Reset forgets the previous unit's errors and directives.
  c.Records.clear();
  EXPECT_TRUE(c.Run("\r\nint z;"));
  EXPECT_EQ(c.Compiler.ErrorCount(), 0);
  EXPECT_TRUE(c.Compiler.Preprocessor().SourceFiles().empty());
  EXPECT_TRUE(c.Compiler.Preprocessor().FixedAddresses().Entries().empty());
}

TEST(FrontEnd, CancelAtAHintEndsWithUserAbort) {
  Compiled c;
  std::vector<std::string> progress;
  c.Compiler.SetProgressSink([&](const std::string& text, int64_t, bool& cancel, int64_t) {
    progress.push_back(text);
    cancel = true;
  });
  EXPECT_FALSE(c.Run("\r\n#pragma once\n#pragma again\nint x;"));
  EXPECT_TRUE(c.Compiler.UserAborted());
  EXPECT_EQ(progress, std::vector<std::string>{"Compiling main"});
  ASSERT_EQ(c.Records.size(), 1u);  // the hint itself is dropped
  EXPECT_EQ(c.Records[0].Number, 11);
  EXPECT_EQ(c.Records[0].Text, "user abort");
  EXPECT_EQ(c.Compiler.ErrorCount(), 22);

  // Without cancel the hint arrives and the unit compiles.
  c.Records.clear();
  c.Compiler.SetProgressSink([](const std::string&, int64_t, bool&, int64_t) {});
  EXPECT_TRUE(c.Run("\r\n#pragma once\nint x;"));
  ASSERT_EQ(c.Records.size(), 1u);
  EXPECT_EQ(c.Records[0].Kind, mkHint);
}

}  // namespace
}  // namespace dedavi
