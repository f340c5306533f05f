// Facts every committed device map and definition must hold, whatever gputils said: the rest of
// the system (code generator, linker, simulators) relies on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "compiler/LibraryPeripherals.h"
#include "link/DeviceImporter.h"
#include "link/DeviceLayout.h"
#include "link/IcdExecutiveRam.h"
#include "link/McuInfo.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// The committed data/Defs of the source tree (tests/<sub>/data is three levels below it).
const std::string kDefs =
    std::filesystem::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() +
    "/data/Defs/";

// The committed devices of one family, by name.
std::vector<std::string> CommittedDevices(bool pic18 = false) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kDefs)) {
    std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".tlk" && (name.rfind("P18", 0) == 0) == pic18)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The registers and bits a committed definition declares.
TDeviceHeader DeclaredNames(const std::string& device) {
  std::string definition;
  ReadFileText(kDefs + device + ".c", definition);
  TDeviceHeader header;
  std::regex declared(R"(register volatile unsigned \w+ (\w+) absolute)");
  for (std::sregex_iterator it(definition.begin(), definition.end(), declared), end; it != end; ++it)
    header.Registers.push_back({(*it)[1], 0});
  std::regex bit(R"(const unsigned char (\w+) = (\d+);)");
  for (std::sregex_iterator it(definition.begin(), definition.end(), bit), end; it != end; ++it)
    header.Bits.push_back({(*it)[1], std::stoll((*it)[2])});
  return header;
}

// The units a committed map should list: those whose peripheral the device's definition
// declares (a register, and the bits where the unit expects them; for the EEPROM the map's
// size), and every unit that needs none.
std::vector<std::string> ListedLibraries(const std::string& device, const std::vector<std::string>& all,
                                         int32_t eepromSize) {
  return DeviceLibraries(all, DeclaredNames(device), eepromSize);
}

// A device the in-circuit debugger serves keeps the debug executive's context out of the
// program's RAM: one range of the context's size, real RAM, at the top of its stretch of RAM.
void ExpectExecutiveRamReserved(const TMcuInfo& map, const std::string& name) {
  ASSERT_EQ(map.IcdBadRam.size(), 1u);
  const TRange& reserved = map.IcdBadRam[0];
  EXPECT_EQ(reserved.Last - reserved.First + 1, IcdExecutiveRamBytes(name));
  auto isRam = [&](int32_t a) {
    return std::any_of(map.RamRanges.begin(), map.RamRanges.end(), [a](const TRamRange& r) { return r.Contains(a); });
  };
  for (int32_t a = reserved.First; a <= reserved.Last; ++a) EXPECT_TRUE(isRam(a)) << Hex(a, 3);
  // RAM may go on only in the bank the special-function registers share (PIC18: from 0xF00).
  if (reserved.Last + 1 != 0xF00) EXPECT_FALSE(isRam(reserved.Last + 1)) << Hex(reserved.Last, 3);
}

TEST(CommittedDevices, TheListedDevicesAreThere) {
  for (const char* name : {"P16F84A", "P16F628A", "P16F648A", "P16F873A", "P16F876A", "P16F877A",
                           "P16F886", "P16F887", "P16F88", "P16F690", "P12F675", "P18F452",
                           "P18F4550", "P18F2550", "P18F8722", "P18F4620", "P18F26K22"}) {
    EXPECT_TRUE(FileExists(kDefs + name + ".c")) << name;
    EXPECT_TRUE(FileExists(kDefs + name + ".tlk")) << name;
  }
}

