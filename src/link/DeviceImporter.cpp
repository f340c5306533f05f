#include "link/DeviceImporter.h"

#include <map>
#include <regex>
#include <set>

#include "compiler/LibraryPeripherals.h"
#include "link/DeviceLayout.h"
#include "link/DeviceNameTable.h"
#include "link/DeviceRegisterDeclarations.h"
#include "link/IcdExecutiveRam.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// The names the code generators and the linker write as operands, with their fixed values.
const std::pair<const char*, int> kCoreConstants[] = {
    {"W", 0}, {"F", 1}, {"C", 0}, {"DC", 1}, {"Z", 2}, {"RP0", 5}, {"RP1", 6}, {"IRP", 7},
};
// The register names WriteDefinition passes to AppendRegisterDeclarations together with the parsed
// header.
const char* const kCoreRegisters[] = {"INDF", "PCL", "STATUS", "FSR", "PCLATH", "INTCON"};

// Trims and upper-cases a name, then drops a leading "PIC", or a leading "P" when a digit follows
// it. "pic16f84a" and "P16F84A" both become "16F84A".
std::string NormalizedName(std::string_view name) {
  std::string n = UpperCase(Trim(name));
  if (n.rfind("PIC", 0) == 0) n = n.substr(3);
  else if (n.rfind("P", 0) == 0 && n.size() > 1 && std::isdigit(static_cast<unsigned char>(n[1])))
    n = n.substr(1);
  return n;
}

// One configuration option as it will be declared: its C name and the full word value that selects
// it.
struct TConfigChoice {
  std::string Name;
  int64_t Value = 0;
};

// The header's options of one configuration word, grouped by the blank lines between them.
const std::vector<THeaderSymbol>* HeaderOptions(const TDeviceHeader& h, const std::string& word) {
  std::string section = word.substr(1);  // "_CONFIG1" -> "CONFIG1"
  for (const auto& [name, options] : h.ConfigOptions)
    if (name == section) return &options;
  // If no section has this name, a header with exactly one options section is used for this word.
  // Otherwise there are no header options and the systematic names stand.
  return h.ConfigOptions.size() == 1 ? &h.ConfigOptions[0].second : nullptr;
}

// An alias such as "_HS_OSC" beside "_FOSC_HS": configuration names begin with "_", and a bare
// "_CP" that merely begins another option's name ("_CP_OFF") says too little.
bool IsCustomaryAlias(const THeaderSymbol& alias, const std::vector<THeaderSymbol>& options,
                      const TGpasmDirective& directive) {
  // A name needs a "_" and at least one more character to count as a configuration constant.
  if (alias.Name.size() < 2 || alias.Name[0] != '_') return false;
  if (alias.Name.rfind("_" + directive.Name + "_", 0) == 0) return false;  // systematic form
  // A name that is a strict prefix of another option in the same group is rejected. "_CP" beside
  // "_CP_OFF" fails here, while "_HS_OSC" with no longer sibling in its group passes.
  for (const THeaderSymbol& other : options)
    if (other.Group == alias.Group && other.Name.size() > alias.Name.size() &&
        other.Name.compare(0, alias.Name.size(), alias.Name) == 0)
      return false;
  return true;
}

// One name per option: the header's customary form ("_HS_OSC", "_WDT_OFF") when it lists one
// beside the systematic "_FOSC_HS", else the systematic name. The value has ones outside the
// option's field, so that the checked options of a word combine by AND.
std::vector<TConfigChoice> ChooseOptions(const TGpasmConfigWord& word,
                                         const std::vector<THeaderSymbol>* header,
                                         std::vector<std::string>& notes) {
  std::vector<TConfigChoice> choices;
  for (const TGpasmDirective& d : word.Directives) {
    // field is the union of one directive's option values, that is, the bits the setting occupies.
    // Options 0x0, 0x1, 0x2 and 0x3 give 0x3.
    uint32_t field = 0;
    for (const TGpasmOption& o : d.Options) field |= o.Value;
    for (const TGpasmOption& o : d.Options) {
      TConfigChoice c;
      c.Name = "_" + d.Name + "_" + o.Name;
      // All 14 bits are set except the field, then the option's own bits are added. With field
      // 0x3, option 0x2 becomes 0x3FFC | 0x2 = 0x3FFE, so ANDing it with other directives' choices
      // changes only those two bits.
      c.Value = (0x3FFF & ~field) | o.Value;
      const THeaderSymbol* canonical = nullptr;
      // There is no break, so if the header lists the systematic name more than once, the last
      // entry is used.
      if (header)
        for (const THeaderSymbol& s : *header)
          if (s.Name == c.Name) canonical = &s;
      if (canonical) {
        // The header's value replaces the computed one; a difference is only recorded as a note.
        if (canonical->Value != c.Value)
          notes.push_back("option " + c.Name + ": header value " + Hex(canonical->Value, 4) +
                          " kept over " + Hex(c.Value, 4));
        c.Value = canonical->Value;
        // The first entry in the same group with the same value that passes IsCustomaryAlias
        // supplies the name. The systematic name itself never passes, because it begins with "_" +
        // directive name + "_". If nothing passes, the systematic name is kept.
        for (const THeaderSymbol& s : *header)
          if (s.Group == canonical->Group && s.Value == c.Value &&
              IsCustomaryAlias(s, *header, d)) {
            c.Name = s.Name;
            break;
          }
      }
      choices.push_back(c);
    }
  }
  return choices;
}

