/*
 * Reads three kinds of gputils output into plain structs: the gpasm -s property listing, an
 * assembler register header and a linker script, plus a runner that captures gpasm's standard
 * output through a scratch file. Each parser walks the text line by line and carries state from
 * one line to the next: the processor being filled, the header section and option group, or the
 * stack of conditional branches. Lines that cannot be read are skipped, not reported, so a field
 * whose value fails to parse keeps its default.
 */
#include "link/GputilsFacts.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "project/ChildProcess.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

bool ParseNumber(std::string_view text, int64_t& v) { return ParseInteger(text, v); }

// A value that does not parse gives the fallback; a parsed value is cut to 32 bits by the cast.
int32_t NumberOr(std::string_view text, int32_t fallback) {
  int64_t v = 0;
  return ParseNumber(text, v) ? static_cast<int32_t>(v) : fallback;
}

// "0x70 - 0x7F" -> 0x70, 0x7F.
bool ParseRange(const std::string& text, int32_t& first, int32_t& last) {
  // The separator must be the spaced " - "; "0x70-0x7F" fails and leaves both outputs untouched,
  // so the fields keep -1.
  size_t dash = text.find(" - ");
  if (dash == std::string::npos) return false;
  int64_t a = 0, b = 0;
  if (!ParseNumber(text.substr(0, dash), a) || !ParseNumber(text.substr(dash + 3), b))
    return false;
  first = static_cast<int32_t>(a);
  last = static_cast<int32_t>(b);
  return true;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  // Runs of whitespace act as one separator, so leading, trailing or repeated spaces never produce
  // empty words.
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// "128 bytes" -> "128"; "" when there is no word.
std::string FirstWord(std::string_view text) {
  std::vector<std::string> words = SplitWords(text);
  return words.empty() ? std::string() : words[0];
}

// An assembler number: H'1F', D'31', B'11111', 0x1F or 31 (decimal).
bool ParseAsmNumber(std::string_view text, int64_t& v) {
  std::string t = Trim(text);
  // The quoted form needs a letter, a quote, at least one digit and a closing quote. H'1F' gives
  // digits "1F" in base 16, which is 31. O'17' is accepted too, as octal.
  if (t.size() >= 3 && t[1] == '\'' && t.back() == '\'') {
    int base = 0;
    switch (std::toupper(static_cast<unsigned char>(t[0]))) {
      case 'H': base = 16; break;
      case 'D': base = 10; break;
      case 'B': base = 2; break;
      case 'O': base = 8; break;
      default: return false;
    }
    std::string digits = t.substr(2, t.size() - 3);
    if (digits.empty()) return false;
    char* end = nullptr;
    long long n = std::strtoll(digits.c_str(), &end, base);
    // strtoll must use up every digit: H'1G' stops at G and fails, so a partly valid number is
    // rejected.
    if (*end != '\0') return false;
    v = n;
    return true;
  }
  return ParseNumber(t, v);
}

}  // namespace

std::string TGpasmProcessor::ShortName() const {
  std::string best;
  // Among names of equal shortest length, the first wins; pic16f877a, p16f877a and 16f877a give
  // 16F877A.
  for (const std::string& n : Names)
    if (best.empty() || n.size() < best.size()) best = n;
  return UpperCase(best);
}

