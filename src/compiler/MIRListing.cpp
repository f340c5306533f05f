/*
 * Builds the text listing of the instruction list: one line for each instruction that produces
 * text, with a heading quoting the source line whenever the file or line changes. TMIRListing
 * loads every source file's lines once, in its constructor, indexed like the list's SourceFiles,
 * so PositionLine can quote by FileIndex. ListRoutine writes the begin record, then each block's
 * range (or the whole interior when there are no blocks), then the end record. MIRListingText and
 * SaveListing share ListAllRoutines, which takes the optimizer's routines when it has any and
 * otherwise finds the routines and builds their blocks on the spot.
 */
#include "compiler/MIRListing.h"

#include <algorithm>

#include "compiler/MIRMachine.h"
#include "compiler/IntermObj.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

constexpr size_t kMissingFileLines = 2001;

// Search order: project files whose file name matches (relative ones are taken from ProjectDir),
// then ProjectDir plus the name, then the project's Locate; a null project or an empty name gives
// "".
std::string FindSourceFile(const std::string& name, const TProjectInfo* project) {
  if (project == nullptr || name.empty()) return "";
  for (const std::string& file : project->ProjectFiles) {
    if (!SameText(ExtractFileName(ToLocalPath(file)), name)) continue;
    std::string path = ToLocalPath(file);
    if (!IsAbsolutePath(path)) path = project->ProjectDir + path;
    std::string found = ResolvePath(path);
    if (!found.empty() && FileExists(found)) return found;
  }
  if (!project->ProjectDir.empty()) {
    std::string found = ResolvePath(project->ProjectDir + name);
    if (!found.empty() && FileExists(found)) return found;
  }
  return project->Locate(name);
}

std::string Name(const TIntermObj* obj) { return obj ? obj->OperandText() : std::string("?"); }

// Operation forms by Op; the "%s" places are the operands in order.
std::string OperationText(const TinstMIR& ins) {
  const std::string a = Name(ins.Src1);
  // Binary forms start with a space, so after "dest <- " they leave two spaces before the first
  // operand; one-operand forms carry none.
  auto binary = [&](const char* op) { return " " + a + " " + op + " " + Name(ins.Src2); };
  switch (ins.Op) {
    case moAdd: return binary("+");
    case moSub: return binary("-");
    case moMul: return binary("*");
    case moDiv: return binary("/");
    case moMod: return binary("mod");
    case moEq: return binary("=");
    case moNe: return binary("!=");
    case moGt: return binary(">");
    case moLt: return binary("<");
    case moGe: return binary(">=");
    case moLe: return binary("<=");
    case moShr: return binary("shr");
    case moShl: return binary("shl");
    case moAnd: return binary("&");
    case moOr: return binary("|");
    case moXor: return binary("^");
    case moNot: return "!" + a;
    case moBitNot: return "~" + a;
    case moAddr: return "addr(" + a + ")";
    case moDeref: return "*" + a;
    case moCast: return "(type cast)" + a;
    case moCheck: return "CHECK(" + a + ")";
    case moRead: return "Read(" + a + ")";
    case moAssign: return a;
    case moSetBit: return "setbit(" + a + ")";
    // moNeg, moNone and any other code give no text, leaving "dest <- " with nothing after it.
    default: return "";
  }
}

std::string ConditionText(const TinstMIR& ins) {
  if (ins.Op == moNot) return "!" + Name(ins.Src1);
  if (ins.Op == moAssign) return Name(ins.Src1);
  if (IsComparisonOp(ins.Op)) return OperationText(ins);
  return "";
}

std::string FunctionName(const TIntermObj* function) { return function ? function->AsmName : std::string("?"); }

}  // namespace

TMIRListing::TMIRListing(const std::vector<std::string>& sourceFiles, const TProjectInfo* project)
    : Names(sourceFiles) {
  for (const std::string& name : sourceFiles) {
    std::string text;
    std::string path = FindSourceFile(name, project);
    if (!path.empty() && ReadFileText(path, text))
      Sources.push_back(SplitLines(text));
    else
      Sources.emplace_back(kMissingFileLines);
  }
}

std::string TMIRListing::InstructionText(const TinstMIR& ins) {
  std::string text;
  switch (ins.Kind) {
    case mkOperation:
      text = "\t";
      // When Dest has an Indirect, that object is named with a "*" in place of Dest itself.
      if (ins.Dest && ins.Dest->Indirect)
        text += "*" + Name(ins.Dest->Indirect);
      else
        text += Name(ins.Dest);
      text += " <- " + OperationText(ins);
      break;
    case mkGoto: text = "\tgoto\t" + ins.Text; break;
    case mkIfGoto: text = "\tif (" + ConditionText(ins) + ") then goto " + ins.Text; break;
    case mkCall:
      if (ins.Src1 && ins.Src1->Indirect)
        text = "\tCALL (*" + Name(ins.Src1->Indirect) + ")";
      else
        text = "\tCALL " + ins.Text;
      break;
    case mkReturn: text = "\treturn"; break;
    case mkLabel: text = ins.Text + ":"; break;
    case mkBegin: text = FunctionName(ins.Src1) + ":\n  begin"; break;
    case mkEnd: text = "  end\n"; break;
    case mkAsm: text = "\tasm: " + ins.Text; break;
    case mkLogicalEnd: text = "tmi: LogicalEnd"; break;
    case mkGosub: text = "\tGOSUB\t" + ins.Text; break;
    default: return "";
  }
  // Kinds that returned "" above never get the marker, so they stay empty and the caller skips
  // them.
  if (!ins.OpTyped) text += "  [Optimized To Dest]";
  return text;
}

