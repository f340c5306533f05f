/*
 * Runs one C program on an AVR oracle and on dedavic's builds, then compares the bytes of chosen
 * objects. RunOracle compiles with avr-gcc, runs simavr and reads the dumped bytes from its UART
 * output. RunOurs builds at one level in a private program folder that the constructor stages,
 * reads the addresses of done() and of each object from the listing, and then runs the build in
 * our simulator on PIC16 or in gpsim on PIC18. CheckAgainst runs every level in Levels against the
 * expected bytes and folds each outcome into Signature, Report and Skipped; Check first gets those
 * bytes from the oracle. Every call reuses the fixed "oracle/" and "ours/" folders under WorkDir.
 */
#include "difftest/DiffRunner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "debug/Breakpoints.h"
#include "debug/RunController.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "link/McuInfo.h"
#include "project/ChildProcess.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi::difftest {
namespace fs = std::filesystem;

namespace {

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, which callers
// then treat as output with no matching lines.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes in binary mode and replaces any earlier contents, so the text reaches the tools exactly
// as built, with no newline translation.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Gives two upper-case digits of the low eight bits, high digit first: 0x3A and 0x13A both give
// "3A". These are the same digits the oracle's dump() prints.
std::string HexByte(unsigned b) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(b >> 4) & 15], digits[b & 15]};
}

// "$0123  name" lines of one section of the .lst file, names lower-cased.
std::map<std::string, unsigned> ListSection(const std::string& lst, const std::string& title) {
  std::map<std::string, unsigned> out;
  bool in = false;
  // Matches a "$" and a hexadecimal address, then the name; an optional trailing colon is left out
  // of the name. For example, "$01A0  _gv3:" gives "_gv3" at 0x1A0.
  std::regex entry(R"(^\$([0-9A-Fa-f]+)\s+(\S+?):?\s*$)");
  std::smatch m;
  for (const std::string& line : SplitLines(lst)) {
    // Every line with "**" starts a section. Only a heading that contains the title turns
    // collection on, so a section ends at the next heading. A name listed twice keeps its last
    // address.
    if (line.find("**") != std::string::npos) in = line.find(title) != std::string::npos;
    else if (in && std::regex_match(line, m, entry)) out[LowerCase(m[2].str())] = std::stoul(m[1], nullptr, 16);
  }
  return out;
}

// The first lines of a build's messages, for a report.
std::string FirstLines(const std::string& text, int count) {
  std::string out;
  for (const std::string& line : SplitLines(text)) {
    // A count of zero or less gives an empty string; each kept line ends in a newline.
    if (count-- <= 0) break;
    out += line + "\n";
  }
  return out;
}

// The PIC18 definitions name the A/D converter's DONE bit, and names compare without case, so
// there the stop function goes by another name.
const char kPic18Done[] = "reached_done";

std::string StopFunctionOf(const std::string& device) { return IsPic18Device(device) ? kPic18Done : "done"; }

// What RunOurs returns for a build whose routine the chip cannot hold.
const char kRefused[] = "refused: ";

// The length of the longest routine of a compiled unit, in the linker's units (words on PIC16,
// bytes on PIC18), as the compiler made it: the linker's bank and page selection come on top.
int32_t LongestRoutine(const std::string& unitFile, bool pic18) {
  // Returns -1 when the unit file does not load and 0 when it holds no instruction. The length
  // restarts at each function's beginning record, and the maximum is taken after every
  // instruction, so the result is the largest running total within one routine.
  TNewTVLFile unit;
  if (unit.LoadFromFile(unitFile) != 0) return -1;
  int32_t longest = 0, length = 0;
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkFunctionBegin) {
      length = 0;
    } else if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) {
      // Ints[1] holds the opcode. On PIC18 the two-word instructions count 4 bytes and every other
      // instruction counts 2.
      const int32_t op = r.Ints[1];
      if (!pic18) length += op == kPic16CALL ? 5 : 1;  // a call reserves room for its page switches
      else length += op == kPic18MOVFF || op == kPic18CALL || op == kPic18GOTO || op == kPic18LFSR ? 4 : 2;
      longest = std::max(longest, length);
    }
  }
  return longest;
}