// The header's configuration-word symbol whose value equals this word's address gives the name.
// Without one, a single word is "_CONFIG" and several are "_CONFIG1", "_CONFIG2" and so on, by
// position.
std::string ConfigWordName(const TDeviceHeader& h, const TGpasmProcessor& device, size_t index) {
  int32_t address = device.ConfigWords[index].Address;
  for (const THeaderSymbol& w : h.ConfigWords)
    if (w.Value == address) return w.Name;
  return device.ConfigWords.size() == 1 ? "_CONFIG" : "_CONFIG" + std::to_string(index + 1);
}

std::string WriteDefinition(const std::string& name, const TGpasmProcessor& device,
                            const TDeviceHeader& h, const TDeviceLayout& layout,
                            std::vector<std::string>& notes, std::string& error) {
  // Claim returning false means a name is left out, so an earlier claim of the same name decides
  // what gets written.
  TDeviceNameTable names;
  std::string text;
  text += "// " + name + " device definition: special-function registers, scratch registers, bit\n";
  text += "// names and configuration words. Written by \"dedavic devices import\" from gputils'\n";
  text += "// device facts; edit the importer rather than this file.\n";

  const std::string scratchCaption = "Scratch registers of the generated code";
  // On failure an empty text is returned. BuildDeviceFiles treats that as failure and puts the
  // device name in front of error.
  if (!AppendRegisterDeclarations(h, kCoreRegisters, layout.Stack.First, scratchCaption, names, text, notes, error))
    return std::string();

  text += "\n// Destinations and bit numbers\n";
  // The fixed constants are declared before any header symbol. addConstant later skips header
  // symbols with these names and only notes a value that differs.
  for (const auto& [core, value] : kCoreConstants) {
    names.Claim(core, "bit", value, notes);
    text += std::string("const unsigned char ") + core + " = " + std::to_string(value) + ";\n";
  }
  // A lookup from name to value over the same pairs, used for addConstant's check.
  std::map<std::string, int64_t> coreValue(std::begin(kCoreConstants), std::end(kCoreConstants));
  auto addConstant = [&](const THeaderSymbol& s) {
    auto core = coreValue.find(s.Name);
    if (core != coreValue.end()) {
      if (core->second != s.Value)
        notes.push_back("bit " + s.Name + " = " + std::to_string(s.Value) + " in the header; " +
                        "the generated code needs " + std::to_string(core->second));
      return;
    }
    if (s.Name[0] == '_') return;  // only configuration constants begin with "_"
    // One-letter bit aliases (S, P, R, D of the serial port) would take names C programs use for
    // variables; the bits keep their longer names, and W, F, C, Z are declared above.
    if (s.Name.size() == 1) return;
    if (!names.Claim(s.Name, "bit", s.Value, notes)) return;
    // Values above 255 need an int: 256 is declared as "const unsigned int", 255 as "const
    // unsigned char".
    text += std::string("const unsigned ") + (s.Value > 255 ? "int " : "char ") + s.Name +
            " = " + std::to_string(s.Value) + ";\n";
  };
  // Preamble symbols are claimed before bit symbols, so when the two share a name the preamble's
  // entry is the one written.
  for (const THeaderSymbol& s : h.Preamble) addConstant(s);
  for (const THeaderSymbol& s : h.Bits) addConstant(s);
  text += "\n// Highest data address\nconst unsigned int MaxRam = " + Hex(layout.MaxRam, 3) +
          ";\n";

  text += "\n// Configuration words, each followed by its options\n";
  // Each word's address constant is followed by the options ChooseOptions picks for it, using the
  // header section that matches the word's name.
  for (size_t i = 0; i < device.ConfigWords.size(); ++i) {
    std::string word = ConfigWordName(h, device, i);
    text += "const unsigned int " + word + " = " + Hex(device.ConfigWords[i].Address, 4) + ";\n";
    for (const TConfigChoice& c :
         ChooseOptions(device.ConfigWords[i], HeaderOptions(h, word), notes)) {
      if (!names.Claim(c.Name, "option", c.Value, notes)) continue;
      text += "const unsigned int " + c.Name + " = " + Hex(c.Value, 4) + ";\n";
    }
  }
  return text;
}