std::string TMIRListing::PositionLine(int32_t fileIndex, int32_t line) const {
  const bool knownFile = fileIndex >= 0 && static_cast<size_t>(fileIndex) < Names.size();
  // An out-of-range file index gives an empty name, e.g. "//,12 :: " followed by the tabs and
  // "unresolved line".
  std::string text = "//" + (knownFile ? Names[static_cast<size_t>(fileIndex)] : std::string()) + "," +
                     std::to_string(line) + " :: " + "\t\t";
  if (knownFile) {
    const std::vector<std::string>& lines = Sources[static_cast<size_t>(fileIndex)];
    if (line >= 1 && static_cast<size_t>(line) <= lines.size()) return text + Trim(lines[static_cast<size_t>(line - 1)]);
  }
  return text + "unresolved line";
}

void TMIRListing::ListRoutine(const TMIRmachine& program, const TOptimRoutine& routine,
                              std::vector<std::string>& out) const {
  const int32_t count = program.Count();
  auto valid = [count](int32_t i) { return i >= 0 && i < count; };
  auto emit = [&out](const TinstMIR& ins) {
    std::string text = InstructionText(ins);
    if (!text.empty()) out.push_back(std::move(text));
  };
  // Begin and end records are emitted without a position heading and outside the block ranges.
  if (valid(routine.BeginIndex)) emit(*program[routine.BeginIndex]);

  // Every routine starts with a heading, whatever position the previous one ended on.
  bool havePosition = false;
  int32_t lastFile = 0, lastLine = 0;
  auto listRange = [&](int32_t first, int32_t last) {
    // The range is clamped to the list. An instruction with no text is skipped and leaves the last
    // position unchanged, so it never produces a heading of its own.
    for (int32_t i = std::max(first, 0); i <= last && i < count; ++i) {
      const TinstMIR& ins = *program[i];
      std::string text = InstructionText(ins);
      if (text.empty()) continue;
      if (!havePosition || ins.FileIndex != lastFile || ins.Line != lastLine) {
        out.push_back(PositionLine(ins.FileIndex, ins.Line));
        havePosition = true;
        lastFile = ins.FileIndex;
        lastLine = ins.Line;
      }
      out.push_back(std::move(text));
    }
  };
  // Without blocks, the interior is everything strictly between BeginIndex and EndIndex.
  if (routine.Blocks.empty())
    listRange(routine.BeginIndex + 1, routine.EndIndex - 1);
  else
    for (const auto& block : routine.Blocks) listRange(block->First, block->Last);

  if (valid(routine.EndIndex)) emit(*program[routine.EndIndex]);
}

std::string MIRListingFileName(std::string_view sourcePath) { return ChangeFileExt(sourcePath, ".mir"); }

namespace {

void ListAllRoutines(TMIRmachine& program, std::vector<std::string>& out) {
  TMIRListing listing(program.SourceFiles, program.Project);
  // Once the optimizer has routines, they are listed as they stand and their blocks are not
  // rebuilt.
  if (!program.Optimizer->Routines.empty()) {
    for (const auto& routine : program.Optimizer->Routines) listing.ListRoutine(program, *routine, out);
    return;
  }
  // Before optimisation the routines are found afresh and their blocks built here, so the listing
  // is still grouped block by block.
  for (const auto& routine : FindRoutines(program)) {
    routine->BuildBlocks();
    listing.ListRoutine(program, *routine, out);
  }
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::string MIRListingText(TMIRmachine& program) {
  std::vector<std::string> lines;
  ListAllRoutines(program, lines);
  return JoinLines(lines);
}

// --- the list's own listing operations

void TMIRmachine::ListRoutine(const TOptimRoutine& routine) {
  // A new TMIRListing reloads every source file on each call.
  TMIRListing listing(SourceFiles, Project);
  listing.ListRoutine(*this, routine, ListingLines);
}

bool TMIRmachine::SaveListing(const std::string& path) {
  // Lines collected by earlier ListRoutine calls stay ahead of the full listing. ListingLines is
  // cleared before the write, so it is empty even when writing fails.
  ListAllRoutines(*this, ListingLines);
  const std::string text = JoinLines(ListingLines);
  ListingLines.clear();
  return WriteFileText(path, text);
}

}  // namespace dedavi