// Returns the size of the smallest program memory page, Last - First + 1, so a page from 0x800 to
// 0xFFF counts 2048. Returns -1 when the map does not load or lists no pages.
int32_t ShortestPage(const std::string& mapFile) {
  TMcuInfo map;
  if (!map.LoadFromFile(mapFile) || map.Pages.empty()) return -1;
  int32_t shortest = map.Pages.front().Last - map.Pages.front().First + 1;
  for (const TRange& page : map.Pages) shortest = std::min(shortest, page.Last - page.First + 1);
  return shortest;
}

}  // namespace

// Tests only the prefix: rfind at position 0 matches a leading "P18".
bool IsPic18Device(const std::string& device) { return device.rfind("P18", 0) == 0; }

TProgramLimits ProgramLimitsOf(const std::string& programHome, const std::string& device) {
  TProgramLimits limits;
  TMcuInfo map;
  // The defaults of TProgramLimits stand when the map cannot be read or names no program memory.
  if (!map.LoadFromFile((fs::path(programHome) / "Defs" / (device + ".tlk")).string()) || map.LastRomAddress() < 0)
    return limits;
  limits.RamBytes = map.RamSize();
  // PIC18 program memory is counted in bytes, two to an instruction word.
  limits.RomWords = (map.LastRomAddress() + 1) / (IsPic18Device(device) ? 2 : 1);
  return limits;
}

std::string DeviceOf(const std::string& source) {
  // The first matching line wins, and the name must consist of word characters only.
  std::regex line(R"(^// device (\w+)\s*$)");
  std::smatch m;
  for (const std::string& l : SplitLines(source))
    if (std::regex_match(l, m, line)) return m[1].str();
  return "";
}

