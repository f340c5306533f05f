/*
 * Exercises the library loader on unit files written for each test into a temporary build folder,
 * with a definition under Defs and libraries under Uses/p16. WriteUnit lays a unit out as the
 * compile driver does: symbol records first, then the head naming the device, then the clock
 * record. The fixture binds the loader to a P16F877A project at clock 8 through a pointer, so
 * later edits to Project take effect on the next call. Tests backdate files with SetAge, because
 * staleness compares modification times, and then check lookups, the configuration list, staleness
 * answers and reported problems. ProcessorLoadAllTest adds two libraries, a library list with
 * repeats and a missing name, and call-backs that log progress and answer each compile request by
 * writing an empty unit.
 */
#include "link/Processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "compiler/TVLRecordKinds.h"
#include "link/TVLTestObjects.h"
#include "compiler/TVLWriter.h"
#include "project/BuildTestFolder.h"
#include "project/ConfigOptions.h"

namespace dedavi {
namespace {

using Strings = std::vector<std::string>;

// A unit as the compile driver leaves it: symbols, head in front, clock record last.
struct TUnitRecipe {
  // Recorded in the unit head; UnitIsStale compares its family with the project's device.
  std::string Device = "P16F877A";
  // When false, UnitIsStale ignores the recorded clock, as the "clock not used" case shows with a
  // project clock of 20 against 8.
  bool UsesClock = false;
  double Clock = 8;
  // Writes the symbol records ahead of the head; when empty, the unit holds only the head and the
  // clock.
  std::function<void(TTvlWriter&, TestObjects&)> Symbols;
};

// Returns the path so a call can feed UnitIsStale or SetAge directly; it uses EXPECT rather than
// ASSERT because gtest's ASSERT needs a function returning void.
std::string WriteUnit(const std::string& path, const TUnitRecipe& recipe) {
  TNewTVLFile file;
  TTvlWriter writer(file);
  TestObjects objects;
  if (recipe.Symbols) recipe.Symbols(writer, objects);
  writer.WriteUnitHead(1, FileNameWithoutExt(path), recipe.Device);
  // Written last, so f.Last() in UnitsThatCannotBeReadAreStale reaches the clock record.
  writer.WriteClock(recipe.UsesClock, recipe.Clock);
  EXPECT_EQ(file.SaveToFile(path), 0);
  return path;
}

// Builds a named, read-only const object of the given base type holding value, in the form
// WriteConstant takes.
TIntermObj* Constant(TestObjects& o, const std::string& name, int32_t code, int64_t value) {
  TIntermObj* c = o.Named(name, o.Base(code));
  c->Storage = skReadOnly;
  c->Qualifier = qlConst;
  c->SetValue(value);
  return c;
}

// The definition of a small device: a register, configuration constants, a plain constant and a
// RAM variable whose names begin with "_", and a delay routine with two parameters.
void DefinitionSymbols(TTvlWriter& w, TestObjects& o) {
  // The load test expects FileNameOf(-3) to give this name back.
  w.WriteSourceFile("P16F877A.c");
  // Call records go in front as they are written: the file holds delay_us, nil, late_callee.
  w.WriteCall({"delay_ms", "P16F877A.c", 5, "late_callee", "P16F877A.c", 0});
  w.WriteCall({"delay_ms", "P16F877A.c", 4, "nil", "", 0});
  w.WriteCall({"delay_ms", "P16F877A.c", 3, "delay_us", "P16F877A.c", 0});
  TIntermObj* portb = o.Named("PORTB", o.Base(tcUChar));
  portb->Address = 6;
  portb->FileName = "P16F877A.c";
  // Overwriting Ints[1] with a negative code turns the variable into a register symbol: it loads
  // as a pointer at Address 6, and its width comes from the code and the device family, as
  // RegisterSymbolsTakeTheFamilysWidth checks.
  w.WriteVariable(*portb, -1, TVLScope::Global).Ints[1] = -21;  // a register symbol
  // Constants whose names start with an underscore feed GetConfigList: _CONFIG comes out as the
  // header and the two option constants as indented lines under it.
  w.WriteConstant(*Constant(o, "_CONFIG", tcUInt, 0x2007), -1, TVLScope::Global);
  w.WriteConstant(*Constant(o, "_HS_OSC", tcUInt, 0x3FFE), -1, TVLScope::Global);
  // No leading underscore, so it is absent from the config list even though it is declared between
  // the options.
  w.WriteConstant(*Constant(o, "LIMIT", tcUInt, 0x10), -1, TVLScope::Global);
  w.WriteConstant(*Constant(o, "_WDT_OFF", tcUInt, 0x3FFB), -1, TVLScope::Global);
  // Neither FindGlobal nor the config list sees a hidden global.
  w.WriteConstant(*Constant(o, "_hidden", tcUInt, 1), -1, TVLScope::HiddenGlobal);
  // A variable rather than a constant, so it stays out of the config list despite its underscore.
  w.WriteVariable(*o.Named("_buffer", o.Base(tcUChar)), -1, TVLScope::Global);

  // Goes into the function table, not the globals, which is why FindGlobal("delay_ms") returns
  // null.
  TIntermObj* delay = o.Named("delay_ms", o.Function(o.Base(tcVoid), {}));
  delay->IsFunction = true;
  // The parameter and local records below pass the same 3 as their second argument, which ties
  // them to this function; globals pass -1.
  w.WriteFunction(*delay, {3, 0, false});
  // Value holds the parameter's position, and the loader orders Params by it, so scale (0) comes
  // before ms (1) even though ms is written first.
  TIntermObj* ms = o.Named("ms", o.Base(tcUInt), roParameter);
  ms->Value = 1;  // written before the parameter at position 0
  TIntermObj* scale = o.Named("scale", o.Base(tcUChar), roParameter);
  scale->Value = 0;
  w.WriteVariable(*ms, 3, TVLScope::Parameter);
  w.WriteVariable(*scale, 3, TVLScope::Parameter);
  // A record with the same owner and Local scope, which loads into delay_ms's Locals.
  w.WriteVariable(*o.Named("count", o.Base(tcUChar), roLocal), 3, TVLScope::Local);
}

// Every test starts from a P16F877A project at clock 8 whose folders are the test folder's root.
class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Project.DeviceName = "P16F877A";
    Project.DeviceClock = 8;
    Project.AppDir = Dir.Root;
    Loader.Project = &Project;
    Loader.InstallFolder = Dir.Root;
    // Library() assumes this folder is Uses/p16 under the root for a PIC16 device.
    Loader.LibraryFolder = TProcessor::LibraryFolderFor(Dir.Root, Project.DeviceName);
    Loader.SetDevice(Project.DeviceName);
  }
  std::string Definition() { return Dir.Path("Defs/P16F877A.tvl"); }
  std::string Library(const std::string& name) { return Dir.Path("Uses/p16/" + name + ".tvl"); }
  // Backdates a file's modification time; staleness compares times, and files written within one
  // test would otherwise carry nearly the same time.
  static void SetAge(const std::string& path, int secondsAgo) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(secondsAgo));
  }

  test::TBuildTestFolder Dir;
  TProjectInfo Project;
  TProcessor Loader;
};

