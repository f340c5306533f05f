// The PIC18 half of the device importer: definitions and memory maps of the 16-bit core.

#include <algorithm>
#include <cctype>
#include <map>

#include "link/DeviceImporter.h"
#include "link/DeviceLayout.h"
#include "link/DeviceNameTable.h"
#include "link/DeviceRegisterDeclarations.h"
#include "link/IcdExecutiveRam.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// The names the PIC18 code generator and the linker write as operands, with their fixed values.
// STATUS's N is left to its number: a one-letter name would take a name C programs use.
const std::pair<const char*, int> kCoreConstants[] = {
    {"W", 0}, {"F", 1}, {"C", 0}, {"DC", 1}, {"Z", 2}, {"OV", 3},
};
// The register names WriteDefinition passes to AppendRegisterDeclarations for PIC18 parts.
const char* const kCoreRegisters[] = {
    "WREG",  "STATUS", "BSR",   "PCL",   "PCLATH",   "PCLATU",   "INTCON",  "FSR0L",
    "FSR0H", "FSR1L",  "FSR1H", "INDF0", "INDF1",    "POSTINC0", "POSTINC1", "PREINC1",
    "PRODL", "PRODH",  "TABLAT", "TBLPTRL", "TBLPTRH", "TBLPTRU"};

// "_CONFIG1H" -> "1H": the suffix the header gives the options of that byte.
std::string WordSuffix(const std::string& word) {
  // A name without the "_CONFIG" prefix gives an empty suffix; "_CONFIG0" gives "0".
  return word.rfind("_CONFIG", 0) == 0 ? word.substr(7) : std::string();
}

// Matches the header section named like the byte without its leading "_". Unlike the 14-bit
// lookup, there is no fallback to a lone section, so a byte whose name is not found gets no header
// values.
const std::vector<THeaderSymbol>* HeaderOptions(const TDeviceHeader& h, const std::string& word) {
  for (const auto& [name, options] : h.ConfigOptions)
    if (name == word.substr(1)) return &options;
  return nullptr;
}

// The data sheets' names by position in the configuration range: CONFIG1L, CONFIG1H, CONFIG2L
// ... The headers of some parts name the bytes otherwise (_CONFIG0) or not at all.
std::string WordName(const TGpasmProcessor& device, size_t index) {
  const int32_t address = device.ConfigWords[index].Address;
  // The range starts at ConfigFirst when gpasm gives one, otherwise at the first byte's address
  // rounded down to an even number.
  const int32_t first = device.ConfigFirst >= 0 ? device.ConfigFirst
                                                : (device.ConfigWords[0].Address & ~1);
  const int32_t offset = address - first;
  // A byte below the start of the range falls back to its position: index 0 becomes "_CONFIG1".
  if (offset < 0) return "_CONFIG" + std::to_string(index + 1);
  // Each word holds two bytes, with the low byte at the even offset. With the range at 0x300000,
  // the byte at 0x300003 has offset 3 and becomes "_CONFIG2H"; the byte at 0x300000 becomes
  // "_CONFIG1L".
  return "_CONFIG" + std::to_string(offset / 2 + 1) + (offset % 2 ? "H" : "L");
}

// The library units name the first MSSP's registers as most parts do. A part that names them
// otherwise (SSPCON on the SSP of the P18Fx331/x431, only the numbered SSP1 names on some J
// parts) gets those names too, each declared again at its register's address.
TDeviceHeader WithLibraryRegisterNames(TDeviceHeader h) {
  static const std::pair<const char*, std::vector<const char*>> kNames[] = {
      {"SSPCON1", {"SSP1CON1", "SSPCON"}}, {"SSPCON2", {"SSP1CON2"}}, {"SSPSTAT", {"SSP1STAT"}},
      {"SSPBUF", {"SSP1BUF"}},             {"SSPADD", {"SSP1ADD"}}};
  auto find = [&](const std::string& name) {
    return std::find_if(h.Registers.begin(), h.Registers.end(), [&](const THeaderSymbol& r) { return r.Name == name; });
  };
  // For each library name the header lacks, the first listed alternative that is present is copied
  // under the library name and inserted right after the original, at the same address. A header
  // with only SSPCON gains an SSPCON1 after it; one with both SSP1CON1 and SSPCON copies SSP1CON1.
  for (const auto& [name, others] : kNames) {
    if (find(name) != h.Registers.end()) continue;
    for (const char* other : others) {
      auto at = find(other);
      if (at == h.Registers.end()) continue;
      THeaderSymbol alias = *at;
      alias.Name = name;
      h.Registers.insert(at + 1, alias);
      // One alias per library name is enough, so the remaining alternatives are not searched.
      break;
    }
  }
  return h;
}

// True for a non-empty string of letters, digits and "_" that does not start with a digit.
// "_FOSC_HS" passes; a name containing "+" fails.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