TEST(CommittedDevices, MapsKeepTheLinkersRules) {
  std::vector<std::string> devices = CommittedDevices();
  ASSERT_FALSE(devices.empty());
  for (const std::string& name : devices) {
    SCOPED_TRACE(name);
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));
    // Scratch registers: 16 bytes of bank 0, outside RAM and bad RAM.
    EXPECT_EQ(map.StackRange.Count(), 16);
    EXPECT_EQ(map.BankOf(map.StackRange.First), 0);
    EXPECT_EQ(map.BankOf(map.StackRange.Last), 0);
    for (int32_t a = map.StackRange.First; a <= map.StackRange.Last; ++a) {
      EXPECT_EQ(map.BadRamIndex(a), -1);
      for (const TRamRange& r : map.RamRanges) EXPECT_FALSE(r.Contains(a)) << Hex(a, 3);
    }
    // RAM: ascending, each range inside one bank, bank 0 first.
    ASSERT_FALSE(map.RamRanges.empty());
    EXPECT_EQ(map.BankOf(map.RamRanges[0].First), 0);
    for (size_t i = 0; i < map.RamRanges.size(); ++i) {
      const TRamRange& r = map.RamRanges[i];
      EXPECT_EQ(map.BankOf(r.First), map.BankOf(r.Last));
      if (i > 0) {
        EXPECT_GT(r.First, map.RamRanges[i - 1].Last);
      }
    }
    // Core registers reachable from every bank without a switch.
    for (int bank = 1; bank <= map.HighestBank(); ++bank)
      for (int32_t core : {0x00, 0x02, 0x03, 0x04, 0x0A, 0x0B})
        EXPECT_TRUE(map.IsMapped(bank, core)) << "bank " << bank << " " << Hex(core, 3);
    // Code: page 0 begins at the interrupt vector, pages ascend.
    ASSERT_EQ(map.InterruptVectors, std::vector<int32_t>{4});
    ASSERT_FALSE(map.Pages.empty());
    EXPECT_EQ(map.Pages[0].First, 4);
    for (size_t i = 1; i < map.Pages.size(); ++i)
      EXPECT_EQ(map.Pages[i].First, map.Pages[i - 1].Last + 1);
    EXPECT_FALSE(map.Libraries.empty());
    map.SetIcdBuild(true);
    if (map.IsIcdBuild()) {
      EXPECT_LT(map.LastRomAddress(), map.Pages.back().First + 2048);
      ExpectExecutiveRamReserved(map, name);
    }
  }
}

TEST(CommittedDevices, DefinitionsMatchTheirMaps) {
  std::regex stack(R"(register volatile unsigned char STACK_(\d+) absolute (0x[0-9A-F]+);)");
  std::regex underscore(R"(const unsigned int (_\w+) = (0x[0-9A-F]+);)");
  std::regex anyUnderscore(R"(\b(?:absolute|char|int) (_\w+))");
  for (const std::string& name : CommittedDevices()) {
    SCOPED_TRACE(name);
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));
    std::string c;
    ASSERT_TRUE(ReadFileText(kDefs + name + ".c", c));
    int count = 0;
    for (std::sregex_iterator it(c.begin(), c.end(), stack), end; it != end; ++it, ++count)
      EXPECT_EQ(std::stoi((*it)[2], nullptr, 16), map.StackRange.First + std::stoi((*it)[1]));
    EXPECT_EQ(count, 16);
    for (const char* core : {"const unsigned char W = 0;", "const unsigned char F = 1;",
                             "const unsigned char Z = 2;", "const unsigned char RP0 = 5;",
                             "const unsigned char RP1 = 6;", "const unsigned char IRP = 7;",
                             "register volatile unsigned char STATUS absolute 0x003;",
                             "register volatile unsigned char PCLATH absolute 0x00A;",
                             "const unsigned int MaxRam = "})
      EXPECT_NE(c.find(core), std::string::npos) << core;
    // "_" names: a configuration word first, then its options, nothing else.
    std::vector<std::string> names;
    for (std::sregex_iterator it(c.begin(), c.end(), underscore), end; it != end; ++it)
      names.push_back((*it)[1]);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0].rfind("_CONFIG", 0), 0u);
    size_t all = 0;
    for (std::sregex_iterator it(c.begin(), c.end(), anyUnderscore), end; it != end; ++it) ++all;
    EXPECT_EQ(all, names.size());
    // No library symbols, initialised RAM or calls: only declarations.
    EXPECT_EQ(c.find('('), std::string::npos);
  }
}