TEST_F(ProcessorTest, LoadUnitMakesTheUnitsSymbolsVisible) {
  WriteUnit(Definition(), {.Symbols = DefinitionSymbols});
  ASSERT_EQ(Loader.LoadUnit(Definition()), 0);
  const TProcessor& symbols = Loader;

  TIntermObj* portb = symbols.FindGlobal("portb");  // C names compare without case
  ASSERT_NE(portb, nullptr);
  EXPECT_EQ(portb->Role, roGlobal);
  EXPECT_EQ(portb->Address, 6);
  EXPECT_EQ(portb->NodeKind, nkPointer);  // a register symbol
  EXPECT_EQ(portb->TypeCode, tcUChar);
  EXPECT_EQ(portb->FileName, "P16F877A.c");
  TIntermObj* config = symbols.FindGlobal("_CONFIG");
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->IsConstant());
  EXPECT_EQ(config->Value, 0x2007);
  EXPECT_EQ(symbols.FindGlobal("_hidden"), nullptr);  // hidden globals stay in their unit
  // delay_ms is a function, so the globals table does not hold it.
  EXPECT_EQ(symbols.FindGlobal("delay_ms"), nullptr);

  // Function lookup ignores case as well.
  TIntermObj* delay = symbols.FindFunction("DELAY_MS");
  ASSERT_NE(delay, nullptr);
  ASSERT_EQ(delay->Params.size(), 2u);
  // Ordered by the position held in Value, not by the order the records were written.
  EXPECT_EQ(delay->Params[0]->Ident, "scale");
  EXPECT_EQ(delay->Params[1]->Ident, "ms");
  EXPECT_EQ(delay->Value, 3);  // parameter bytes
  ASSERT_EQ(delay->Locals.size(), 1u);
  EXPECT_EQ(delay->Callees, Strings{"delay_us"});  // "nil" ends the scan
  EXPECT_EQ(Loader.FileNameOf(-3), "P16F877A.c");
}

