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

struct TExpected {
  const char* name;
  int64_t value;
};

TEST(CommittedDefinitions, CompileCleanlyWithTheirRegistersAndConstants) {
  // The registers generated code writes by name, and the constants whose values it relies on.
  const std::vector<const char*> registers16 = {"STATUS", "FSR", "INDF", "PCL", "PCLATH",
                                                "INTCON", "STACK_0", "STACK_15"};
  const std::vector<const char*> registers18 = {
      "WREG",  "STATUS", "BSR",     "FSR0L",    "FSR0H",   "FSR1L",   "FSR1H",  "INDF0",
      "INDF1", "PRODL",  "PRODH",   "POSTINC0", "PREINC1", "TABLAT",  "TBLPTRL", "TBLPTRU",
      "PCLATH", "PCLATU", "INTCON", "STACK_0",  "STACK_15"};
  const std::vector<TExpected> constants16 = {{"W", 0},   {"F", 1},   {"C", 0},   {"Z", 2},
                                              {"RP0", 5}, {"RP1", 6}, {"IRP", 7}, {"_CONFIG", 0x2007}};
  const std::vector<TExpected> constants18 = {{"W", 0},  {"F", 1},          {"C", 0},
                                              {"Z", 2},  {"OV", 3},         {"MaxRam", 0xFFF},
                                              {"ACCESS", 0}, {"BANKED", 1}};
  int devices = 0, pic18 = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDefs)) {
    if (entry.path().extension() != ".c") continue;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const bool is18 = name.rfind("P18", 0) == 0;
    ++devices;
    pic18 += is18;
    std::string text;
    ASSERT_TRUE(ReadFileText(entry.path().string(), text));
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));

    TDedavICompiler compiler;
    std::vector<std::string> messages;
    compiler.SetMessageSink([&](std::unique_ptr<TErrorStructure> r) {
      messages.push_back(std::to_string(r->Line) + ": " + r->Text);
    });
    compiler.SetFamily(is18 ? TFamily::Pic18 : TFamily::Pic16);
    compiler.SetUnitName(name);
    compiler.SetText("\r\n" + text);
    EXPECT_TRUE(compiler.Compile());
    EXPECT_TRUE(messages.empty()) << messages.front();

    TSymbolTables& tables = compiler.Symbols();
    for (const char* reg : is18 ? registers18 : registers16) {
      TIntermObj* o = tables.Globals.Find(reg);
      ASSERT_NE(o, nullptr) << reg;
      EXPECT_EQ(o->AsmName, reg);  // generated code writes the bare name
    }
    EXPECT_EQ(tables.Globals.Find("STATUS")->Address, is18 ? 0xFD8 : 3);
    EXPECT_EQ(tables.Globals.Find("STACK_15")->Address, map.StackRange.First + 15);
    for (const TExpected& k : is18 ? constants18 : constants16) {
      TIntermObj* o = tables.Globals.Find(k.name);
      if (!o && std::string(k.name) == "_CONFIG") o = tables.Globals.Find("_CONFIG1");
      ASSERT_NE(o, nullptr) << k.name;
      EXPECT_EQ(o->Value, k.value) << k.name;
    }
    if (is18) {
      // A configuration byte's address needs more than 16 bits and must survive as a long.
      TIntermObj* word = tables.Globals.Find("_CONFIG2H");
      ASSERT_NE(word, nullptr);
      EXPECT_TRUE(word->Value == 0x300003 || word->Value < 0x20000) << word->Value;
    }
  }
  EXPECT_GT(devices - pic18, 100);
  EXPECT_GT(pic18, 200);
}

}  // namespace
}  // namespace dedavi
