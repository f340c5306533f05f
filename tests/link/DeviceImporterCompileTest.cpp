// The committed device definitions through our own front end: each compiles without a message,
// and its registers, scratch registers and constants come out with the names and values the
// code generators and the linker rely on.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "compiler/DedavICompiler.h"
#include "link/McuInfo.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

const std::string kDefs =
    std::filesystem::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() +
    "/data/Defs/";

TEST(CommittedDefinitions, CompileCleanlyWithTheirRegistersAndConstants) {
  int devices = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDefs)) {
    if (entry.path().extension() != ".c") continue;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++devices;
    std::string text;
    ASSERT_TRUE(ReadFileText(entry.path().string(), text));
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));

    TDedavICompiler compiler;
    std::vector<std::string> messages;
    compiler.SetMessageSink([&](std::unique_ptr<TErrorStructure> r) {
      messages.push_back(std::to_string(r->Line) + ": " + r->Text);
    });
    compiler.SetFamily(TFamily::Pic16);
    compiler.SetUnitName(name);
    compiler.SetText("\r\n" + text);
    EXPECT_TRUE(compiler.Compile());
    EXPECT_TRUE(messages.empty()) << messages.front();

    TSymbolTables& tables = compiler.Symbols();
    for (const char* reg : {"STATUS", "FSR", "INDF", "PCL", "PCLATH", "INTCON", "STACK_0",
                            "STACK_15"}) {
      TIntermObj* o = tables.Globals.Find(reg);
      ASSERT_NE(o, nullptr) << reg;
      EXPECT_EQ(o->AsmName, reg);  // generated code writes the bare name
    }
    EXPECT_EQ(tables.Globals.Find("STATUS")->Address, 3);
    EXPECT_EQ(tables.Globals.Find("STACK_15")->Address, map.StackRange.First + 15);
    struct Constant {
      const char* name;
      int64_t value;
    } constants[] = {{"W", 0}, {"F", 1}, {"C", 0}, {"Z", 2}, {"RP0", 5}, {"RP1", 6},
                     {"IRP", 7}, {"_CONFIG", 0x2007}};
    for (const Constant& k : constants) {
      TIntermObj* o = tables.Globals.Find(k.name);
      if (!o && std::string(k.name) == "_CONFIG") o = tables.Globals.Find("_CONFIG1");
      ASSERT_NE(o, nullptr) << k.name;
      EXPECT_EQ(o->Value, k.value) << k.name;
    }
  }
  EXPECT_GT(devices, 100);
}

}  // namespace
}  // namespace dedavi
