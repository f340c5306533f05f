// The committed device files against gputils itself: they must be exactly what a fresh import
// writes, and the listed devices' facts must match gputils' own files. Skipped where gputils is
// not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "link/DeviceImporter.h"
#include "link/DeviceLayout.h"
#include "link/McuInfo.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// The committed data/Defs of the source tree (tests/<sub>/data is three levels below it).
const std::string kDefs =
    std::filesystem::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() +
    "/data/Defs/";

// The devices checked fact by fact against gputils' header and linker script.
const char* const kListedDevices[] = {"P16F84A", "P16F628A", "P16F648A", "P16F873A",
                                      "P16F876A", "P16F877A", "P16F886",  "P16F887",
                                      "P16F88",   "P16F690",  "P12F675"};

class WithGputils : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    importer_ = new TDeviceImporter();
    std::string error;
    if (!importer_->LoadCatalogue(error)) {
      delete importer_;
      importer_ = nullptr;
      // The reason is kept for SetUp's skip message.
      why_ = error;
    }
  }
  static void TearDownTestSuite() {
    delete importer_;
    importer_ = nullptr;
  }
  void SetUp() override {
    if (!importer_) GTEST_SKIP() << "gputils is not usable here: " << why_;
  }
  static TDeviceImporter* importer_;
  static std::string why_;
};
TDeviceImporter* WithGputils::importer_ = nullptr;
std::string WithGputils::why_;

std::string Read(const std::string& path) {
  std::string text;
  ReadFileText(path, text);
  return text;
}

// name -> value of every "NAME absolute 0x..." or "NAME = value" declaration.
std::map<std::string, int64_t> Declared(const std::string& definition) {
  std::map<std::string, int64_t> names;
  std::regex decl(R"((\w+) (?:absolute|=) (0x[0-9A-F]+|\d+);)");
  for (std::sregex_iterator it(definition.begin(), definition.end(), decl), end; it != end; ++it)
    names[(*it)[1]] = std::stoll((*it)[2], nullptr, 0);
  return names;
}

TEST_F(WithGputils, CommittedFilesEqualAFreshImport) {
  std::vector<std::string> devices = importer_->AllDevices();
  // More than 400 devices guards against a partial catalogue making the loop pass over little.
  ASSERT_GT(devices.size(), 400u);
  for (const std::string& name : devices) {
    TImportedDevice fresh;
    std::string error;
    ASSERT_TRUE(importer_->Import(name, fresh, error)) << error;
    EXPECT_TRUE(Read(kDefs + name + ".c") == fresh.Definition) << name << ".c differs";
    EXPECT_TRUE(Read(kDefs + name + ".tlk") == fresh.MemoryMap) << name << ".tlk differs";
  }
  // Together with the loop, an equal count of committed .tlk files means data/Defs holds no map
  // beyond those a full import writes.
  size_t committed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDefs))
    if (entry.path().extension() == ".tlk") ++committed;
  EXPECT_EQ(committed, devices.size()) << "a committed map that --all does not write";
}