std::vector<TGpasmProcessor> ParseGpasmProperties(std::string_view text) {
  std::vector<TGpasmProcessor> list;
  TGpasmProcessor* p = nullptr;
  for (const std::string& raw : SplitLines(text)) {
    size_t colon = raw.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(std::string_view(raw).substr(0, colon));
    std::string value = Trim(std::string_view(raw).substr(colon + 1));
    // Each Names line opens a new processor, and the lines after it fill that processor until the
    // next Names line.
    if (key == "Names") {
      p = &list.emplace_back();
      for (std::string& n : SplitWords(value)) {
        if (!n.empty() && n.back() == ',') n.pop_back();
        if (!n.empty()) p->Names.push_back(n);
      }
      continue;
    }
    // Lines before the first Names line have no processor to fill and are dropped.
    if (!p) continue;
    if (key == "Class") {
      p->Class = value;
    } else if (key == "Bank Size") {
      // Sizes carry a unit, as in "128 bytes", so only the first word is parsed.
      p->BankSize = NumberOr(FirstWord(value), 0);
    } else if (key == "Bank Number") {
      p->BankCount = NumberOr(value, 0);
    } else if (key == "Common RAM") {
      ParseRange(value, p->CommonFirst, p->CommonLast);
    } else if (key == "Access Split") {
      p->AccessSplit = NumberOr(value, -1);
    } else if (key == "Max. RAM Addr.") {
      p->MaxRam = NumberOr(value, -1);
    } else if (key == "Page Size") {
      p->PageSize = NumberOr(FirstWord(value), 0);
    } else if (key == "Page Number") {
      p->PageCount = NumberOr(value, 0);
    } else if (key == "Program Size") {
      p->ProgramSize = NumberOr(FirstWord(value), 0);
    } else if (key == "Config Range") {
      ParseRange(value, p->ConfigFirst, p->ConfigLast);
    } else if (key == "EEPROM Range") {
      ParseRange(value, p->EepromFirst, p->EepromLast);
    } else if (key == "Header File") {
      p->HeaderFile = value;
    } else if (key == "Linker Script") {
      p->LinkerScript = value;
    } else if (key == "Config Word") {
      // "address = 0x2007, mask = 0x2FCF, default = 0xFFFF"
      TGpasmConfigWord& w = p->ConfigWords.emplace_back();
      size_t start = 0;
      while (start < value.size()) {
        size_t comma = value.find(',', start);
        // When there is no comma, the length npos takes the rest of the value. "default = 0xFFFF"
        // parses but has no field, so it is ignored.
        std::string part = value.substr(start, comma == std::string::npos ? comma : comma - start);
        size_t eq = part.find('=');
        if (eq != std::string::npos) {
          std::string name = Trim(part.substr(0, eq));
          int64_t n = 0;
          if (ParseNumber(part.substr(eq + 1), n)) {
            if (name == "address") w.Address = static_cast<int32_t>(n);
            if (name == "mask") w.Mask = static_cast<uint32_t>(n);
          }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (key == "Directive") {
      // Directive and Option lines attach to the latest config word and directive; any that come
      // before one exists are dropped.
      if (!p->ConfigWords.empty()) p->ConfigWords.back().Directives.push_back({value, {}});
    } else if (key == "Option") {
      // "HS      = 0x0002 (default)"
      size_t eq = value.find('=');
      if (eq == std::string::npos || p->ConfigWords.empty() ||
          p->ConfigWords.back().Directives.empty())
        continue;
      TGpasmOption o;
      o.Name = Trim(value.substr(0, eq));
      std::vector<std::string> rest = SplitWords(value.substr(eq + 1));
      int64_t n = 0;
      // "HS      = 0x0002 (default)" takes its first word after '=', giving Value 2; the
      // "(default)" marker is not kept.
      if (rest.empty() || !ParseNumber(rest[0], n)) continue;
      o.Value = static_cast<uint32_t>(n);
      p->ConfigWords.back().Directives.back().Options.push_back(o);
    }
  }
  return list;
}

TDeviceHeader ParseDeviceHeader(std::string_view text) {
  TDeviceHeader h;
  // The section decides where an EQU goes. Options sections also get a vector of their own, and
  // options points at it for as long as the section lasts.
  enum { kPreamble, kRegisters, kBits, kOptions, kOther } section = kPreamble;
  std::vector<THeaderSymbol>* options = nullptr;
  int32_t group = 0;
  bool groupHasEntries = false;
  for (const std::string& raw : SplitLines(text)) {
    std::string line = Trim(raw);
    // Lines starting with ";-----" are never parsed as code. Only one with a space right after the
    // dashes changes the section.
    if (line.rfind(";-----", 0) == 0) {
      // ";----- STATUS Bits ----" starts a section; ";-----Bank1---" only marks a bank.
      if (line.size() > 6 && line[6] == ' ') {
        std::string name = Trim(line.substr(7));
        while (!name.empty() && name.back() == '-') name.pop_back();
        name = Trim(name);
        if (name.empty()) continue;
        options = nullptr;
        if (name == "Register Files") {
          section = kRegisters;
        } else if (name.size() > 5 && name.compare(name.size() - 5, 5, " Bits") == 0) {
          section = kBits;
        } else if (name.size() > 8 && name.compare(name.size() - 8, 8, " Options") == 0) {
          section = kOptions;
          // ";----- CONFIG1 Options ---" trims to "CONFIG1 Options" and stores the entry as
          // "CONFIG1", with group numbering restarted at 0.
          options = &h.ConfigOptions.emplace_back(name.substr(0, name.size() - 8),
                                                  std::vector<THeaderSymbol>())
                         .second;
          group = 0;
          groupHasEntries = false;
        } else {
          section = kOther;
        }
      }
      continue;
    }
    if (line.empty()) {
      // A blank line ends an option group only if the group got entries, so a run of blank lines
      // advances the group once.
      if (groupHasEntries) ++group;
      groupHasEntries = false;
      continue;
    }
    if (line[0] == ';') continue;
    // The trailing ';' comment is cut before the words are split.
    std::string code = Trim(line.substr(0, line.find(';')));
    std::vector<std::string> words = SplitWords(code);
    if (words.size() >= 2 && SameText(words[0], "__MAXRAM")) {
      int64_t v = 0;
      if (ParseAsmNumber(words[1], v)) h.MaxRam = static_cast<int32_t>(v);
      continue;
    }
    if (words.size() >= 2 && SameText(words[0], "__BADRAM")) {
      // The rest after the keyword, such as " H'07'-H'08', H'87'", gives the ranges (7, 8) and
      // (0x87, 0x87).
      std::string list = code.substr(words[0].size());
      size_t start = 0;
      // The loop ends through the break on the last item; a comma of npos makes substr take the
      // rest.
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = Trim(list.substr(start, comma - start));
        size_t dash = item.find('-');
        int64_t a = 0, b = 0;
        if (dash == std::string::npos) {
          if (ParseAsmNumber(item, a)) h.BadRam.emplace_back(a, a);
        } else if (ParseAsmNumber(item.substr(0, dash), a) &&
                   ParseAsmNumber(item.substr(dash + 1), b)) {
          h.BadRam.emplace_back(a, b);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      continue;
    }
    // Only "name EQU value" lines produce symbols; anything else is ignored.
    if (words.size() < 3 || !SameText(words[1], "EQU")) continue;
    THeaderSymbol s;
    s.Name = words[0];
    if (!ParseAsmNumber(words[2], s.Value)) continue;
    // Outside an options section, a _CONFIG name is a config word address, whatever section holds
    // it.
    if (s.Name.rfind("_CONFIG", 0) == 0 && section != kOptions) {
      h.ConfigWords.push_back(s);
      continue;
    }
    switch (section) {
      case kPreamble: h.Preamble.push_back(s); break;
      case kRegisters: h.Registers.push_back(s); break;
      case kBits: h.Bits.push_back(s); break;
      // options is never null here, because it is set in the same step that sets kOptions.
      case kOptions:
        s.Group = group;
        groupHasEntries = true;
        options->push_back(s);
        break;
      case kOther: break;
    }
  }
  return h;
}

std::vector<TLinkerBlock> ParseLinkerScript(std::string_view text) {
  std::vector<TLinkerBlock> blocks;
  std::vector<bool> branches;  // one per open #IFDEF/#IFNDEF: whether its current branch counts
  for (const std::string& raw : SplitLines(text)) {
    // "//" comments are stripped before the words are read.
    std::string line = Trim(raw.substr(0, raw.find("//")));
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    const std::string directive = UpperCase(words[0]);
    if (directive == "#IFDEF" || directive == "#IFNDEF") {
      // With no symbol defined, an #IFDEF branch starts as not counting and an #IFNDEF branch as
      // counting; #ELSE flips the innermost one.
      branches.push_back(directive == "#IFNDEF");
      continue;
    }
    if (directive == "#ELSE") {
      if (!branches.empty()) branches.back() = !branches.back();
      continue;
    }
    if (directive == "#FI") {
      if (!branches.empty()) branches.pop_back();
      continue;
    }
    // A line counts only when every open branch counts, so one false anywhere in the stack hides
    // it.
    if (std::find(branches.begin(), branches.end(), false) != branches.end()) continue;
    if (words[0] != "CODEPAGE" && words[0] != "DATABANK" && words[0] != "SHAREBANK" &&
        words[0] != "ACCESSBANK")
      continue;
    TLinkerBlock b;
    b.Kind = words[0];
    bool haveStart = false, haveEnd = false;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      size_t eq = w.find('=');
      if (eq == std::string::npos) {
        if (w == "PROTECTED") b.Protected = true;
        continue;
      }
      std::string key = w.substr(0, eq), value = w.substr(eq + 1);
      int64_t n = 0;
      if (key == "NAME") {
        b.Name = value;
      } else if (key == "START" && ParseNumber(value, n)) {
        b.Start = static_cast<int32_t>(n);
        haveStart = true;
      } else if (key == "END" && ParseNumber(value, n)) {
        b.End = static_cast<int32_t>(n);
        haveEnd = true;
      }
    }
    // "CODEPAGE NAME=page0 START=0x0 END=0x7FF" gives Start 0 and End 0x7FF; a block missing
    // either bound, or with one that does not parse, is dropped.
    if (haveStart && haveEnd) blocks.push_back(b);
  }
  return blocks;
}

bool RunGpasm(const std::string& gpasm, const std::vector<std::string>& args, std::string& out,
              std::string& error) {
  out.clear();
  // mkstemp fills in the XXXXXX in place, so pattern then holds the file's name. The descriptor is
  // closed because the child is given the name.
  char pattern[] = "/tmp/dedavi-gpasm-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) {
    error = std::string("cannot create a scratch file: ") + std::strerror(errno);
    return false;
  }
  close(fd);
  const std::string outFile = pattern;
  std::vector<std::string> argv{gpasm};
  argv.insert(argv.end(), args.begin(), args.end());
  TChildProcessOptions options;
  options.OutputFile = outFile;
  // gpasm interleaves warnings about devices it knows little of; they are not facts.
  options.DiscardErrors = true;
  options.Timeout = std::chrono::seconds(120);
  TChildResult r = RunChildProcess(argv, options);
  // Reading and removing come before the status checks, so the scratch file is removed on every
  // path once it exists.
  bool read = ReadFileText(outFile, out);
  std::remove(outFile.c_str());
  if (r.Status == TChildStatus::StartFailed) {
    error = "cannot run " + gpasm + ": " + r.Error + " (is gputils installed?)";
    return false;
  }
  if (r.Status == TChildStatus::TimedOut) {
    error = gpasm + " did not finish";
    return false;
  }
  if (r.Status != TChildStatus::Exited || r.ExitCode != 0) {
    error = gpasm + " failed" + (r.Status == TChildStatus::Exited ? " with exit code " + std::to_string(r.ExitCode)
                                                                  : std::string());
    return false;
  }
  if (!read) {
    error = "cannot read the output of " + gpasm;
    return false;
  }
  return true;
}

}  // namespace dedavi
