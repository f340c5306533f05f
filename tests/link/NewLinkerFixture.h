#pragma once
// A program folder with a hand-made definition unit, a project folder and a linker wired to
// collect its messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../project/TempDir.h"
#include "LinkerUnitBuilder.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "project/ProjectInfo.h"

namespace dedavi::test {

inline const char* kPic16Map =
    "#pragma setramspace(0x020, 0x06F)\n#pragma setramspace(0x0A0, 0x0EF)\n"
    "#pragma setbank(BANK0, 0x000, 0x07F)\n#pragma setbank(BANK1, 0x080, 0x0FF)\n"
    "#pragma setstackrange(0x070, 0x07F)\n"
    "#pragma setpage(PAGE0, 0x0004, 0x07FF)\n#pragma setpage(PAGE1, 0x0800, 0x0FFF)\n"
    "#pragma icdstart(0x0F00)\n";
inline const char* kPic18Map =
    "#pragma setramspace(0x000, 0x0FF)\n#pragma setramspace(0x100, 0x1FF)\n"
    "#pragma setbank(BANK0, 0x000, 0x0FF)\n#pragma setbank(BANK1, 0x100, 0x1FF)\n"
    "#pragma setaccessbanklow(0, 0x5F)\n#pragma setaccessbankhigh(0xF60, 0xFFF)\n"
    "#pragma setstackrange(0x040, 0x04F)\n"
    "#pragma setpage(PAGE0, 0x0008, 0x7FFF)\n#pragma icdstart(0x7E00)\n";

class NewLinkerFixture : public ::testing::Test {
 protected:
  // Device and build type; the definition unit gets the core registers at fixed addresses.
  void Device(const std::string& name, bool icd = false) {
    Project.AppDir = Dir.Path() + "app/";
    std::filesystem::create_directories(Project.AppDir + "Defs");
    std::filesystem::create_directories(Dir.Path() + "proj");
    Project.SetDeviceName(name);
    Project.SetProjectFileName(Dir.Path() + "proj/demo.raz");
    Project.ProjectName = "demo";
    Map.LoadFromText(Project.IsPic18() ? kPic18Map : kPic16Map);
    Map.SetIcdBuild(icd);
    TUnitBuilder definition(name + ".c", Project.IsPic18());
    int32_t address = Project.IsPic18() ? 0xF80 : 0;
    for (const char* r : {"STATUS", "PCLATH", "PCL", "INDF", "FSR", "WREG"}) definition.Global(r, address++, r);
    // PIC18 registers lie above general-purpose RAM, below the device's top data address.
    if (Project.IsPic18()) definition.Constant("MaxRam", 0xFFF);
    definition.Save(Project.AppDir + "Defs/");
    Linker.Project = &Project;
    Linker.McuInfo = &Map;
    Linker.OnMessage = [this](std::unique_ptr<TErrorStructure> m) { Messages.push_back(*m); };
  }

  std::string Save(const TUnitBuilder& unit) { return unit.Save(Dir.Path() + "proj/"); }

  // Saves the units and links them, all in the project's unit list.
  int32_t Link(const std::vector<TUnitBuilder>& units) {
    std::vector<std::string> paths;
    for (const TUnitBuilder& u : units) paths.push_back(Save(u));
    return LinkPaths(paths);
  }
  int32_t LinkPaths(const std::vector<std::string>& paths) {
    Messages.clear();
    Linker.Clear();
    return Linker.Link(paths);
  }

  std::vector<std::string> Texts(uint8_t kind = mkError) const {
    std::vector<std::string> out;
    for (const auto& m : Messages)
      if (m.Kind == kind) out.push_back(m.Text);
    return out;
  }
  // "name:depth" for each entry of a tree.
  static std::vector<std::string> Tree(const TFunctionTree& tree) {
    std::vector<std::string> out;
    for (const auto& e : tree) out.push_back(e.Name + ":" + std::to_string(e.Depth));
    return out;
  }

  TempDir Dir;
  TProjectInfo Project;
  TMcuInfo Map;
  TNewLinker Linker;
  std::vector<TErrorStructure> Messages;
};

}  // namespace dedavi::test