// Writes the 14-bit map in a fixed order: RAM, unimplemented addresses, banks, scratch stack,
// mirrors, interrupt vector, call stack, ROM pages, EEPROM and library units. The debugger lines
// follow only when IcdStart is zero or more.
std::string WriteMemoryMap(const std::string& name, const TDeviceLayout& layout, const TDeviceHeader& header) {
  auto range = [](const TRange& r) { return Hex(r.First, 3) + ", " + Hex(r.Last, 3); };
  std::string t;
  t += "// " + name + " memory map. Written by \"dedavic devices import\" from gputils' device\n";
  t += "// facts; only the #pragma lines count.\n";
  t += "\n// Allocatable general-purpose RAM, bank 0 first\n";
  for (const TRange& r : layout.Ram) t += "#pragma setramspace(" + range(r) + ")\n";
  // The captions for unimplemented addresses and mirrors appear only when there are ranges to list
  // under them.
  if (!layout.BadRam.empty()) t += "\n// Unimplemented data addresses\n";
  for (const TRange& r : layout.BadRam) t += "#pragma setbadramscope(" + range(r) + ")\n";
  t += "\n// Register banks\n";
  for (size_t b = 0; b < layout.Banks.size(); ++b)
    t += "#pragma setbank(BANK" + std::to_string(b) + ", " + range(layout.Banks[b]) + ")\n";
  t += "\n// Scratch registers STACK_0..STACK_15\n";
  t += "#pragma setstackrange(" + range(layout.Stack) + ")\n";
  if (!layout.Mirrors.empty()) t += "\n// Addresses also reachable from another bank\n";
  for (const TMappedMemory& m : layout.Mirrors)
    t += "#pragma mapmemory(" + range(m) + ", BANK" + std::to_string(m.Bank) + ")\n";
  t += "\n// Interrupt vector, hardware call stack and ROM pages (the reset code lies below\n";
  t += "// page 0)\n";
  t += "#pragma setinterrupt(X0, " + Hex(layout.InterruptVector, 4) + ")\n";
  t += "#pragma setprocstack(8)\n";
  for (size_t p = 0; p < layout.Pages.size(); ++p)
    t += "#pragma setpage(PAGE" + std::to_string(p) + ", " + Hex(layout.Pages[p].First, 4) +
         ", " + Hex(layout.Pages[p].Last, 4) + ")\n";
  t += "\n// Data EEPROM, library units";
  t += layout.IcdStart >= 0 ? ", and the ROM and RAM the in-circuit debugger keeps\n" : "\n";
  t += "#pragma seteepromsize(" + std::to_string(layout.EepromSize) + ")\n";
  std::string libs;
  // Only the units this device supports, in Pic16Libraries order, separated by ", ". An empty list
  // still writes "setlib()".
  for (const std::string& lib : DeviceLibraries(Pic16Libraries(), header, layout.EepromSize))
    libs += (libs.empty() ? "" : ", ") + lib;
  t += "#pragma setlib(" + libs + ")\n";
  if (layout.IcdStart >= 0) {
    t += "#pragma icdstart(" + Hex(layout.IcdStart, 4) + ")\n";
    // The debug executive's context; an in-circuit build leaves it free.
    const TRange ram = IcdExecutiveRam(layout.Ram, IcdExecutiveRamBytes(name), false);
    // The executive's RAM is excluded only when IcdExecutiveRam returns a range whose First is
    // zero or more.
    if (ram.First >= 0) t += "#pragma icdbadramscope(" + range(ram) + ")\n";
  }
  return t;
}

