/*
 * Turns the records of the debug file at DbgPath into an .asm text, a binary .dlt map from
 * instruction address to .asm line and, optionally, a full listing that adds sorted procedure,
 * label and variable tables. Export walks the records once. It builds body lines from instructions
 * and labels, adds source lines fetched through TSourceTable when SourceLines is set, and collects
 * the three tables along the way. EncodeAddressMap writes the address map as 8-byte pairs, and
 * DecodeAddressMap reads that format back. Export returns 0 on success and 1 when the debug file
 * cannot be read or any write fails.
 */
#include "link/ListExporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// A source file that cannot be found reads as this many empty lines.
constexpr size_t kMissingSourceLines = 2001;

// The result has at least four uppercase hex digits: 26 gives "001A". A negative value prints as
// its unsigned 32-bit form.
std::string Hex4(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value));
  return buffer;
}

std::string Mnemonic(int32_t opcode, bool pic18) {
  if (opcode == 0) return "DATA";
  if (pic18) {
    if (const TPic18Instruction* insn = Pic18Instruction(opcode)) return std::string(insn->Mnemonic);
  } else if (const TPic16Instruction* insn = Pic16Instruction(opcode)) {
    return std::string(insn->Mnemonic);
  }
  return "???";
}

// Local time is taken through localtime_r, the POSIX form.
std::string NowText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// Every line ends with a newline, the last one included.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void SortNoCase(std::vector<std::string>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

// The resolved path is used when ResolvePath gives one; otherwise the local form of the path is
// used.
bool WriteTo(const std::string& path, std::string_view data) {
  std::string target = ResolvePath(path);
  if (target.empty()) target = ToLocalPath(path);
  return WriteFileText(target, data);
}

// The source files named by the trailing file-table records, by file index.
class TSourceTable {
 public:
  // Only the run of rkSourceFile records at the very end is read, walking backwards up to the
  // first record of another kind. Files are keyed by the index in Ints[1].
  TSourceTable(const TNewTVLFile& dbg, const TProjectInfo* project) {
    for (size_t i = dbg.Count(); i-- > 0 && dbg[i].Kind() == rkSourceFile;) {
      const TTVLStructure& record = dbg[i];
      Files[record.Ints[1]] = {record.Strs[0], Load(record.Strs[0], project)};
    }
  }

  // The trimmed source line, or false when the file is unknown or has no such line.
  bool Line(const TTVLStructure& lineRecord, std::string& text) const {
    // The file index in Ints[3] is tried first. Failing that, the first file by index whose bare
    // name matches the record's file name is used.
    const Source* source = nullptr;
    auto it = Files.find(lineRecord.Ints[3]);
    if (it != Files.end()) source = &it->second;
    for (const auto& entry : Files)
      if (!source && SameText(ExtractFileName(entry.second.Name), ExtractFileName(lineRecord.Strs[0]))) source = &entry.second;
    const int32_t line = lineRecord.Ints[2];
    // Line numbers start at 1. A file that could not be read holds kMissingSourceLines empty
    // lines, so its lines come back as empty text instead of failing.
    if (!source || line < 1 || static_cast<size_t>(line) > source->Lines.size()) return false;
    text = Trim(source->Lines[static_cast<size_t>(line) - 1]);
    return true;
  }

 private:
  struct Source {
    std::string Name;
    std::vector<std::string> Lines;
  };

  static std::vector<std::string> Load(const std::string& name, const TProjectInfo* project) {
    // The search goes in this order: the project's Locate, then the bare name in the project
    // directory, then the name as given.
    std::string path = project ? project->Locate(name) : std::string();
    if (path.empty() && project && FileExists(project->ProjectDir + ExtractFileName(name))) path = project->ProjectDir + ExtractFileName(name);
    if (path.empty() && FileExists(name)) path = name;
    std::string text;
    if (path.empty() || !ReadFileText(ResolvePath(path), text)) return std::vector<std::string>(kMissingSourceLines);
    return SplitLines(text);
  }

  std::map<int32_t, Source> Files;
};

}  // namespace

// Each value is written as 4 bytes, low byte first, so the pair (0x0102, 9) becomes 02 01 00 00 09
// 00 00 00. An empty map is written as 8 zero bytes.
std::string EncodeAddressMap(const std::vector<std::pair<int32_t, int32_t>>& map) {
  std::string out;
  const auto put = [&out](int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  };
  for (const auto& [address, line] : map) {
    put(address);
    put(line);
  }
  if (map.empty()) out.assign(8, '\0');
  return out;
}

bool DecodeAddressMap(std::string_view data, std::vector<std::pair<int32_t, int32_t>>& map) {
  map.clear();
  // Data that is not a whole number of 8-byte pairs is refused. Eight zero bytes decode to the
  // single pair (0, 0).
  if (data.size() % 8 != 0) return false;
  const auto get = [&data](size_t at) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(u);
  };
  for (size_t at = 0; at < data.size(); at += 8) map.emplace_back(get(at), get(at + 4));
  return true;
}