// Builds the private program folder under WorkDir. WorkDir needs its trailing "/", because paths
// are joined by concatenation. Only the device's two definition files are copied from Defs, along
// with Uses and, when present, include. The std::filesystem copies throw if a source is missing.
TDiffRunner::TDiffRunner(TDiffSettings settings) : S(std::move(settings)) {
  // A private program folder: library units compiled on demand must not meet another runner's.
  Home = S.WorkDir + "home/";
  fs::create_directories(Home + "Defs");
  const fs::path from = S.ProgramHome;
  for (const std::string& f : {"Defs/" + S.Device + ".c", "Defs/" + S.Device + ".tlk"})
    fs::copy_file(from / f, Home + f, fs::copy_options::overwrite_existing);
  fs::copy(from / "Uses", Home + "Uses", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (fs::exists(from / "include"))
    fs::copy(from / "include", Home + "include", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Compiles and runs the source on the AVR oracle in the "oracle/" folder. Ok is set only when the
// build exits with 0, simavr exits, and the terminating line is seen; Bytes then maps each dumped
// name to its hex text.
TOracleRun TDiffRunner::RunOracle(const std::string& source) {
  TOracleRun run;
  const std::string dir = S.WorkDir + "oracle/";
  fs::create_directories(dir);
  WriteText(dir + "prog.c", source);
  // Removing the old image ensures that no program image from an earlier run stays in the folder.
  fs::remove(dir + "prog.elf");
  TChildProcessOptions options;
  options.OutputFile = dir + "cc.txt";
  options.Timeout = std::chrono::seconds(60);
  // -funsigned-char and -fwrapv fix the signedness of char and make signed arithmetic wrap. The
  // -Werror options turn a read of an uninitialised value, an undeclared call and a missing return
  // into compile failures, so such a program gets no oracle result.
  TChildResult cc = RunChildProcess({"avr-gcc", "-mmcu=atmega1284p", "-O1", "-funsigned-char", "-fwrapv",
                                     "-fno-strict-aliasing", "-Wno-main", "-Werror=uninitialized",
                                     "-Werror=implicit-function-declaration", "-Werror=return-type", "-o",
                                     dir + "prog.elf", dir + "prog.c"},
                                    options);
  if (cc.Status != TChildStatus::Exited || cc.ExitCode != 0) {
    run.Error = "avr-gcc failed:\n" + FirstLines(ReadText(options.OutputFile), 10);
    return run;
  }
  options.OutputFile = dir + "sim.txt";
  options.Timeout = std::chrono::seconds(20);
  // Only how the simulator ended is checked, not its exit code; the output decides whether the
  // report is complete.
  TChildResult sim = RunChildProcess({"simavr", "-m", "atmega1284p", "-f", "16000000", dir + "prog.elf"}, options);
  if (sim.Status != TChildStatus::Exited) {
    run.Error = "simavr did not finish";
    return run;
  }
  // simavr colours each UART line; the program ends its report with a line of ".".
  const std::string text = std::regex_replace(ReadText(options.OutputFile), std::regex("\x1b\\[[0-9;]*m"), "");
  std::regex line(R"(^=(\w+) ([0-9A-F]*)\.?\s*$)");
  std::smatch m;
  bool finished = false;
  for (const std::string& l : SplitLines(text)) {
    // A name reported twice keeps its last value; lines of any other form are ignored.
    if (std::regex_match(l, m, line)) run.Bytes[m[1].str()] = m[2].str();
    else if (l == "..") finished = true;
  }
  // Without the terminating line the bytes may be partial, so none of them are used.
  if (!finished) {
    run.Error = "the oracle did not report to the end:\n" + FirstLines(text, 20);
    return run;
  }
  run.Ok = true;
  return run;
}

// Returns "" on success, with doneAddress, addresses (keyed by each object's name as given) and
// bytes filled. Otherwise it returns a message; a message starting with kRefused means the level
// is skipped rather than failed.
std::string TDiffRunner::RunOurs(const std::string& source, const std::vector<TComparedObject>& objects, int level,
                                 TObjectBytes& bytes, std::map<std::string, unsigned>& addresses,
                                 unsigned& doneAddress) {
  const std::string dir = S.WorkDir + "ours/";
  // The folder is emptied first, so this build cannot read a listing, unit or hex file left by an
  // earlier build.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const bool pic18 = IsPic18Device(S.Device);
  const std::string stop = StopFunctionOf(S.Device);
  // On PIC18 every whole word "done" becomes the stop name, in calls and in the definition alike.
  // The \b anchors leave longer names such as done_x unchanged.
  WriteText(dir + "prog.c", pic18 ? std::regex_replace(source, std::regex(R"(\bdone\b)"), stop) : source);
  // gpsim runs the watchdog, which would reset a PIC18 program after about 18 ms.
  WriteText(dir + "prog.raz", "[DeviceName]\nValue=" + S.Device + "\n[DeviceClock]\nValue=20\n[MainUnit]\nValue=prog.c\n" +
                                  (pic18 ? "[DeviceFlags]\nCount=1\nValue0=_WDT_OFF\n" : "") +
                                  "[ProjectFiles]\nCount=1\nValue0=prog.c\n");
  TChildProcessOptions options;
  options.OutputFile = dir + "build.txt";
  // Points the build at the private program folder made by the constructor.
  options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + S.WorkDir + "user"};
  options.Timeout = std::chrono::seconds(120);
  TChildResult r = RunChildProcess({S.Dedavic, "build", "--level", std::to_string(level), dir + "prog.raz"}, options);
  const std::string output = ReadText(options.OutputFile);
  if (r.Status == TChildStatus::Signalled) return "build crashed (signal " + std::to_string(r.Signal) + ")";
  if (r.Status == TChildStatus::TimedOut) return "build timed out";
  if (r.Status != TChildStatus::Exited || r.ExitCode != 0) {
    std::string errors;
    // Only lines starting with "error" are kept, in their order.
    for (const std::string& line : SplitLines(output))
      if (line.rfind("error", 0) == 0) errors += line + "\n";
    // A routine longer than a page is beyond the chip, not wrong code; but one the compiler
    // made shorter than half a page cannot have grown past it by the linker's selections.
    if (errors.find("\tRoutine too large") != std::string::npos) {
      // Reached only when an error line carries "Routine too large" right after a tab, since error
      // lines are tab-separated.
      const int32_t longest = LongestRoutine(dir + "prog.tvl", pic18);
      const int32_t page = ShortestPage(Home + "Defs/" + S.Device + ".tlk");
      const std::string sizes = "longest routine " + std::to_string(longest) + ", page " + std::to_string(page);
      // For example, with a page of 2048, a longest routine of 1100 gives 2200 and is refused. One
      // of 900 gives 1800 and stays a failure, with both sizes in the message. An unknown size
      // (-1) on either side also keeps it a failure.
      if (longest >= 0 && page > 0 && 2 * longest >= page) return kRefused + sizes;
      return "build failed\n" + FirstLines(errors, 5) + "(" + sizes + ")\n";
    }
    // With no error lines, the first five lines of the whole output are reported instead.
    return "build failed\n" + FirstLines(errors.empty() ? output : errors, 5);
  }

  const std::string lst = ReadText(dir + "prog.lst");
  const auto procedures = ListSection(lst, "Procedures");
  const auto variables = ListSection(lst, "Variables");
  // The stop function's address is where both simulators must halt.
  if (!procedures.count(stop)) return "no " + stop + "() in the listing";
  doneAddress = procedures.at(stop);
  for (const TComparedObject& o : objects) {
    const std::string name = LowerCase(o.Name);
    auto it = variables.find(name);
    // A listing may carry the name with a leading underscore, so both forms are tried.
    if (it == variables.end()) it = variables.find("_" + name);
    if (it == variables.end()) return o.Name + " is not in the listing";
    addresses[o.Name] = it->second;
  }
  // PIC18 runs only in gpsim, which reads the prog.hex this build left in "ours/".
  if (pic18) return RunGpsim(objects, addresses, doneAddress, bytes);
  return RunOurSimulator(dir + "prog.raz", objects, addresses, doneAddress, bytes);
}

// Runs the built project in our simulator from reset until PC reaches doneAddress, then reads each
// object's RAM bytes. The first failing check decides the message: the wall-clock pause comes
// first, then a fault, then a stop anywhere other than done().
std::string TDiffRunner::RunOurSimulator(const std::string& projectFile, const std::vector<TComparedObject>& objects,
                                         const std::map<std::string, unsigned>& addresses, unsigned doneAddress,
                                         TObjectBytes& bytes) {
  TDefaultAnswerPrompt prompt;
  TProjectInfo project;
  if (!ReadProjectFile(project, projectFile, Home, prompt)) return "the project did not load";
  TBreakpointList breakpoints;
  breakpoints.AddRow({"listing", "", -static_cast<int>(doneAddress)});
  TRunController controller(project, prompt);
  controller.Breakpoints = &breakpoints;
  if (!controller.StartSimulator()) return "the simulator did not start";
  TAbstractDebuger& d = *controller.Debugger();
  d.CycleLimit = S.CycleLimit;
  // The cycle limit does not end every run (a program was seen running on for minutes), so a
  // run is also paused after a while of real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool paused = false;
  // The controller calls this while it runs; it pauses the run once, after the 30-second deadline.
  controller.ProcessEvents = [&] {
    if (!paused && std::chrono::steady_clock::now() > deadline) {
      paused = true;
      controller.Pause();
    }
  };
  // Returns when the run stops at the breakpoint, at the cycle limit, on a fault or at the pause.
  controller.Execute(TDebugCommand::RunPause);
  if (paused) return "the run passed the cycle limit without stopping; paused after 30 s at " + std::to_string(d.PC);
  if (d.LastFault != TDebugFault::None) return std::string("simulator fault: ") + DebugFaultText(d.LastFault);
  if (d.PC != doneAddress) return "done() not reached in " + std::to_string(S.CycleLimit) + " cycles";
  for (const TComparedObject& o : objects) {
    std::string hex;
    // Bytes are read from the object's address upward, lowest first, which is the order of the
    // oracle's dump. Each is masked to eight bits.
    for (int k = 0; k < o.Size; ++k) hex += HexByte(static_cast<unsigned>(d.GetRam(addresses.at(o.Name) + k)) & 0xFF);
    bytes[o.Name] = hex;
  }
  return "";
}

// Runs the hex file of the last build in "ours/", so it must follow RunOurs of the same level,
// using that build's addresses and doneAddress. The script sets an execution break at done() and a
// cycle break at the limit, runs, and then asks for each object's bytes in the order of objects.
std::string TDiffRunner::RunGpsim(const std::vector<TComparedObject>& objects,
                                  const std::map<std::string, unsigned>& addresses, unsigned doneAddress,
                                  TObjectBytes& bytes) {
  const std::string dir = S.WorkDir + "ours/";
  {
    // The inner scope closes the script file, which flushes it before gpsim reads it.
    std::ofstream script(dir + "run.stc");
    script << "break e " << doneAddress << "\nbreak c " << S.CycleLimit << "\nrun\n";
    for (const TComparedObject& o : objects)
      for (int k = 0; k < o.Size; ++k) script << "reg(" << addresses.at(o.Name) + k << ")\n";
    script << "quit\n";
  }
  TChildProcessOptions options;
  options.OutputFile = dir + "gpsim.txt";
  options.Timeout = std::chrono::seconds(60);
  // The processor name is "p" plus the device without its first letter, lower-cased, so "P18F452"
  // gives "p18f452".
  const TChildResult run =
      RunChildProcess({"gpsim", "-i", "-p", "p" + LowerCase(S.Device.substr(1)), dir + "prog.hex", "-c", dir + "run.stc"},
                      options);
  // Any ending other than a timeout still has its output read.
  if (run.Status == TChildStatus::TimedOut) return "gpsim timed out";
  std::vector<unsigned> values;
  // A stop at done() shows as "Execution at <label>(0x572)"; a stop at the cycle limit does not.
  std::regex valueLine(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))"), stopLine(R"(Execution at .*\(0x([0-9a-fA-F]+)\))");
  std::smatch m;
  bool reached = false;
  // Register values are taken in the order they appear, one per requested byte. A stop line counts
  // only at doneAddress, so a stop at the cycle break does not set reached.
  for (const std::string& line : SplitLines(ReadText(options.OutputFile)))
    if (std::regex_search(line, m, valueLine)) values.push_back(std::stoul(m[1], nullptr, 16));
    else if (std::regex_search(line, m, stopLine) && std::stoul(m[1], nullptr, 16) == doneAddress) reached = true;
  if (!reached) return "done() not reached in gpsim in " + std::to_string(S.CycleLimit) + " cycles";
  size_t at = 0;
  for (const TComparedObject& o : objects) {
    std::string hex;
    for (int k = 0; k < o.Size; ++k) {
      // Fewer values than requested bytes means gpsim's answer is incomplete.
      if (at >= values.size()) return "gpsim did not answer every register";
      hex += HexByte(values[at++]);
    }
    bytes[o.Name] = hex;
  }
  return "";
}

// If the oracle fails, OracleOk stays false, the oracle's error becomes the report, and no level
// is built.
TCheckResult TDiffRunner::Check(const std::string& source, const std::vector<TComparedObject>& objects) {
  TOracleRun oracle = RunOracle(source);
  if (!oracle.Ok) {
    TCheckResult result;
    result.Report = oracle.Error;
    return result;
  }
  return CheckAgainst(source, objects, oracle.Bytes);
}

TCheckResult TDiffRunner::CheckAgainst(const std::string& source, const std::vector<TComparedObject>& objects,
                                       const TObjectBytes& expected) {
  TCheckResult result;
  result.OracleOk = true;
  result.Expected = expected;
  // Each object needs exactly two hex digits per byte, so a 4-byte object needs 8 characters.
  for (const TComparedObject& o : objects)
    if (!expected.count(o.Name) || expected.at(o.Name).size() != 2 * static_cast<size_t>(o.Size)) {
      result.OracleOk = false;
      result.Report = "the oracle did not report " + o.Name + " in full";
      return result;
    }
  // Lists one line for each object whose hex text differs. It uses at(), so both maps must hold
  // every object, which a successful run ensures.
  auto compare = [&](const std::string& who, const TObjectBytes& got, const TObjectBytes& want, const std::string& whom) {
    std::string differences;
    for (const TComparedObject& o : objects)
      if (got.at(o.Name) != want.at(o.Name))
        differences += "  " + o.Name + ": " + who + " " + got.at(o.Name) + ", " + whom + " " + want.at(o.Name) + "\n";
    return differences;
  };
  for (int level : S.Levels) {
    TObjectBytes ours;
    std::map<std::string, unsigned> addresses;
    unsigned doneAddress = 0;
    const std::string trouble = RunOurs(source, objects, level, ours, addresses, doneAddress);
    const std::string tag = "L" + std::to_string(level);
    // A refused level goes into Skipped and the report but not into Signature, so it does not fail
    // the check.
    if (trouble.rfind(kRefused, 0) == 0) {
      result.Skipped += tag + " ";
      result.Report += tag + ": " + trouble + "\n";
      continue;
    }
    if (!trouble.empty()) {
      // A build failure keeps its first message, without the numbers of generated names.
      std::string kind = "run";
      // For a build failure, the second line of the message is the first error line. Its fourth
      // tab-separated field names the kind, after digits and trailing spaces are removed and the
      // remaining spaces become underscores. For example, a field "Undefined name t12 " gives
      // "build(Undefined_name_t)".
      if (trouble.rfind("build failed", 0) == 0) {
        const std::vector<std::string> lines = SplitLines(trouble);
        std::vector<std::string> fields;
        if (lines.size() > 1) {
          std::istringstream row(lines[1]);
          for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        }
        kind = "build(" + std::regex_replace(fields.size() > 3 ? fields[3] : std::string(), std::regex("[0-9]+|\\s+$"), "") + ")";
        std::replace(kind.begin(), kind.end(), ' ', '_');
      } else if (trouble.rfind("build", 0) == 0) {
        // Build crashes and timeouts are classed as "build". Failures after a successful build are
        // classed as "run".
        kind = "build";
      }
      result.Signature += tag + ":" + kind + " ";
      result.Report += tag + ": " + trouble + "\n";
      continue;
    }
    const std::string differences = compare("ours", ours, expected, "oracle");
    if (!differences.empty()) {
      result.Signature += tag + ":value ";
      result.Report += tag + " differs:\n" + differences;
    }
    // A PIC18 build already ran in gpsim.
    if (S.AlsoGpsim && level == 3 && !IsPic18Device(S.Device)) {
      // The gpsim comparison runs only at level 3 and only on PIC16. It reuses this level's
      // addresses, doneAddress and the build still in "ours/".
      TObjectBytes theirs;
      const std::string gpsimTrouble = RunGpsim(objects, addresses, doneAddress, theirs);
      if (!gpsimTrouble.empty()) {
        result.Signature += "gpsim:run ";
        result.Report += "gpsim: " + gpsimTrouble + "\n";
      } else if (const std::string d = compare("gpsim", theirs, ours, "our simulator"); !d.empty()) {
        // The same build run by two simulators: a difference is a simulator's fault.
        result.Signature += "gpsim:value ";
        result.Report += "gpsim and our simulator differ at L3:\n" + d;
      }
    }
  }
  // Failed depends only on Signature. The space after the last entry is removed from both lists.
  result.Failed = !result.Signature.empty();
  if (!result.Signature.empty()) result.Signature.pop_back();
  if (!result.Skipped.empty()) result.Skipped.pop_back();
  return result;
}

TObjectBytes ExpectedBytesOf(const std::string& source) {
  TObjectBytes out;
  // Only upper-case hex digits match, and a name given twice keeps its last bytes.
  std::regex line(R"(^// expect (\w+) ([0-9A-F]*)\s*$)");
  std::smatch m;
  for (const std::string& l : SplitLines(source))
    if (std::regex_match(l, m, line)) out[m[1].str()] = m[2].str();
  return out;
}

// Writes one "// expect" line per object, in name order, in the form ExpectedBytesOf reads back.
std::string ExpectationLines(const TObjectBytes& bytes) {
  std::string out;
  for (const auto& [name, hex] : bytes) out += "// expect " + name + " " + hex + "\n";
  return out;
}

}  // namespace dedavi::difftest
