// Device database entries made from gputils' facts, checked against our own device data (the
// committed definitions and memory maps), and the committed family files against a fresh
// import. Skipped where gputils is not installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <unistd.h>

#include "icd/DefFile.h"
#include "icd/DeviceDatabase.h"
#include "icd/DeviceEntryBuilder.h"
#include "link/McuInfo.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// The committed data/Defs of the source tree (tests/<sub>/data is three levels below it).
const std::string kDefs =
    fs::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() + "/data/Defs/";

std::string Read(const std::string& path) {
  std::string text;
  ReadFileText(path, text);
  return text;
}

// name -> address of every register a definition declares.
std::map<std::string, int64_t> DeclaredRegisters(const std::string& definition) {
  std::map<std::string, int64_t> names;
  std::regex decl(R"((\w+) absolute (0x[0-9A-F]+);)");
  for (std::sregex_iterator it(definition.begin(), definition.end(), decl), end; it != end; ++it)
    names[(*it)[1]] = std::stoll((*it)[2], nullptr, 0);
  return names;
}

class FromGputils : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    importer_ = new TDeviceImporter();
    std::string error;
    if (!importer_->LoadCatalogue(error)) {
      delete importer_;
      importer_ = nullptr;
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
  static ADEVchipData Build(const std::string& name) {
    const TGpasmProcessor* p = importer_->Find(name);
    EXPECT_NE(p, nullptr) << name;
    if (!p) return {};
    ADEVchipData entry;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_TRUE(BuildDeviceEntry(*p, Read("/usr/share/gputils/header/" + p->HeaderFile),
                                 Read("/usr/share/gputils/lkr/" + p->LinkerScript), entry, notes,
                                 error))
        << error;
    return entry;
  }
  static TDeviceImporter* importer_;
  static std::string why_;
};
TDeviceImporter* FromGputils::importer_ = nullptr;
std::string FromGputils::why_;

TEST_F(FromGputils, EntriesAgreeWithOurDeviceData) {
  const struct {
    const char* Device;
    const char* Family;
    uint32_t ProgramWords;  // words, PIC18: bytes
    uint32_t RamSize;       // the database's RAM size (a fixed 512 for the 14-bit core)
  } cases[] = {
      {"P16F84A", "16F", 1024, 512},      {"P16F877A", "16F", 8192, 512},
      {"P16F628A", "16F", 2048, 512},     {"P12F675", "16F", 1024, 512},
      {"P16F887", "16F", 8192, 512},      {"P10F320", "16F", 256, 512},
      {"P16F690", "16F", 4096, 512},     {"P18F452", "18F", 32768, 1536},
      {"P18F4550", "18F", 32768, 2048},   {"P18F26K22", "18F", 65536, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Device);
    const ADEVchipData e = Build(c.Device);
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + c.Device + ".tlk"));
    const std::map<std::string, int64_t> declared = DeclaredRegisters(Read(kDefs + c.Device + ".c"));

    EXPECT_EQ(e.Family, c.Family);
    EXPECT_EQ(e.Name, std::string("PIC") + (c.Device + 1));
    // gputils gives where the identification word lies, not its value.
    EXPECT_EQ(e.idMask, 0u);
    EXPECT_EQ(e.id, 0u);
    EXPECT_EQ(e.NumHWBP, 1u);

    // Registers: every one at the address our definition declares.
    ASSERT_FALSE(e.SFRRegs.empty());
    for (const ADEVSfr& r : e.SFRRegs) {
      if (r.Name().size() == 15) continue;  // cut to the format's length
      auto d = declared.find(r.Name());
      ASSERT_NE(d, declared.end()) << r.Name();
      EXPECT_EQ(r.Address, d->second) << r.Name();
    }

    // Banks, access split, unimplemented ranges and mirrors as in our memory map.
    EXPECT_EQ(e.NumBanks, map.Banks.size());
    const bool pic18 = std::string(c.Family) == "18F";
    EXPECT_EQ(e.AccessBankSplitOffset, pic18 ? map.AccessLow.Last + 1 : 0x80);
    ASSERT_NE(e.UnusedRegs.Count, 0u);
    // The map splits unimplemented ranges at bank ends, so compare address by address.
    for (int32_t a = 0; a < int32_t(map.Banks.size()) * int32_t(pic18 ? 256 : 128); ++a) {
      bool unused = false;
      for (uint32_t i = 1; i <= e.UnusedRegs.Count; ++i)
        unused = unused || (e.UnusedRegs.Pairs[i].Low <= uint32_t(a) && uint32_t(a) <= e.UnusedRegs.Pairs[i].High);
      ASSERT_EQ(unused, map.BadRamIndex(a) >= 0) << std::hex << a;
    }
    size_t mirrors = 0;
    const uint32_t bankSize = pic18 ? 256 : 128;
    for (const ADEVRangeBlock& g : e.MirrorRegs) {
      for (uint32_t i = 1; i <= g.Count; ++i) {
        const uint32_t bank = g.Pairs[i].Low / bankSize;
        EXPECT_EQ(g.Pairs[i].Low % bankSize, g.Base().Low % bankSize);
        EXPECT_EQ(g.Pairs[i].High - g.Pairs[i].Low, g.Base().High - g.Base().Low);
        const bool inMap = std::any_of(map.MappedMemory.begin(), map.MappedMemory.end(), [&](const TMappedMemory& m) {
          return uint32_t(m.First) == g.Base().Low && uint32_t(m.Last) == g.Base().High && m.Bank == bank;
        });
        EXPECT_TRUE(inMap) << std::hex << g.Pairs[i].Low;
        ++mirrors;
      }
    }
    EXPECT_EQ(mirrors, map.MappedMemory.size());

    // Sizes as the debugger will ask for them.
    EXPECT_EQ(e.pgmmem, (ADEVRange{0, c.ProgramWords - 1}));
    // The whole program memory, the calibration word our map keeps from the code included.
    EXPECT_GE(int64_t(e.pgmmem.High), map.LastRomAddress());
    const uint32_t eeprom = e.eedata.Low < e.eedata.High ? e.eedata.High - e.eedata.Low + 1 : 0;
    EXPECT_EQ(eeprom, uint32_t(map.EepromSize));
    EXPECT_NE(e.cfgmem.Low, 0u);
    if (pic18) {
      const int banks = int(e.NumBanks) - TrailingZeros(e.UnusedBankMask);
      EXPECT_EQ(uint32_t(banks * 256), c.RamSize);
      EXPECT_GE(banks * 256, map.GprRamEnd + 1);  // the RAM size covers every allocatable byte
    }
  }
}

