/*
 * Turns description files into database entries. ImportDevFamily picks the family's files in a
 * folder, and ParseDevFile reads each one line by line. PrepareDevLine normalises each line into a
 * keyword token and its arguments, and the number helpers turn argument text into values, giving 0
 * for anything they cannot convert. Once all files are parsed, the ids are derived, DeviceListing
 * writes a text listing per device, and the whole family goes out as one family file through
 * WriteDefFile. Read and write failures are collected in the result instead of stopping the
 * import.
 */
#include "icd/DevFileImporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "icd/DefFile.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// Lines are upper-cased before this filter, so only upper-case letters need to be kept. Anything
// else, such as an underscore or a comma, is dropped from the line.
bool IsKeptChar(char c) {
  return c == ' ' || c == '"' || c == '-' || c == '.' || c == '=' ||
         (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Digits of a number; anything that does not convert gives 0.
uint32_t ParseNumber(std::string_view digits, int base) {
  // Empty digits give 0, as does any digit at or above the base; letters beyond F count as 99. So
  // "1F" is 31 in base 16 but 0 in base 10. A value past 32 bits also gives 0.
  if (digits.empty()) return 0;
  uint64_t v = 0;
  for (char c : digits) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (d >= base) return 0;
    v = v * base + d;
    if (v > 0xFFFFFFFF) return 0;
  }
  return static_cast<uint32_t>(v);
}

// "0X1F" -> 0x1F; without the prefix 0.
uint32_t ParsePrefixedHex(std::string_view s) {
  return s.starts_with("0X") ? ParseNumber(s.substr(2), 16) : 0;
}

// "0X.." hexadecimal, else decimal.
uint32_t ParseValue(std::string_view s) {
  return s.starts_with("0X") ? ParsePrefixedHex(s) : ParseNumber(s, 10);
}

// "LOW-HIGH" with each side "0X..."; false when the token holds no "-".
bool ParseRange(std::string_view token, ADEVRange& range) {
  const size_t dash = token.find('-');
  // A side without the 0X prefix gives 0, but the token still counts as a range: "0X0-7F" gives
  // Low 0 and High 0.
  if (dash == std::string_view::npos) return false;
  range.Low = ParsePrefixedHex(token.substr(0, dash));
  range.High = ParsePrefixedHex(token.substr(dash + 1));
  return true;
}

// The value after "KEY=" in the line's tokens, or empty.
std::string_view ValueOf(const std::vector<std::string>& tokens, std::string_view key) {
  // Token 0 is the keyword and is skipped, and the first token with the prefix wins. The prefix
  // must match in full, so "ID=0X" does not match "IDMASK=0X12".
  for (size_t i = 1; i < tokens.size(); ++i)
    if (std::string_view(tokens[i]).starts_with(key)) return std::string_view(tokens[i]).substr(key.size());
  return {};
}

std::string HexDigits(uint32_t value, int digits) {
  char buf[16];
  // Zero-padded to `digits` upper-case hex digits; a wider value prints all of its digits.
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

}  // namespace

std::vector<std::string> PrepareDevLine(std::string_view line) {
  // Everything from '#' on is a comment, even inside quotes. Whether the line is a continuation is
  // judged on the raw line, before Trim removes the leading blank.
  line = line.substr(0, line.find('#'));
  const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  std::string kept;
  for (char c : UpperCase(Trim(line))) {
    if (c == '\t') c = ' ';
    if (!IsKeptChar(c)) continue;
    // Runs of blanks collapse to one.
    if (c == ' ' && !kept.empty() && kept.back() == ' ') continue;
    kept += c;
  }
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  for (char c : kept) {
    // The quote characters stay in the token, and blanks between them do not split it, so
    // KEY="PORT A" remains one token.
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  // A first token of the form KEY=VALUE is split into keyword and value: "NUMBANKS=4" gives
  // NUMBANKS and 4. This way a plain value is always at index 1.
  if (!tokens.empty()) {
    const size_t eq = tokens[0].find('=');
    if (eq != std::string::npos) {
      std::string rest = tokens[0].substr(eq + 1);
      tokens[0].resize(eq);
      tokens.insert(tokens.begin() + 1, std::move(rest));
    }
  }
  // Example: the line `  sfr key="PORT A" addr=0x05 # x` gives ~, SFR, KEY="PORT A", ADDR=0X05. No
  // keyword in ParseDevFile is "~", so continuation lines are not read there.
  if (continuation) tokens.insert(tokens.begin(), "~");
  return tokens;
}

ADEVchipData ParseDevFile(std::string_view text, const std::string& family,
                          const std::string& name) {
  ADEVchipData e;
  e.Family = family;
  e.Name = name;
  for (const std::string& raw : SplitLines(text)) {
    const std::vector<std::string> t = PrepareDevLine(raw);
    if (t.empty()) continue;
    const std::string& key = t[0];
    const std::string second = t.size() > 1 ? t[1] : std::string();
    // For the id, breakpoint and bank fields, the first non-zero value found is kept, and later
    // lines only fill a field that is still 0. The mask, split-offset and register keywords below
    // take every line instead.
    if (key == "DEVID") {
      if (e.idMask == 0) e.idMask = ParseNumber(ValueOf(t, "IDMASK=0X"), 16);
      if (e.idVal == 0) e.idVal = ParseNumber(ValueOf(t, "ID=0X"), 16);
    } else if (key == "BREAKPOINTS") {
      // In this form NUMHWBP is hexadecimal with an optional 0X, while a NUMHWBP line of its own
      // is decimal.
      std::string_view v = ValueOf(t, "NUMHWBP=");
      if (v.starts_with("0X")) v.remove_prefix(2);
      if (e.NumHWBP == 0) e.NumHWBP = ParseNumber(v, 16);
    } else if (key == "NUMHWBP") {
      if (e.NumHWBP == 0) e.NumHWBP = ParseNumber(second, 10);
    } else if (key == "NUMBANKS") {
      if (e.NumBanks == 0) e.NumBanks = ParseNumber(second, 10);
    } else if (key == "PGMMEM" || key == "CFGMEM" || key == "EEDATA" || key == "XYMEM") {
      ADEVRange& region = key == "PGMMEM" ? e.pgmmem
                          : key == "CFGMEM" ? e.cfgmem
                          : key == "EEDATA" ? e.eedata
                                            : e.XYmem;
      // Only REGION= tokens with 0X on both sides of a dash count; when several do, the last one
      // sets the region.
      for (size_t i = 1; i < t.size(); ++i) {
        std::string_view v(t[i]);
        if (!v.starts_with("REGION=")) continue;
        v.remove_prefix(7);
        const size_t dash = v.find('-');
        if (dash == std::string_view::npos || !v.starts_with("0X") ||
            !v.substr(dash + 1).starts_with("0X"))
          continue;
        ParseRange(v, region);
      }
    } else if (key == "UNUSEDBANKMASK") {
      e.UnusedBankMask = static_cast<uint16_t>(ParseValue(second));
    } else if (key == "ACCESSBANKSPLITOFFSET") {
      e.AccessBankSplitOffset = static_cast<uint16_t>(ParseValue(second));
    } else if (key == "MIRRORREGS") {
      if (e.MirrorRegs.size() >= kMaxMirrorGroups) continue;  // the format holds no more
      ADEVRangeBlock group;
      bool haveBase = false;
      // The first range on the line becomes the group's base and the rest are added after it;
      // Add() drops ranges beyond the block limit. A line with no range still adds an empty group.
      for (size_t i = 1; i < t.size(); ++i) {
        ADEVRange r;
        if (!ParseRange(t[i], r)) continue;
        if (!haveBase) group.Base() = r, haveBase = true;
        else group.Add(r);
      }
      e.MirrorRegs.push_back(group);
    } else if (key == "UNUSEDREGS") {
      for (size_t i = 1; i < t.size(); ++i) {
        ADEVRange r;
        if (ParseRange(t[i], r)) e.UnusedRegs.Add(r);
      }
    } else if (key == "SFR") {
      // Registers whose FLAGS value holds a J are left out.
      if (ValueOf(t, "FLAGS=").find('J') != std::string_view::npos) continue;
      ADEVSfr sfr;
      std::string_view regName = ValueOf(t, "KEY=");
      // Surrounding quotes are stripped; SetName keeps at most 15 characters.
      if (regName.size() >= 2 && regName.front() == '"' && regName.back() == '"')
        regName = regName.substr(1, regName.size() - 2);
      sfr.SetName(regName);
      sfr.Address = ParsePrefixedHex(ValueOf(t, "ADDR="));
      e.SFRRegs.push_back(sfr);
    }
  }
  return e;
}

std::string DeviceListing(const ADEVchipData& e) {
  const std::string rule = std::string(69, '=') + "\n";
  auto region = [](const char* label, const ADEVRange& r) {
    return std::string(label) + "0x" + HexDigits(r.Low, 6) + " - 0x" + HexDigits(r.High, 6) + "\n";
  };
  auto ranges = [&](const ADEVRangeBlock& b) {
    std::string t = " - Count   : " + std::to_string(b.Count) + "\n";
    t += region(" - Base    : ", b.Base());
    // Pairs[0] is the base, so the added ranges are Pairs[1] to Pairs[Count], capped at the block
    // limit.
    for (uint32_t i = 1; i <= b.Count && i <= kMaxBlockRanges; ++i)
      t += region("   - Range : ", b.Pairs[i]);
    return t;
  };
  std::string t = rule;
  t += "Family     : " + e.Family + "\n";
  t += "Name       : " + e.Name + "\n";
  t += "idMask     : 0x" + HexDigits(e.idMask, 8) + "\n";
  t += "idVal      : 0x" + HexDigits(e.idVal, 8) + "\n";
  t += "id         : 0x" + HexDigits(e.id, 8) + "\n";
  t += "NumHWBP    : " + std::to_string(e.NumHWBP) + "\n";
  t += "NumBanks   : " + std::to_string(e.NumBanks) + "\n";
  t += rule;
  t += region("pgmmem     : ", e.pgmmem);
  t += region("cfgmem     : ", e.cfgmem);
  t += region("eedata     : ", e.eedata);
  t += region("XYmem      : ", e.XYmem);
  t += rule;
  t += "UnusedBankMask        : 0x" + HexDigits(e.UnusedBankMask, 4) + "\n";
  t += "AccessBankSplitOffset : 0x" + HexDigits(e.AccessBankSplitOffset, 4) + "\n";
  t += rule;
  t += "MirrorRegs Count      : " + std::to_string(e.MirrorRegs.size()) + "\n";
  for (const ADEVRangeBlock& g : e.MirrorRegs) t += ranges(g);
  t += rule;
  t += "UnusedRegs            : \n";
  t += ranges(e.UnusedRegs);
  t += rule;
  t += "SFRRegs Count         : " + std::to_string(e.SFRRegs.size()) + "\n";
  for (const ADEVSfr& r : e.SFRRegs)
    t += " - Name    : [0x" + HexDigits(r.Address, 6) + "]  " + r.Name() + "\n";
  t += rule;
  t += "\n";
  return t;
}

bool FamilyTakesDevFile(int family, std::string_view fileName) {
  if (family < 0 || family >= kKnownFamilies) return false;
  // Every pattern is "*<middle>*.DEV".
  const std::string_view pattern = kDeviceFamilies[family].ImportPattern;
  // The text between the pattern's first two '*' must appear in the upper-cased name. The name
  // test then sees the name up to its first '.', so "pic16f877a.dev" is tested as PIC16F877A.
  const std::string_view middle = pattern.substr(1, pattern.find('*', 1) - 1);
  const std::string file = UpperCase(fileName);
  if (!file.ends_with(".DEV") || file.find(middle) == std::string::npos) return false;
  return PassesFamilyNameTest(family, std::string_view(file).substr(0, file.find('.')));
}

TDevImportResult ImportDevFamily(int family, const std::string& devFolder,
                                 const std::string& defsFolder, const std::string& listFolder) {
  TDevImportResult result;
  if (family < 0 || family >= kKnownFamilies || devFolder.empty() || !DirectoryExists(devFolder))
    return result;
  const TDeviceFamily& f = kDeviceFamilies[family];
  std::vector<std::string> paths;
  std::error_code ec;
  // With the error_code form, a folder that cannot be listed leaves the loop empty instead of
  // throwing.
  for (const auto& item : std::filesystem::directory_iterator(devFolder, ec)) {
    if (!item.is_regular_file(ec)) continue;
    if (!FamilyTakesDevFile(family, item.path().filename().string())) continue;
    paths.push_back(item.path().string());
  }
  // The names are sorted case-blind, and names that differ only in case are reduced to one.
  // std::unique removes only neighbours, hence the sort first; the sort also fixes the entry order
  // in the family file.
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  paths.erase(std::unique(paths.begin(), paths.end(),
                          [](const std::string& a, const std::string& b) { return SameText(a, b); }),
              paths.end());

  const bool listings = !listFolder.empty() && DirectoryExists(listFolder);
  for (const std::string& path : paths) {
    std::string text;
    if (!ReadFileText(path, text)) {
      result.Problems.push_back("cannot read " + path);
      continue;
    }
    const std::string file = UpperCase(ExtractFileName(path));
    // The device name is the upper-cased file name up to its first '.'.
    result.Entries.push_back(ParseDevFile(text, f.Text, file.substr(0, file.find('.'))));
  }
  for (ADEVchipData& e : result.Entries) {
    // Ids are derived only here, after parsing, from the mask and value each file gave.
    e.id = DeriveDeviceId(family, e.idMask, e.idVal);
    if (!listings) continue;
    const std::string listing = IncludeTrailingSlash(listFolder) + e.Name + ".TXT";
    if (!WriteFileText(listing, DeviceListing(e)))
      result.Problems.push_back("cannot write " + listing);
  }
  std::string error;
  // The family file is written only when some entry was parsed and the folder exists;
  // WriteDefFile's message already names the path.
  if (!result.Entries.empty() && !defsFolder.empty() && DirectoryExists(defsFolder) &&
      !WriteDefFile(IncludeTrailingSlash(defsFolder) + "PIC-" + f.Text + ".DEF", result.Entries, error))
    result.Problems.push_back(error);
  return result;
}

}  // namespace dedavi