// The factory oscillator calibration (a RETLW) lives in the last program word of every device
// with an OSCCAL register. Some linker scripts of gputils leave that word open (the 12C67x, the
// 16C433); code placed there would overwrite the calibration of a one-time-programmable part.
void KeepCalibrationWord(const TGpasmProcessor& device, const TDeviceHeader& header,
                         std::vector<TLinkerBlock>& blocks, std::vector<std::string>& notes) {
  bool osccal = false;
  for (const THeaderSymbol& r : header.Registers) osccal = osccal || r.Name == "OSCCAL";
  const int32_t last = device.ProgramSize - 1;
  // Nothing is done without an OSCCAL register, or when the program holds one word or none.
  if (!osccal || last <= 0) return;
  // A protected code page that already covers the last word leaves the blocks unchanged.
  for (const TLinkerBlock& b : blocks)
    if (b.Kind == "CODEPAGE" && b.Protected && b.Start <= last && last <= b.End) return;
  // Otherwise the first unprotected code page that ends at the last word and starts below it gives
  // that word up. With ProgramSize 0x400, a page 0x005..0x3FF becomes 0x005..0x3FE, and a
  // protected ".oscval" page 0x3FF..0x3FF is added. The function returns straight after, so only
  // one page changes and the added block is never visited.
  for (TLinkerBlock& b : blocks) {
    if (b.Kind != "CODEPAGE" || b.Protected || b.End != last || b.Start >= last) continue;
    b.End = last - 1;
    blocks.push_back({"CODEPAGE", ".oscval", last, last, true});
    notes.push_back("program word " + Hex(last, 4) + " kept for the oscillator calibration");
    return;
  }
}

}  // namespace

// Every library unit a 14-bit device may link. DeviceLibraries filters this list for each device
// and keeps its order.
const std::vector<std::string>& Pic16Libraries() {
  static const std::vector<std::string> libs = {
      "math",   "math_double", "icall",    "usart", "soft_uart", "pwm", "adc",
      "adc_adres", "adc_c71", "adc_f88x", "adc_f690", "adc_f684", "adc_f683", "adc_f675", "adc_f72x",
      "adc_f320", "eeprom", "button", "i2c", "soft_i2c", "spi", "soft_spi", "lcd",
      "lcd8",   "manchester"};
  return libs;
}

std::vector<std::string> DeviceLibraries(const std::vector<std::string>& all, const TDeviceHeader& header,
                                         int32_t eepromSize) {
  auto hasRegister = [&](const std::string& name) {
    for (const THeaderSymbol& r : header.Registers)
      if (r.Name == name) return true;
    return false;
  };
  auto bit = [&](const std::string& name) -> std::optional<int64_t> {
    for (const THeaderSymbol& b : header.Bits)
      if (b.Name == name) return b.Value;
    return std::nullopt;
  };
  std::vector<std::string> out;
  // A unit with no peripheral description (PeripheralOfUnit gives null) is kept for every device.
  // Any other unit is kept only when HasPeripheral accepts the device's registers, bits and EEPROM
  // size.
  for (const std::string& unit : all) {
    const TLibraryPeripheral* peripheral = PeripheralOfUnit(unit);
    if (!peripheral || HasPeripheral(*peripheral, hasRegister, bit, eepromSize)) out.push_back(unit);
  }
  return out;
}

bool BuildDeviceFiles(const TGpasmProcessor& device, std::string_view headerText,
                      std::string_view linkerText, TImportedDevice& out, std::string& error) {
  // out is reset first, so nothing from an earlier device survives, even when this call fails.
  out = TImportedDevice();
  out.Name = "P" + device.ShortName();
  // Only gpasm's PIC14 class is built here. Any other class that Import sends this way fails with
  // this message.
  if (device.Class != "PIC14") {
    error = out.Name + " is not a 14-bit core device with 35 instructions (gpasm class " +
            device.Class + ")";
    return false;
  }
  TDeviceHeader header = ParseDeviceHeader(headerText);
  std::vector<TLinkerBlock> blocks = ParseLinkerScript(linkerText);
  // The calibration word is protected before the layout is built, so BuildDeviceLayout sees the
  // shortened code page.
  KeepCalibrationWord(device, header, blocks, out.Notes);
  TDeviceLayout layout;
  // WriteDefinition runs only after the layout succeeds, and an empty definition counts as
  // failure. In both cases error gets the device name in front.
  if (!BuildDeviceLayout(device, header, blocks, layout, out.Notes, error) ||
      (out.Definition = WriteDefinition(out.Name, device, header, layout, out.Notes, error))
          .empty()) {
    error = out.Name + ": " + error;
    return false;
  }
  // The memory map is written only after both earlier steps succeed.
  out.MemoryMap = WriteMemoryMap(out.Name, layout, header);
  return true;
}

// Runs gpasm with -s14 and with -s16 and parses both outputs as one text. A failed run returns
// false with RunGpasm's error. Assigning devices_ replaces the catalogue that earlier Find results
// point into.
bool TDeviceImporter::LoadCatalogue(std::string& error) {
  std::string text, text18;
  if (!RunGpasm(where_.Gpasm, {"-s14"}, text, error) ||
      !RunGpasm(where_.Gpasm, {"-s16"}, text18, error))
    return false;
  devices_ = ParseGpasmProperties(text + "\n" + text18);
  // An empty parse is an error even when both runs succeeded.
  if (devices_.empty()) {
    error = where_.Gpasm + " listed no devices";
    return false;
  }
  return true;
}