TEST_F(ProcessorTest, RegisterSymbolsTakeTheFamilysWidth) {
  // Each case rewrites the definition with a single register symbol REG and reloads it. Without a
  // project the family is unknown and the written base type, tcUChar, stays; on a PIC18 device a
  // code of -100 gives tcVoid.
  struct Case {
    const char* Device;
    bool WithProject;
    int32_t RecordCode;
    int32_t Expected;
  } cases[] = {
      {"P16F877A", true, -22, tcShort},  // PIC16: the code's absolute value
      {"P18F452", true, -22, tcUInt},    // PIC18: always 16 bits wide
      {"P16F877A", false, -22, tcUChar},
      {"P18F452", true, -100, tcVoid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.RecordCode));
    WriteUnit(Definition(), {.Symbols = [&](TTvlWriter& w, TestObjects& o) {
                               w.WriteVariable(*o.Named("REG", o.Base(tcUChar)), -1, TVLScope::Global).Ints[1] =
                                   c.RecordCode;
                             }});
    Project.DeviceName = c.Device;
    // Clear drops the previous case's REG, so FindGlobal sees only this load.
    Loader.Clear();
    // A null Project takes the path where no family is known.
    Loader.Project = c.WithProject ? &Project : nullptr;
    ASSERT_EQ(Loader.LoadUnit(Definition()), 0);
    ASSERT_NE(Loader.FindGlobal("REG"), nullptr);
    EXPECT_EQ(Loader.FindGlobal("REG")->TypeCode, c.Expected);
  }
}

TEST_F(ProcessorTest, ConfigListGivesHeadersAndIndentedOptionsInDeclarationOrder) {
  WriteUnit(Definition(), {.Symbols = DefinitionSymbols});
  ASSERT_EQ(Loader.LoadUnit(Definition()), 0);
  // Only constants that are not hidden and whose names start with an underscore appear, in
  // declaration order, with hex values after "$".
  const Strings lines = Loader.GetConfigList();
  EXPECT_EQ(lines, (Strings{"_CONFIG = $2007", "\t_HS_OSC = $3FFE", "\t_WDT_OFF = $3FFB"}));

  // The wizard's option list reads these lines into configuration words.
  TConfigOptionList options;
  // Rebuild parses the header and the tab-indented option lines; CheckFlags then selects options
  // by name.
  options.Rebuild(lines);
  options.CheckFlags({"_HS_OSC", "_WDT_OFF"});
  // Each word takes its address from the header's value and its value from the AND of its checked
  // options: 0x3FFE & 0x3FFB is 0x3FFA.
  EXPECT_EQ(options.ComputeValues(), (TConfigValues{{"_CONFIG", 0x2007, 0x3FFE & 0x3FFB}}));

  // The same lines through the wizard's provider, which reads the definition on its own.
  EXPECT_EQ(DefinitionConfigLines(Dir.Root)("P16F877A"), lines);
  EXPECT_TRUE(DefinitionConfigLines(Dir.Root)("P16F84A").empty());
}

TEST_F(ProcessorTest, ConfigValuesAreAtLeastFourHexDigits) {
  WriteUnit(Definition(), {.Symbols = [](TTvlWriter& w, TestObjects& o) {
                             w.WriteConstant(*Constant(o, "_CONFIG1L", tcULong, 0x300000), -1, TVLScope::Global);
                             w.WriteConstant(*Constant(o, "_PLL", tcUChar, 0xA), -1, TVLScope::Global);
                           }});
  ASSERT_EQ(Loader.LoadUnit(Definition()), 0);
  // Values are padded with zeros to four hex digits, so 0xA gives $000A, and longer values keep
  // every digit, so 0x300000 gives $300000.
  EXPECT_EQ(Loader.GetConfigList(), (Strings{"_CONFIG1L = $300000", "\t_PLL = $000A"}));
}

