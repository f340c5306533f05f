// The library loader as the build's toolchain drives it: the memory map's library list, the
// recompile call-back and the warnings for units that cannot be read.
#include <gtest/gtest.h>

#include "compiler/TVLRecordKinds.h"
#include "link/ProjectToolchain.h"
#include "link/TVLTestObjects.h"
#include "compiler/TVLWriter.h"
#include "project/BuildTestFolder.h"

namespace dedavi {
namespace {

using Strings = std::vector<std::string>;

void WriteLibrary(const std::string& path, const std::string& function) {
  TNewTVLFile file;
  TTvlWriter writer(file);
  TestObjects objects;
  TIntermObj* f = objects.Named(function, objects.Function(objects.Base(tcVoid), {}));
  f->IsFunction = true;
  writer.WriteFunction(*f, {0, 0, false});
  writer.WriteUnitHead(1, FileNameWithoutExt(path), "P16F877A");
  writer.WriteClock(false, 0);
  ASSERT_EQ(file.SaveToFile(path), 0);
}

TEST(ProcessorToolchain, DeviceSetupLoadsTheLibrariesTheMemoryMapNames) {
  test::TBuildTestFolder dir;
  TProjectInfo project;
  project.DeviceName = "P16F877A";
  project.DeviceClock = 4;
  project.AppDir = dir.Root;
  const std::string map = dir.Write("Defs/P16F877A.tlk", "#pragma setlib(math, broken)\n");
  WriteLibrary(dir.Path("Defs/P16F877A.tvl"), "definition_routine");
  WriteLibrary(dir.Path("Uses/p16/math.tvl"), "math_init");
  const std::string broken = dir.Write("Uses/p16/broken.tvl", "TVX garbage");

  std::vector<std::unique_ptr<TErrorStructure>> messages;
  TProjectToolchain toolchain;
  toolchain.Attach([&](std::unique_ptr<TErrorStructure> m) { messages.push_back(std::move(m)); }, nullptr);
  toolchain.SelectFamily(project);
  ASSERT_TRUE(toolchain.LoadMemoryMap(map, false));

  EXPECT_TRUE(toolchain.LoadLibraries(project));  // the unreadable unit counts as stale
  EXPECT_NE(toolchain.Loader().FindFunction("math_init"), nullptr);
  EXPECT_NE(toolchain.Loader().FindFunction("definition_routine"), nullptr);
  // The front end's lookup finds them after its own tables, through a reset.
  toolchain.Compiler().Reset();
  TLookupResult found = toolchain.Compiler().Symbols().Lookup("MATH_INIT", nullptr);
  EXPECT_EQ(found.Place, TLookupPlace::LibraryFunction);
  EXPECT_EQ(found.Object, toolchain.Loader().FindFunction("math_init"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]->Kind, mkWarning);
  EXPECT_EQ(messages[0]->Text, "Corrupted tvl file: " + broken);

  // A build recompiles what it can from source, through the pipeline's compile call.
  dir.Write("Uses/p16/broken.c", "void fixed(void) {}\n");
  Strings compiled;
  toolchain.CompileLibrarySource = [&](const std::string& source) {
    compiled.push_back(ExtractFileName(source));
    WriteLibrary(ChangeFileExt(source, ".tvl"), "fixed");
    return true;
  };
  messages.clear();
  EXPECT_TRUE(toolchain.RefreshLibraries(project));
  EXPECT_EQ(compiled, Strings{"broken.c"});
  EXPECT_NE(toolchain.Loader().FindFunction("fixed"), nullptr);
  EXPECT_TRUE(messages.empty());

  // A unit that does not compile fails the refresh, naming the unit for the build's list.
  dir.Write("Uses/p16/math.c", "void math_init(void) { oops }\n");
  toolchain.CompileLibrarySource = [&](const std::string&) { return false; };
  EXPECT_FALSE(toolchain.RefreshLibraries(project));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]->Kind, mkError);
  EXPECT_EQ(messages[0]->Text, "Library unit math.c could not be compiled for P16F877A");
  EXPECT_EQ(messages[0]->Unit, "math.c");

  toolchain.ClearDevice();
  EXPECT_EQ(toolchain.Loader().FindFunction("math_init"), nullptr);
}

}  // namespace
}  // namespace dedavi