TEST_F(WithGputils, ListedDevicesMatchGputilsFacts) {
  for (const char* name : kListedDevices) {
    SCOPED_TRACE(name);
    const TGpasmProcessor* p = importer_->Find(name);
    ASSERT_NE(p, nullptr);
    // The installed gputils header and linker script for the part, read from their standard share
    // paths.
    TDeviceHeader header = ParseDeviceHeader(Read("/usr/share/gputils/header/" + p->HeaderFile));
    std::vector<TLinkerBlock> blocks =
        ParseLinkerScript(Read("/usr/share/gputils/lkr/" + p->LinkerScript));
    std::string definition = Read(kDefs + name + ".c");
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));
    std::map<std::string, int64_t> declared = Declared(definition);

    // Every register of the header at its address.
    for (const THeaderSymbol& r : header.Registers) {
      // ASSERT stops this device at the first missing register, since the value check would then
      // read a defaulted 0.
      ASSERT_TRUE(declared.count(r.Name)) << r.Name;
      EXPECT_EQ(declared[r.Name], r.Value) << r.Name;
    }
    EXPECT_EQ(declared["MaxRam"], header.MaxRam);

    // Banks, pages and EEPROM.
    ASSERT_EQ(static_cast<int>(map.Banks.size()), p->BankCount);
    // Bank b must begin at b × BankSize, for example bank 2 at 0x100 for 128-byte banks.
    for (int b = 0; b < p->BankCount; ++b) EXPECT_EQ(map.Banks[b].First, b * p->BankSize);
    std::vector<TLinkerBlock> pages;
    // Only unprotected CODEPAGE blocks count as code pages; protected ones such as configuration
    // or EEPROM are left out.
    for (const TLinkerBlock& b : blocks)
      if (b.Kind == "CODEPAGE" && !b.Protected) pages.push_back(b);
    ASSERT_EQ(map.Pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      // The first page is expected to start at 4, the first address after the reset vector area.
      // Later pages start where the script says.
      EXPECT_EQ(map.Pages[i].First, i == 0 ? 4 : pages[i].Start);
      EXPECT_EQ(map.Pages[i].Last, pages[i].End);
    }
    // A negative EepromFirst means no EEPROM and a size of 0. Otherwise the range is inclusive, so
    // 0x2100–0x217F gives 128.
    EXPECT_EQ(map.EepromSize, p->EepromFirst < 0 ? 0 : p->EepromLast - p->EepromFirst + 1);

    // Every implemented GPR byte of the linker script is allocatable RAM, the scratch area or
    // a mirror.
    for (const TLinkerBlock& b : blocks) {
      // GPR blocks are DATABANKs named gpr… and SHAREBANKs; SFR blocks are not checked.
      bool gpr = (b.Kind == "DATABANK" && b.Name.rfind("gpr", 0) == 0) || b.Kind == "SHAREBANK";
      if (!gpr) continue;
      for (int32_t a = b.Start; a <= b.End; ++a) {
        if (map.BadRamIndex(a) >= 0) continue;
        bool inRam = false;
        for (const TRamRange& r : map.RamRanges) inRam = inRam || r.Contains(a);
        // A mirror: some mirrored area of a's bank holds a's offset.
        bool mirrored = false;
        // A mirror is matched by its bank and the byte's offset within that bank's 128-byte
        // window, a & 0x7F.
        for (const TMappedMemory& m : map.MappedMemory)
          mirrored = mirrored || (m.Bank == map.BankOf(a) && (m.First & 0x7F) <= (a & 0x7F) &&
                                  (a & 0x7F) <= (m.Last & 0x7F));
        EXPECT_TRUE(inRam || map.InStackRange(a) || mirrored) << Hex(a, 3);
        // A byte may not be both allocatable and a mirror, or it would be allocated twice under
        // two addresses.
        EXPECT_FALSE(inRam && mirrored) << Hex(a, 3);
      }
    }

    // Configuration words: each word's address, then options whose zero bits all lie in one
    // field that gpasm gives for the word.
    for (const TGpasmConfigWord& w : p->ConfigWords) {
      bool found = false;
      for (const auto& [n, v] : declared)
        found = found || (n.rfind("_CONFIG", 0) == 0 && v == w.Address);
      EXPECT_TRUE(found) << Hex(w.Address, 4);
      for (const TGpasmDirective& d : w.Directives) {
        // The field is the OR of the directive's option values. Each option constant must be
        // (0x3FFF & ~field) | value. With a field of 0x07 and value 0x02, that is 0x3FF8 | 0x02 =
        // 0x3FFA.
        uint32_t field = 0;
        for (const TGpasmOption& o : d.Options) field |= o.Value;
        size_t matches = 0;
        for (const TGpasmOption& o : d.Options)
          for (const auto& [n, v] : declared)
            if (n[0] == '_' && n.rfind("_CONFIG", 0) != 0 &&
                static_cast<uint32_t>(v) == ((0x3FFF & ~field) | o.Value))
              ++matches;
        // At least one matching constant per option. More are allowed, since options of different
        // words or directives can share a value.
        EXPECT_GE(matches, d.Options.size()) << d.Name;
      }
    }
  }
}

TEST_F(WithGputils, CommandWritesTheFiles) {
  std::string out = ::testing::TempDir() + "devices_import/";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::string cmd = std::string(DEDAVI_CLI) + " devices import --out " + out +
                    " p16f84a P12F675 > /dev/null";
  // Lower- and mixed-case names are accepted, and the files are written under upper-case names
  // matching the committed ones.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(Read(out + "P16F84A.c") == Read(kDefs + "P16F84A.c"));
  EXPECT_TRUE(Read(out + "P12F675.tlk") == Read(kDefs + "P12F675.tlk"));
  std::string bad = std::string(DEDAVI_CLI) + " devices import --out " + out +
                    " P16F999 2> /dev/null";
  // An unknown device must make the command exit nonzero.
  EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
}  // namespace dedavi