TEST_F(FromGputils, PartsOfNoFamilyAreLeftOut) {
  for (const char* name : {"P18F45J10", "P18LF46J50", "P18F67J60"}) {
    const TGpasmProcessor* p = importer_->Find(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(DatabaseFamilyOf(*p), -1) << name;
    ADEVchipData entry;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_FALSE(BuildDeviceEntry(*p, "", "", entry, notes, error)) << name;
    EXPECT_NE(error.find("no family"), std::string::npos) << error;
  }
}

TEST_F(FromGputils, CommittedFamilyFilesAreWhatAFreshImportWrites) {
  const fs::path out = fs::temp_directory_path() / ("dedavi-defs-" + std::to_string(::getpid()));
  fs::create_directories(out);
  std::vector<std::string> problems;
  std::string error;
  ASSERT_TRUE(WriteDeviceFamilies(*importer_, {}, importer_->AllDevices(), out.string(), true,
                                  problems, error))
      << error;
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (const char* file : {"PIC-16F.DEF", "PIC-18F.DEF"})
    EXPECT_TRUE(Read((out / file).string()) == Read(kDefs + file)) << file << " differs";

  // The database loads them and finds the parts the debugger is started with.
  TDeviceDatabase db;
  ASSERT_TRUE(db.Load(kDefs));
  EXPECT_EQ(db.LoadedFamilies(), 2);
  EXPECT_EQ(db.FindDevice("PIC16F877A"), 0);
  EXPECT_EQ(db.ProgramSize(), 8192u);
  EXPECT_EQ(db.FindDevice("PIC18F452"), 1);
  EXPECT_EQ(db.RamSize(), 1536u);

  // Importing one device replaces its entry and keeps the others.
  fs::copy_file(kDefs + "PIC-16F.DEF", out / "PIC-16F.DEF", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(WriteDeviceFamilies(*importer_, {}, {"P16F84A"}, out.string(), false, problems, error));
  EXPECT_TRUE(Read((out / "PIC-16F.DEF").string()) == Read(kDefs + "PIC-16F.DEF"));
  // ... and never overwrites a family file it cannot read.
  ASSERT_TRUE(WriteFileText((out / "PIC-16F.DEF").string(), "damaged"));
  EXPECT_FALSE(WriteDeviceFamilies(*importer_, {}, {"P16F84A"}, out.string(), false, problems, error));
  EXPECT_EQ(Read((out / "PIC-16F.DEF").string()), "damaged");
  fs::remove_all(out);
}

}  // namespace
}  // namespace dedavi