std::string WriteDefinition(const std::string& name, const TGpasmProcessor& device,
                            const TDeviceHeader& h, const TDeviceLayout& layout,
                            std::vector<std::string>& notes, std::string& error) {
  TDeviceNameTable names;
  std::string text;
  text += "// " + name + " device definition: special-function registers, scratch registers, bit\n";
  text += "// names and configuration bytes. Written by \"dedavic devices import\" from gputils'\n";
  text += "// device facts; edit the importer rather than this file.\n";

  const std::string scratchCaption = "Scratch registers of the generated code, in access RAM";
  // The copy with the library's MSSP names is used only for the register declarations. Bits,
  // preamble and options below still come from h.
  if (!AppendRegisterDeclarations(WithLibraryRegisterNames(h), kCoreRegisters, layout.Stack.First, scratchCaption, names, text, notes, error))
    return std::string();

  text += "\n// Destinations, RAM selectors and bit numbers\n";
  // coreValue is filled in the same loop that writes the fixed constants, so addConstant skips
  // header symbols with these names and only notes a value that differs.
  std::map<std::string, int64_t> coreValue;
  for (const auto& [core, value] : kCoreConstants) {
    coreValue[core] = value;
    names.Claim(core, "bit", value, notes);
    text += std::string("const unsigned char ") + core + " = " + std::to_string(value) + ";\n";
  }
  auto addConstant = [&](const THeaderSymbol& s) {
    auto core = coreValue.find(s.Name);
    if (core != coreValue.end()) {
      if (core->second != s.Value)
        notes.push_back("bit " + s.Name + " = " + std::to_string(s.Value) + " in the header; " +
                        "the generated code needs " + std::to_string(core->second));
      return;
    }
    // Configuration constants (a "_" first) and one-letter names are never declared from the
    // header.
    if (s.Name[0] == '_' || s.Name.size() == 1) return;
    if (!names.Claim(s.Name, "bit", s.Value, notes)) return;
    text += std::string("const unsigned ") + (s.Value > 255 ? "int " : "char ") + s.Name +
            " = " + std::to_string(s.Value) + ";\n";
  };
  for (const THeaderSymbol& s : h.Preamble) addConstant(s);
  for (const THeaderSymbol& s : h.Bits) addConstant(s);
  text += "\n// Highest data address\nconst unsigned int MaxRam = " + Hex(layout.MaxRam, 3) +
          ";\n";

  // Each byte's options have ones outside their own field, so the checked options of a byte
  // combine by AND.
  text += "\n// Configuration bytes, each followed by its options\n";
  for (size_t i = 0; i < device.ConfigWords.size(); ++i) {
    const TGpasmConfigWord& word = device.ConfigWords[i];
    std::string wordName = WordName(device, i);
    // Configuration addresses above 0xFFFF need a long, so 0x300000 is declared "const unsigned
    // long".
    text += std::string("const unsigned ") + (word.Address > 0xFFFF ? "long " : "int ") +
            wordName + " = " + Hex(word.Address, 4) + ";\n";
    const std::vector<THeaderSymbol>* header = HeaderOptions(h, wordName);
    for (const TGpasmDirective& d : word.Directives) {
      uint32_t field = 0;
      for (const TGpasmOption& o : d.Options) field |= o.Value;
      for (const TGpasmOption& o : d.Options) {
        std::string option = "_" + d.Name + "_" + o.Name;
        // The same AND scheme as the 14-bit words, over 8 bits: with field 0x0F, option 0x05
        // becomes 0xF0 | 0x05 = 0xF5.
        int64_t value = (0xFF & ~field) | o.Value;
        // A gpasm option name that is not a C identifier is skipped with a note instead of being
        // written into the C text.
        if (!IsIdentifier(option)) {
          notes.push_back("option " + option + " is no C name; left out");
          continue;
        }
        // The header names an option with the byte's suffix appended, e.g. "_FOSC_HS_1H" for
        // "_FOSC_HS" of "_CONFIG1H". Each such entry with a different value replaces the computed
        // one, so the last differing entry wins. The option is still declared without the suffix.
        if (header)
          for (const THeaderSymbol& s : *header)
            if (s.Name == option + "_" + WordSuffix(wordName) && s.Value != value) {
              notes.push_back("option " + option + ": header value " + Hex(s.Value, 2) +
                              " kept over " + Hex(value, 2));
              value = s.Value;
            }
        if (!names.Claim(option, "option", value, notes)) continue;
        text += "const unsigned int " + option + " = " + Hex(value, 4) + ";\n";
      }
    }
  }
  return text;
}