// A linear search over normalized names, so "pic16f84a", "P16F84A" and "16F84A" all find the same
// entry. The first processor with any matching name wins, and the result points into devices_.
const TGpasmProcessor* TDeviceImporter::Find(std::string_view name) const {
  std::string wanted = NormalizedName(name);
  for (const TGpasmProcessor& p : devices_)
    for (const std::string& n : p.Names)
      if (NormalizedName(n) == wanted) return &p;
  return nullptr;
}

std::vector<std::string> TDeviceImporter::ClassicMidRange() const {
  std::vector<std::string> list;
  for (const TGpasmProcessor& p : devices_) {
    // The rfPIC parts ("RF675F") are left out: gpasm names no header or linker script for them.
    static const std::regex family("(10|12|16)(F|LF|HV|C|CE|CR)[0-9].*");
    std::string n = p.ShortName();
    // Both the PIC14 class and the pattern are required. Names are returned with a "P" in front,
    // which Find accepts after normalizing.
    if (p.Class == "PIC14" && std::regex_match(n, family)) list.push_back("P" + n);
  }
  return list;
}

// Every PIC18 part of gputils is imported: each of its linker scripts gives the access bank of
// the standard instruction set (the "#ELSE" of _EXTENDEDMODE), so no extended-only part has to be
// left out; one that ever lacks it fails its import with a message and is written nowhere.
std::vector<std::string> TDeviceImporter::Pic18Devices() const {
  std::vector<std::string> list;
  // gpasm counts two power-supply controllers (PS500, PS810) to the class; they are no PIC18.
  static const std::regex family("18(F|LF|C|CR)[0-9].*");
  // "18F4550" matches the pattern; "PS500" fails at its first character.
  for (const TGpasmProcessor& p : devices_)
    if (p.Class == "PIC16E" && std::regex_match(p.ShortName(), family))
      list.push_back("P" + p.ShortName());
  return list;
}

// Mid-range names come first, then PIC18 names, each in catalogue order.
std::vector<std::string> TDeviceImporter::AllDevices() const {
  std::vector<std::string> list = ClassicMidRange();
  for (std::string& name : Pic18Devices()) list.push_back(std::move(name));
  return list;
}

// Resolves the name, reads the header and linker script gputils names for the device from where_'s
// folders, then picks a builder by class. PIC16E goes to BuildDevice18Files; every other class
// goes to BuildDeviceFiles, which accepts only PIC14.
bool TDeviceImporter::Import(std::string_view name, TImportedDevice& out,
                             std::string& error) const {
  const TGpasmProcessor* device = Find(name);
  if (!device) {
    error = "unknown device " + std::string(name) + " (neither a 14-bit core nor a PIC18 device of gputils)";
    return false;
  }
  // A device listed without either file cannot be imported.
  if (device->HeaderFile.empty() || device->LinkerScript.empty()) {
    error = "gputils has no header or linker script for " + std::string(name);
    return false;
  }
  std::string headerPath = IncludeTrailingSlash(where_.HeaderDir) + device->HeaderFile;
  std::string linkerPath = IncludeTrailingSlash(where_.LinkerDir) + device->LinkerScript;
  std::string headerText, linkerText;
  if (!ReadFileText(headerPath, headerText)) {
    error = "cannot read " + headerPath;
    return false;
  }
  if (!ReadFileText(linkerPath, linkerText)) {
    error = "cannot read " + linkerPath;
    return false;
  }
  if (device->Class == "PIC16E") return BuildDevice18Files(*device, headerText, linkerText, out, error);
  return BuildDeviceFiles(*device, headerText, linkerText, out, error);
}

// Writes the definition to NAME.c and the memory map to NAME.tlk in folder. If the second write
// fails, the first file stays written.
bool TDeviceImporter::WriteFiles(const TImportedDevice& device, const std::string& folder,
                                 std::string& error) {
  std::string base = IncludeTrailingSlash(folder) + device.Name;
  if (!WriteFileText(base + ".c", device.Definition)) {
    error = "cannot write " + base + ".c";
    return false;
  }
  if (!WriteFileText(base + ".tlk", device.MemoryMap)) {
    error = "cannot write " + base + ".tlk";
    return false;
  }
  return true;
}

}  // namespace dedavi