int TListExporter::Export(const std::string& listingPath) {
  Asm.clear();
  AddressMap.clear();
  // With both outputs disabled, the debug file is not read, and Asm and AddressMap stay empty.
  if (!AsmEnabled && !ListingEnabled) return 0;
  try {
    TNewTVLFile dbg;
    if (dbg.LoadFromFile(DbgPath) != 0) return 1;
    const TSourceTable sources(dbg, Project);

    // Asm starts with seven header lines, so an instruction's map entry is its zero-based line
    // index in the .asm text; the first body line is index 7.
    static constexpr int32_t kHeaderLines = 7;
    std::vector<std::string> body, procedures, labels, variables;
    bool pic18 = false;
    for (const TTVLStructure& r : dbg) {
      const std::string address = Hex4(r.Ints[6]);
      switch (r.Kind()) {
        case rkDevice:
          // The family is known only from the device record on, so records before it are shown
          // with PIC16 mnemonics.
          pic18 = StartsWithText(r.Strs[0], "P18");
          break;
        case rkFunctionBegin:
          procedures.push_back("$" + address + "\t\t" + r.Strs[0]);
          break;
        case rkInstruction:
        case rkAsmInstruction: {
          std::string text = "\t\t" + Mnemonic(r.Ints[1], pic18);
          // A PIC18 data word with a four-character code is shown as a DW line. It names whatever
          // follows the first four characters of the first operand.
          if (pic18 && r.Ints[1] == 0 && r.Strs[5].size() == 4) {
            // A constant's word as the assembler writes it: DW stores it low byte first.
            const std::string name = Trim(r.Strs[0].substr(std::min<size_t>(r.Strs[0].size(), 4)));
            text = "\t\tDW\t0x" + r.Strs[5] + (name.empty() ? "" : "\t; " + name);
          } else {
            if (!r.Strs[0].empty()) text += "\t" + r.Strs[0];
            if (!r.Strs[1].empty()) text += ", " + r.Strs[1];
            if (!r.Strs[2].empty()) text += ", " + r.Strs[2];
          }
          std::string code = r.Strs[5];
          // Short PIC18 codes are padded so that the mnemonic column lines up with longer codes.
          if (pic18 && code.size() < 6) code += "\t    ";
          AddressMap.emplace_back(r.Ints[6], kHeaderLines + static_cast<int32_t>(body.size()));
          body.push_back("$" + address + "\t$" + code + "\t" + text);
          break;
        }
        case rkLabel:
          labels.push_back("$" + address + "\t\t" + r.Strs[0] + ":");
          // A label goes both into the body, in its place, and into the label table.
          body.push_back("$" + address + "\t$" + r.Strs[5] + "\t" + r.Strs[0] + ":");
          break;
        case rkLine:
          if (SourceLines) {
            std::string line = ";" + r.Strs[0] + "," + std::to_string(r.Ints[2]);
            std::string source;
            // Without a source line, "unresolved line" is appended directly after the line number.
            if (sources.Line(r, source)) line += std::string(" :: \t\t") + (pic18 ? "\t" : "") + source;
            else line += "unresolved line";
            body.push_back(line);
          }
          break;
        case rkDebugVariable: {
          // Every row names what lives there: the assembly name, else the C name.
          const std::string& name = r.Strs[2].empty() ? r.Strs[0] : r.Strs[2];
          if (!name.empty()) variables.push_back("$" + address + "\t\t" + name);
          break;
        }
        default:
          break;
      }
    }
    // The tables appear only in the full listing, so they are sorted only when it is enabled.
    if (ListingEnabled) {
      SortNoCase(variables);
      SortNoCase(labels);
      SortNoCase(procedures);
    }

    // Asm is built even when only the listing is wanted, because the listing starts as a copy of
    // it.
    Asm = {";  ASM code generated by TavraVirtualMachine for PIC - V. 8.2.0.0",
           ";  Date/Time: " + (DateTimeText.empty() ? NowText() : DateTimeText),
           std::string(";  Info: ") + kInfoPage,
           "",
           "",
           "; ADDRESS\tOPCODE\tASM",
           "; ----------------------------------------------"};
    Asm.insert(Asm.end(), body.begin(), body.end());

    // A failed write sets the result to 1, but the remaining files are still written.
    int result = 0;
    if (AsmEnabled) {
      if (!WriteTo(ChangeFileExt(listingPath, ".asm"), JoinLines(Asm))) result = 1;
      if (!WriteTo(ChangeFileExt(listingPath, ".dlt"), EncodeAddressMap(AddressMap))) result = 1;
    }
    if (ListingEnabled) {
      std::vector<std::string> lst = Asm;
      const auto section = [&lst](const char* title, const char* heading, const std::vector<std::string>& entries) {
        lst.push_back("");
        lst.push_back(title);
        lst.push_back(heading);
        lst.push_back("//----------------------------------------------");
        lst.insert(lst.end(), entries.begin(), entries.end());
      };
      section("//** Procedures locations **", "//ADDRESS\t\tPROCEDURE", procedures);
      section("//** Labels locations **", "//ADDRESS\t\tLABEL", labels);
      section("//** Variables locations **", "//ADDRESS\t\tVARIABLE", variables);
      lst.push_back("");
      if (!WriteTo(listingPath, JoinLines(lst))) result = 1;
    }
    return result;
  } catch (const std::exception&) {
    return 1;
  }
}

}  // namespace dedavi