// Follows the 14-bit map's order with these differences: access-bank low and high ranges come
// after the banks, a second interrupt vector X1 is added, the stack depth differs, and there is no
// mirror section.
std::string WriteMemoryMap(const std::string& name, const TDeviceLayout& layout, const TDeviceHeader& header) {
  auto range = [](const TRange& r) { return Hex(r.First, 3) + ", " + Hex(r.Last, 3); };
  std::string t;
  t += "// " + name + " memory map. Written by \"dedavic devices import\" from gputils' device\n";
  t += "// facts; only the #pragma lines count.\n";
  t += "\n// Allocatable general-purpose RAM, bank 0 first\n";
  for (const TRange& r : layout.Ram) t += "#pragma setramspace(" + range(r) + ")\n";
  if (!layout.BadRam.empty()) t += "\n// Unimplemented data addresses\n";
  for (const TRange& r : layout.BadRam) t += "#pragma setbadramscope(" + range(r) + ")\n";
  t += "\n// Register banks of 256 bytes\n";
  for (size_t b = 0; b < layout.Banks.size(); ++b)
    t += "#pragma setbank(BANK" + std::to_string(b) + ", " + range(layout.Banks[b]) + ")\n";
  t += "\n// Access bank: RAM below the split, special-function registers above it\n";
  t += "#pragma setaccessbanklow(" + range(layout.AccessLow) + ")\n";
  t += "#pragma setaccessbankhigh(" + range(layout.AccessHigh) + ")\n";
  t += "\n// Scratch registers STACK_0..STACK_15\n";
  t += "#pragma setstackrange(" + range(layout.Stack) + ")\n";
  t += "\n// Interrupt vectors (high and low priority), return stack and program memory in bytes\n";
  t += "// (the reset code lies below the high-priority vector)\n";
  t += "#pragma setinterrupt(X0, " + Hex(layout.InterruptVector, 4) + ")\n";
  t += "#pragma setinterrupt(X1, " + Hex(layout.LowInterruptVector, 4) + ")\n";
  t += "#pragma setprocstack(31)\n";
  for (size_t p = 0; p < layout.Pages.size(); ++p)
    t += "#pragma setpage(PAGE" + std::to_string(p) + ", " + Hex(layout.Pages[p].First, 4) +
         ", " + Hex(layout.Pages[p].Last, 4) + ")\n";
  t += "\n// Data EEPROM, library units";
  t += layout.IcdStart >= 0 ? ", and the ROM and RAM the in-circuit debugger keeps\n" : "\n";
  t += "#pragma seteepromsize(" + std::to_string(layout.EepromSize) + ")\n";
  std::string libs;
  for (const std::string& lib : DeviceLibraries(Pic18Libraries(), header, layout.EepromSize))
    libs += (libs.empty() ? "" : ", ") + lib;
  t += "#pragma setlib(" + libs + ")\n";
  if (layout.IcdStart >= 0) {
    t += "#pragma icdstart(" + Hex(layout.IcdStart, 4) + ")\n";
    // The debug executive's context; an in-circuit build leaves it free.
    const TRange ram = IcdExecutiveRam(layout.Ram, IcdExecutiveRamBytes(name), true);
    if (ram.First >= 0) t += "#pragma icdbadramscope(" + range(ram) + ")\n";
  }
  return t;
}

}  // namespace

// Every library unit a PIC18 device may link. DeviceLibraries keeps the ones the device supports,
// in this order.
const std::vector<std::string>& Pic18Libraries() {
  static const std::vector<std::string> libs = {
      "math",   "math_double", "icall",    "usart", "soft_uart", "pwm", "adc",
      "adc_adcon2", "adc_k22", "adc_k50", "adc_adchs", "adc_j11", "eeprom", "eeprom_eeadrh", "button", "i2c", "i2c2",
      "soft_i2c", "spi", "spi2", "soft_spi", "lcd", "lcd8", "manchester"};
  return libs;
}

// The same steps as BuildDeviceFiles, but with the PIC16E class check, BuildDeviceLayout18, and no
// calibration-word step on the linker blocks.
bool BuildDevice18Files(const TGpasmProcessor& device, std::string_view headerText,
                        std::string_view linkerText, TImportedDevice& out, std::string& error) {
  out = TImportedDevice();
  out.Name = "P" + device.ShortName();
  if (device.Class != "PIC16E") {
    error = out.Name + " is not a PIC18 device (gpasm class " + device.Class + ")";
    return false;
  }
  TDeviceHeader header = ParseDeviceHeader(headerText);
  std::vector<TLinkerBlock> blocks = ParseLinkerScript(linkerText);
  TDeviceLayout layout;
  // WriteDefinition runs only after the layout succeeds, and an empty definition counts as
  // failure, with the device name put in front of error.
  if (!BuildDeviceLayout18(device, header, blocks, layout, out.Notes, error) ||
      (out.Definition = WriteDefinition(out.Name, device, header, layout, out.Notes, error))
          .empty()) {
    error = out.Name + ": " + error;
    return false;
  }
  out.MemoryMap = WriteMemoryMap(out.Name, layout, header);
  return true;
}

}  // namespace dedavi