TEST(CommittedDevices, Pic18MapsKeepTheLinkersRules) {
  std::vector<std::string> devices = CommittedDevices(true);
  ASSERT_GT(devices.size(), 200u);
  for (const std::string& name : devices) {
    SCOPED_TRACE(name);
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));
    // Sixteen banks of 256 bytes; the access bank split in two at the same offset.
    ASSERT_EQ(map.Banks.size(), 16u);
    EXPECT_EQ(map.Banks[15].Last, 0xFFF);
    ASSERT_TRUE(map.HasAccessSplit());
    EXPECT_EQ(map.AccessLow.Last + 1, map.AccessHighFirst() - 0xF00);
    EXPECT_EQ(map.AccessHigh.Last, 0xFFF);
    // Scratch registers: 16 bytes of access RAM, outside RAM and bad RAM.
    EXPECT_EQ(map.StackRange.Count(), 16);
    for (int32_t a = map.StackRange.First; a <= map.StackRange.Last; ++a) {
      EXPECT_TRUE(map.InAccessBank(a)) << Hex(a, 3);
      EXPECT_EQ(map.BadRamIndex(a), -1);
      for (const TRamRange& r : map.RamRanges) EXPECT_FALSE(r.Contains(a)) << Hex(a, 3);
    }
    // RAM: ascending from 0, each range inside one bank, below the special-function registers.
    ASSERT_FALSE(map.RamRanges.empty());
    EXPECT_EQ(map.RamRanges[0].First, 0);
    for (size_t i = 0; i < map.RamRanges.size(); ++i) {
      const TRamRange& r = map.RamRanges[i];
      EXPECT_EQ(map.BankOf(r.First), map.BankOf(r.Last));
      EXPECT_LT(r.Last, map.AccessHighFirst());
      for (int32_t a = r.First; a <= r.Last; ++a) EXPECT_EQ(map.BadRamIndex(a), -1);
      if (i > 0) EXPECT_GT(r.First, map.RamRanges[i - 1].Last);
    }
    EXPECT_GT(map.RamSize(), 0);
    // Code: both vectors, one page from the high-priority vector, an even ROM size in bytes.
    ASSERT_EQ(map.InterruptVectors, (std::vector<int32_t>{0x08, 0x18}));
    ASSERT_EQ(map.Pages.size(), 1u);
    EXPECT_EQ(map.Pages[0].First, 0x08);
    EXPECT_EQ((map.LastRomAddress() + 1) % 2, 0);
    EXPECT_GE(map.LastRomAddress(), 0xFFF);
    EXPECT_EQ(map.Libraries, ListedLibraries(name, Pic18Libraries(), map.EepromSize));
    // An in-circuit-debugger build leaves the debugger the top 512 bytes.
    const int32_t last = map.LastRomAddress();
    map.SetIcdBuild(true);
    if (map.IsIcdBuild()) {
      EXPECT_EQ(map.LastRomAddress(), last + 1 - 512);
      ExpectExecutiveRamReserved(map, name);
    }
  }
}

TEST(CommittedDevices, Pic18DefinitionsMatchTheirMaps) {
  for (const std::string& name : CommittedDevices(true)) {
    SCOPED_TRACE(name);
    TMcuInfo map;
    ASSERT_TRUE(map.LoadFromFile(kDefs + name + ".tlk"));
    std::string c;
    ASSERT_TRUE(ReadFileText(kDefs + name + ".c", c));
    for (int n = 0; n < 16; ++n)
      EXPECT_NE(c.find("register volatile unsigned char STACK_" + std::to_string(n) + " absolute " +
                       Hex(map.StackRange.First + n, 3) + ";"),
                std::string::npos)
          << n;
    for (const char* core : {"const unsigned char W = 0;", "const unsigned char F = 1;",
                             "const unsigned char Z = 2;", "const unsigned char OV = 3;",
                             "register volatile unsigned char STATUS absolute 0xFD8;",
                             "register volatile unsigned char WREG absolute 0xFE8;",
                             "register volatile unsigned char BSR absolute 0xFE0;",
                             "const unsigned int MaxRam = 0xFFF;"})
      EXPECT_NE(c.find(core), std::string::npos) << core;
    // "_" names: the configuration bytes, each followed by its options, nothing else.
    size_t words = 0;
    for (const std::string& line : SplitLines(c)) {
      if (line.find(" _") == std::string::npos) continue;
      EXPECT_EQ(line.rfind("const unsigned ", 0), 0u) << line;
      if (line.find(" _CONFIG") != std::string::npos) ++words;
      else EXPECT_GT(words, 0u) << "an option before any configuration byte: " << line;
    }
    EXPECT_GT(words, 0u);
    EXPECT_EQ(c.find('('), std::string::npos);
  }
}

// Adc_Read lives in one unit per converter layout: a device with a converter lists exactly one
// of them, and the compiler's check (which looks at every layout, not at the map) lets the call
// through exactly when the map lists one.
TEST(CommittedDevices, EveryConverterHasOneAdcUnit) {
  for (const bool pic18 : {false, true})
    for (const std::string& name : CommittedDevices(pic18)) {
      SCOPED_TRACE(name);
      const TDeviceHeader header = DeclaredNames(name);
      auto has = [&](const std::string& r) {
        return std::any_of(header.Registers.begin(), header.Registers.end(), [&](const auto& s) { return s.Name == r; });
      };
      auto bit = [&](const std::string& b) -> std::optional<int64_t> {
        for (const THeaderSymbol& s : header.Bits)
          if (s.Name == b) return s.Value;
        return std::nullopt;
      };
      int units = 0;
      for (const std::string& unit : DeviceLibraries(pic18 ? Pic18Libraries() : Pic16Libraries(), header, 0))
        units += unit.starts_with("adc") ? 1 : 0;
      EXPECT_EQ(units, has("ADCON0") || has("ADCON") ? 1 : 0);
      EXPECT_EQ(MissingPeripheral("Adc_Read", has, bit).empty(), units == 1);
    }
}

}  // namespace
}  // namespace dedavi