TEST_F(ProcessorTest, StalenessFollowsClockFamilyAndSourceAge) {
  // The clock comparison is exact, so 8.000001 against 8 is stale. A unit from the other family is
  // stale in both directions, while another device of the same family is not. A source only counts
  // when it is newer than the unit.
  struct Case {
    const char* Name;
    const char* Recorded;
    bool UsesClock;
    double UnitClock;
    const char* ProjectDevice;
    double ProjectClock;
    int SourceAge;  // seconds, relative to a unit 100 s old; 0: no source
    int Expected;
  } cases[] = {
      {"fresh", "P16F877A", true, 8, "P16F877A", 8, 0, 0},
      {"clock changed", "P16F877A", true, 8, "P16F877A", 8.000001, 0, 1},
      {"clock not used", "P16F877A", false, 8, "P16F877A", 20, 0, 0},
      {"PIC18 unit in a PIC16 project", "P18F452", false, 8, "P16F877A", 8, 0, 1},
      {"PIC16 unit in a PIC18 project", "P16F877A", false, 8, "P18F452", 8, 0, 1},
      {"another PIC16 device", "P16F84A", false, 8, "P16F877A", 8, 0, 0},
      {"source newer", "P16F877A", false, 8, "P16F877A", 8, 10, 1},
      {"source older", "P16F877A", false, 8, "P16F877A", 8, 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case rewrites lib.tvl with no symbols and then backdates it to 100 s.
    const std::string unit = WriteUnit(Library("lib"), {.Device = c.Recorded, .UsesClock = c.UsesClock, .Clock = c.UnitClock, .Symbols = nullptr});
    SetAge(unit, 100);
    // Deletes any lib.c left by an earlier case, so a case with SourceAge 0 has no source; the
    // path is Library("lib") with ".tvl" cut off.
    std::filesystem::remove(Library("lib").substr(0, Library("lib").size() - 4) + ".c");
    // A source 10 s old is newer than the 100 s unit; one 500 s old is older.
    if (c.SourceAge) SetAge(Dir.Write("Uses/p16/lib.c", "void f(void) {}\n"), c.SourceAge);
    Project.DeviceName = c.ProjectDevice;
    Project.DeviceClock = c.ProjectClock;
    EXPECT_EQ(Loader.UnitIsStale(unit), c.Expected);
  }
}

// A PIC18 unit whose source is a thin file including the PIC16 source is rebuilt when the
// included file changes, and not when only an unrelated file does.
TEST_F(ProcessorTest, AnIncludedSourceNewerThanTheUnitMakesItStale) {
  // lib.c is older than the unit, so in the cases only body.c and deeper.h, reached through
  // includes, change age.
  const std::string unit = WriteUnit(Library("lib"), {.Device = "P16F877A", .UsesClock = false, .Clock = 8, .Symbols = nullptr});
  SetAge(unit, 100);
  SetAge(Dir.Write("Uses/p16/lib.c", "#include \"shared/body.c\"\n"), 500);
  // Includes are looked up beside the including file: "deeper.h" is found in shared/, where body.c
  // sits.
  const std::string body = Dir.Write("Uses/p16/shared/body.c", "#include \"deeper.h\"\nvoid f(void) {}\n");
  const std::string deeper = Dir.Write("Uses/p16/shared/deeper.h", "\n");
  // other.c is newer than the unit but nothing includes it, so it never makes the unit stale.
  SetAge(Dir.Write("Uses/p16/other.c", "\n"), 10);
  struct Case {
    const char* Name;
    int BodyAge, DeeperAge;
    int Expected;
  } cases[] = {{"all older", 500, 500, 0}, {"included newer", 10, 500, 1}, {"included by the included newer", 500, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetAge(body, c.BodyAge);
    SetAge(deeper, c.DeeperAge);
    EXPECT_EQ(Loader.UnitIsStale(unit), c.Expected);
  }
}

// A unit whose source (or a file it includes) tests a device's name holds that device's choices:
// it serves only the device it was built for, while other units keep serving the whole family.
TEST_F(ProcessorTest, AUnitThatTestsADeviceNameServesOnlyThatDevice) {
  const std::string unit = WriteUnit(Library("lib"), {.Device = "P16F877A", .UsesClock = false, .Clock = 8, .Symbols = nullptr});
  SetAge(unit, 100);
  const std::string body = Dir.Write("Uses/p16/shared/body.c", "\n");
  SetAge(body, 500);
  // A device test in the source makes the unit stale for every project device except the recorded
  // P16F877A, compared without case. A test counts with spaces around "#" and in files reached
  // through an include, but a plain define, a comment, a clock test or a longer identifier
  // containing the name does not.
  struct Case {
    const char* Source;
    const char* Body;
    const char* ProjectDevice;
    int Expected;
  } cases[] = {
      {"#if defined(P16F877A) || defined(P16F876A)\n#endif\n", "", "P16F877A", 0},
      {"#if defined(P16F877A) || defined(P16F876A)\n#endif\n", "", "p16f877a", 0},
      {"#if defined(P16F877A) || defined(P16F876A)\n#endif\n", "", "P16F876A", 1},
      {"#ifdef P16F84A\n#endif\n", "", "P16F84A", 1},
      {"  #  elif defined (P16F628A)\n", "", "P16F84A", 1},
      {"#include \"shared/body.c\"\n", "#ifndef P16F628A\n#define X 1\n#endif\n", "P16F84A", 1},
      // Names that are no test of the device: a plain define, a comment, the clock.
      {"#define SSP_CON1 SSPCON\n/* as on the P16F877A */\n#if __FOSC__ > 4000\n#endif\n", "", "P16F84A", 0},
      {"void f(void) { P16F877A_like(); }\n", "", "P16F84A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Source) + c.Body + c.ProjectDevice);
    // Both files are backdated to 500 s, older than the unit, so only the device tests decide the
    // answer.
    SetAge(Dir.Write("Uses/p16/lib.c", c.Source), 500);
    SetAge(Dir.Write("Uses/p16/shared/body.c", c.Body), 500);
    Project.DeviceName = c.ProjectDevice;
    EXPECT_EQ(Loader.UnitIsStale(unit), c.Expected);
  }
}

// A unit counts as stale when it is missing, lacks the magic, has no device record, or carries a
// clock that is not a number.
TEST_F(ProcessorTest, UnitsThatCannotBeReadAreStale) {
  EXPECT_EQ(Loader.UnitIsStale(Library("missing")), 1);
  EXPECT_EQ(Loader.UnitIsStale(Dir.Write("Uses/p16/garbage.tvl", "not a unit")), 1);
  TNewTVLFile headless;  // no device record
  // Holds only a clock record, so the loader finds no device to compare.
  headless.Add(rkClockDependency).Strs[1] = "zzz";
  headless.SaveToFile(Library("headless"));
  EXPECT_EQ(Loader.UnitIsStale(Library("headless")), 1);
  const std::string badClock = WriteUnit(Library("badclock"), {.UsesClock = true, .Clock = 8, .Symbols = nullptr});
  TNewTVLFile f;
  f.LoadFromFile(badClock);
  // The clock record is the last one WriteUnit writes; replacing its text leaves a unit that still
  // decodes but whose clock does not read as a number.
  f.Last().Strs[1] = "eight";
  f.SaveToFile(badClock);
  EXPECT_EQ(Loader.UnitIsStale(badClock), 1);
}

TEST_F(ProcessorTest, CorruptedUnitsAreReportedAndAddNothing) {
  const std::string cut = WriteUnit(Library("cut"), {.Symbols = DefinitionSymbols});
  std::string image = test::TBuildTestFolder::Read(cut);
  // Keeps half of the image, so decoding fails partway through.
  Dir.Write("Uses/p16/cut.tvl", image.substr(0, image.size() / 2));
  // Well-formed records that do not fit together: a struct variable without its continuation.
  TNewTVLFile broken;
  // The constant and its bytes record fit together; the struct variable after them has no
  // continuation record, so the load fails as a whole.
  TTVLStructure& good = broken.Add(rkConstant);
  good.Ints[1] = TVLType::UInt;
  good.Ints[4] = TVLScope::Global;
  good.Strs[0] = "_GOOD";
  broken.Add(rkConstBytes).Ints[1] = 1;
  TTVLStructure& s = broken.Add(rkVariable);
  s.Ints[1] = TVLType::Struct;
  s.Ints[4] = TVLScope::Global;
  s.Strs[0] = "record";
  broken.SaveToFile(Library("broken"));

  EXPECT_EQ(Loader.LoadUnit(cut), 1);
  EXPECT_EQ(Loader.LoadUnit(Library("broken")), 1);
  EXPECT_EQ(Loader.LoadUnit(Library("absent")), 1);
  // Neither the good constant nor the cut unit's complete records reach the tables, because a
  // failed load adds nothing.
  EXPECT_EQ(Loader.Globals().Count(), 0u);
  EXPECT_EQ(Loader.Functions().Count(), 0u);
  // The absent file fails the load but is not reported as corrupted; only the two unreadable files
  // are.
  EXPECT_EQ(Loader.Problems(), (Strings{"Corrupted tvl file: " + cut, "Corrupted tvl file: " + Library("broken")}));
}

class ProcessorLoadAllTest : public ProcessorTest {
 protected:
  // The definition and both libraries are backdated to 50 s, so any source a test writes later is
  // newer than its unit.
  void SetUp() override {
    ProcessorTest::SetUp();
    WriteUnit(Definition(), {.Symbols = DefinitionSymbols});
    for (const char* name : {"math", "usart"}) {
      WriteUnit(Library(name), {.Symbols = [name](TTvlWriter& w, TestObjects& o) {
                                  TIntermObj* f = o.Named(std::string(name) + "_init", o.Function(o.Base(tcVoid), {}));
                                  f->IsFunction = true;
                                  w.WriteFunction(*f, {0, 0, false});
                                }});
      SetAge(Library(name), 50);
    }
    SetAge(Definition(), 50);
    // Repeats, a case variant and a name with no unit exercise deduplication and the handling of
    // missing units.
    Loader.SetLibraries(Strings{"math", "usart", "MATH", "math", "nowhere"});
    Loader.OnProgress = [this](const std::string& text, int64_t position, bool&, int64_t total) {
      Progress.push_back(text + " " + std::to_string(position) + "/" + std::to_string(total));
    };
    // Logs each compile as the source's file name and flag, then writes an empty unit beside the
    // source and reports success, so a recompiled library loads without its function.
    Loader.OnCompile = [this](const std::string& source, int flag) {
      Compiled.push_back(ExtractFileName(source) + " " + std::to_string(flag));
      WriteUnit(ChangeFileExt(source, ".tvl"), {});
      return true;
    };
  }
  Strings Progress;
  Strings Compiled;
};

TEST_F(ProcessorLoadAllTest, LoadAllLoadsTheDefinitionAndEachLibraryOnce) {
  Loader.LoadAll();
  EXPECT_EQ(Loader.LoadedLibraries(), (Strings{Library("math"), Library("usart")}));  // names find files without case
  EXPECT_NE(Loader.FindFunction("math_init"), nullptr);
  EXPECT_NE(Loader.FindFunction("usart_init"), nullptr);
  EXPECT_NE(Loader.FindFunction("delay_ms"), nullptr);
  // The definition's three config lines.
  EXPECT_EQ(Loader.ConfigList().size(), 3u);
  EXPECT_TRUE(Compiled.empty());  // nothing stale, no source for the missing one
  // Progress lines appear only for the names actually looked up: math at 0, usart at 1 and nowhere
  // at 4; the repeats at 2 and 3 get no line.
  EXPECT_EQ(Progress, (Strings{"Loading Library...math.tvl 0/4", "Loading Library...usart.tvl 1/4",
                               "Loading Library...nowhere.tvl 4/4"}));

  Loader.SetLibraries(nullptr);  // a reload starts afresh
  Loader.LoadAll();
  EXPECT_TRUE(Loader.LoadedLibraries().empty());
  EXPECT_EQ(Loader.FindFunction("math_init"), nullptr);
  // The definition is loaded on every LoadAll, whether or not there is a library list.
  EXPECT_NE(Loader.FindFunction("delay_ms"), nullptr);
}

TEST_F(ProcessorLoadAllTest, LoadAllRecompilesStaleAndMissingUnitsFromTheirSources) {
  Dir.Write("Uses/p16/usart.c", "void usart_init(void) {}\n");  // newer than its unit
  Dir.Write("Uses/p16/nowhere.c", "int x;\n");                   // no unit yet
  Loader.LoadAll();
  // Both are compiled with flag 1, in library-list order.
  EXPECT_EQ(Compiled, (Strings{"usart.c 1", "nowhere.c 1"}));
  // math, usart and nowhere, each once.
  EXPECT_EQ(Loader.LoadedLibraries().size(), 3u);
  EXPECT_EQ(Loader.FindFunction("usart_init"), nullptr);  // the recompiled unit was loaded
}

TEST_F(ProcessorLoadAllTest, CheckAndLoadAllReportsStaleUnitsWithoutRecompiling) {
  EXPECT_EQ(Loader.CheckAndLoadAll(), 1);  // "nowhere" is missing
  Loader.SetLibraries(Strings{"math", "usart"});
  // With only present, fresh units it reports 0.
  EXPECT_EQ(Loader.CheckAndLoadAll(), 0);
  Dir.Write("Uses/p16/math.c", "void math_init(void) {}\n");
  EXPECT_EQ(Loader.CheckAndLoadAll(), 1);
  EXPECT_NE(Loader.FindFunction("usart_init"), nullptr);  // later units are still loaded
  Project.DeviceName = "P18F452";
  // A PIC18 project makes every PIC16 unit stale.
  EXPECT_EQ(Loader.CheckAndLoadAll(), 1);
  EXPECT_TRUE(Compiled.empty());
  // This check never compiles and reports no progress.
  EXPECT_TRUE(Progress.empty());
}

TEST_F(ProcessorLoadAllTest, RefreshUnitReportsWhetherItRecompiled) {
  EXPECT_EQ(Loader.RefreshUnit(Library("math")), 1);  // fresh: nothing to do
  Dir.Write("Uses/p16/math.c", "void math_init(void) {}\n");
  // The answer is 0 only when a recompile ran and succeeded.
  EXPECT_EQ(Loader.RefreshUnit(Library("math")), 0);
  Dir.Write("Uses/p16/usart.c", "void usart_init(void) {}\n");
  Loader.OnCompile = [](const std::string&, int) { return false; };  // compiled with errors
  EXPECT_EQ(Loader.RefreshUnit(Library("usart")), 1);
  Loader.OnCompile = nullptr;
  // With no compile call-back the stale unit stays, the answer is 1, and no compile is logged.
  EXPECT_EQ(Loader.RefreshUnit(Library("usart")), 1);
  EXPECT_EQ(Compiled, Strings{"math.c 1"});
}

// A stale unit whose recompile fails is not loaded and not left on disk to pass for current
// later; the load names its source.
TEST_F(ProcessorLoadAllTest, AFailedRecompileRemovesTheUnitAndNamesTheSource) {
  Loader.SetLibraries(Strings{"math", "usart"});
  const std::string source = Dir.Write("Uses/p16/usart.c", "void usart_init(void) { broken }\n");
  Loader.OnCompile = [this](const std::string& path, int) {
    Compiled.push_back(ExtractFileName(path));
    return false;
  };
  Loader.LoadAll();
  // Holds the full path of the source, not of the unit.
  EXPECT_EQ(Loader.FailedSources(), Strings{source});
  EXPECT_FALSE(std::filesystem::exists(Library("usart")));
  EXPECT_EQ(Loader.FindFunction("usart_init"), nullptr);
  EXPECT_NE(Loader.FindFunction("math_init"), nullptr);  // the others still load
  EXPECT_EQ(Loader.CheckAndLoadAll(), 1);                 // the next build tries again
  // CheckAndLoadAll starts a fresh list of failures.
  EXPECT_TRUE(Loader.FailedSources().empty());

  Loader.OnCompile = [this](const std::string& path, int) {
    WriteUnit(ChangeFileExt(path, ".tvl"), {});
    return true;
  };
  Loader.LoadAll();
  EXPECT_TRUE(Loader.FailedSources().empty());
  // usart.c appears only once, because the second call-back writes the unit without logging.
  EXPECT_EQ(Compiled, Strings{"usart.c"});
}

}  // namespace
}  // namespace dedavi
