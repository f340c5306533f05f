#pragma once
// TNewLinker turns the compiled units of a project into one program for one device. It works
// on unit records: it loads the symbols of the definition unit and of every project unit
// (pulling in the units of called functions on demand), walks the call graph from main and the
// interrupt routines, checks recursion, reentrancy and call-stack depth, copies the code of
// every reachable function into Output, and then runs the RAM, bank and ROM passes over that
// list. The result is saved as the project's .dbg file, which the output writers read.
//
// The passes live in their own files; everything they share is public here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "link/LinkerBankTypes.h"
#include "link/LinkerSelectSequences.h"
#include "link/LinkerTables.h"
#include "link/McuInfo.h"
#include "link/Tvl2HexLinker.h"
#include "project/ErrorStructure.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

// Bank values the passes track (ExitBank and the bank pass).
inline constexpr int32_t kBankUndetermined = 100;
inline constexpr int32_t kBankNotSeen = 151;

class TLinkerIntermediateObj : public TIntermObj {
 public:
  std::string Signature;       // call signature (S4 of the function record)
  int32_t ExitBank = kBankNotSeen;
  int32_t LastOffset = -1;     // code size minus one: words on PIC16, bytes on PIC18
  int32_t RomAddress = -1;     // -1 while not placed
  int32_t RomEnd = -1;         // last ROM address reserved
  uint8_t HasOrg = 0;          // fixed ROM address
  int32_t ArgBlock = -1;       // RAM address of the parameter block
  int32_t LocalBlock = -1;     // RAM address of the local block
  int32_t ArgSize = 0;
  int32_t LocalSize = 0;

  // Facts of the function record.
  int32_t FunctionNumber = -1;
  uint32_t ScratchMask = 0;    // bit n: STACK_n used
  bool UsesTblptr = false;     // its code moves TBLPTR
  // Callees in record order, each once, with the largest number an edge carried.
  std::vector<std::pair<std::string, int32_t>> CallEdges;
  // Assembly names of the functions whose code address its code takes ("#_f"), each once.
  std::vector<std::string> AddressedFunctions;
};

// Locals and parameters with a hidden C name (static locals) carry this storage class.
inline bool HasHiddenName(const TIntermObj& o) { return o.StorageClass == scStatic; }
inline bool IsRamSymbol(const TIntermObj& o) { return o.Storage == skRam; }

class TPointerReach;

class TNewLinker : public TTvl2HexLinker {
 public:
  static constexpr int32_t kMaxReportedErrors = 99;

  TNewLinker() = default;
  TNewLinker(const TNewLinker&) = delete;
  TNewLinker& operator=(const TNewLinker&) = delete;

  // --- inputs
  const TProjectInfo* Project = nullptr;  // device, folders, name, unit search paths
  TMcuInfo* McuInfo = nullptr;            // reloaded by the build before each link
  TMessageSink OnMessage;
  TProgressSink OnProgress;
  bool Cancel = false;
  bool NoContextSave = false;
  // Values the compiler chose for library constants; they override the constant's own value.
  std::vector<std::pair<std::string, int64_t>> LinkConstants;

  // --- link state
  int32_t Errors = 0;  // errors counted in this link, reported or not
  TLinkerNameList<TIntermObj> Globals;
  TLinkerNameList<TLinkerIntermediateObj> Functions;
  std::vector<TLoadedUnit> LoadedUnits;
  std::vector<std::string> SourceFiles;  // the program's source-file table
  std::vector<std::string> UnitFiles;    // the table of the unit being read
  std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> FunctionOrgs;
  // Call edges a unit records for a function of another unit: the indirect-call dispatcher of
  // the library reaches every function whose address a unit takes.
  std::unordered_map<std::string, std::vector<std::pair<std::string, int32_t>>, NoCaseHash, NoCaseEqual> ForeignCallEdges;
  TFunctionTree MainTree, IntTree, LowTree;
  std::vector<std::string> GlobalIniNames;
  TLinkerNameList<TLinkerIntermediateObj> StaticIniCallees;
  TLinkerNameSet UsedGlobals;  // RAM globals the linked code uses
  TLinkerNameSet UsedConsts;   // assembly names of program-memory constants it uses
  TNewTVLFile Output;
  TNewTVLFile RomConstRecords;  // PIC18 constant data
  TNewTVLFile UnitCache;        // the unit read last for copying code
  TIntermObjOwner Objects;      // every object made during the link

  // --- driver and shared services
  void Clear();
  void SetLinkConstants(const std::vector<std::pair<std::string, int64_t>>& constants) { LinkConstants = constants; }
  // Links the units (project units first); LoadedUnits then lists every unit that took part.
  // Returns the error count.
  int32_t Link(const std::vector<std::string>& units);

  TLinkerIntermediateObj* FindFunction(const std::string& name) const { return Functions.Find(name); }
  bool IsPic18() const;
  // The value the compiler chose for a library constant.
  std::optional<int64_t> LinkConstantValue(const std::string& name) const;
  // Index of a file in SourceFiles (case-insensitive), -1 when absent.
  int32_t SourceFileIndex(const std::string& file) const;
  // The units "math.c" and "math_double.c" get special treatment in several passes.
  static bool IsMathUnit(const std::string& file);
  // A new object owned by the link.
  TLinkerIntermediateObj* NewObject();
  // An instruction record from assembly text: the mnemonic, then up to three comma-separated
  // operands into S0..S2; I1 the opcode, I2 the line, I5 the file index.
  static std::unique_ptr<TTVLStructure> AsmRecord(const std::string& text, int32_t opcode, int32_t line,
                                                   int32_t fileIndex);
  // Unit path of a source file: its name with ".tvl" in the project's unit folders; "" when none.
  std::string FindUnit(const std::string& sourceFile) const;
  // Reports progress and tests the cancel flag; false (with "user abort") when cancelled.
  bool Step(const std::string& text, int64_t position, int64_t last);

  // --- TTvl2HexLinker
  void ReportError(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                   const std::string& part2) override;
  void ReportWarning(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                     const std::string& part2) override;
  int32_t ErrorCount() const override { return Errors; }
  bool Progress(const std::string& text, int64_t position, int64_t last) override;
  std::string FileNameAt(int32_t index) override;
  std::string DbgPath() const override;
  std::string HexPath() const override;
  std::string CallerTablePath() const;

  // --- unit loading, call graph and checks
  // Loads a unit's symbols; on-demand callee units are loaded from inside. False on failure.
  bool LoadUnit(const std::string& path);
  // False, with a message, for a unit compiled for a device of the other family.
  bool SameFamily(const TNewTVLFile& unit, const std::string& path);
  void WalkCallGraph();
  void CheckThreads();
  void CollectUnitInitialisers();
  // Functions whose address a linked function takes but that no tree reaches, with what they
  // call, under the function that takes the address.
  void LinkAddressedFunctions();
  // Copies the code of every reachable function into Output; then the core registers.
  void CopyCode();
  void CopyFunction(TLinkerIntermediateObj* function, const std::string& name);
  void WriteVariableRecords();
  void WriteCallerTable();
  void CheckRomSize();

  // --- RAM allocation, address table, context save
  std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> AddressTable;
  bool MainUsesTblptr = false, IntUsesTblptr = false, LowUsesTblptr = false;
  uint32_t MainScratch = 0, IntScratch = 0, LowScratch = 0;
  // Bytes of the globals and static locals AllocateRam placed: C wants them zero at start-up.
  std::vector<int32_t> StaticRam;
  void ClearRamPasses();
  void AllocateRam();
  void InsertRamClearing();
  void BuildAddressTable();
  void InsertContextSave();
  int32_t AddressOf(const std::string& operand) override;
  void ScratchRegisterUsed(const std::string& operand);
  // Scratch registers and table pointer an interrupt shares with a thread it interrupts.
  uint32_t HighSharedScratch() const { return IntScratch & (MainScratch | LowScratch); }
  uint32_t LowSharedScratch() const { return MainScratch & LowScratch; }
  bool HighTblptrShared() const { return (MainUsesTblptr && IntUsesTblptr) || (IntUsesTblptr && LowUsesTblptr); }
  bool LowTblptrShared() const { return MainUsesTblptr && LowUsesTblptr; }

  // --- bank selection, ROM placement, addresses
  std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> Labels;
  int32_t CodeEnd = 0;
  // The bank pass's notes for label reconciliation; emptied when both are done.
  std::vector<TLabelCalled> BankLabels;
  std::vector<TGotoCaller> BankJumps;
  void ClearPlacementPasses();
  void SelectBanks();               // the family's bank pass, then label reconciliation
  void SelectBanks16();
  // Where the switch needed by the instruction at `at` goes: ahead of a skip that guards it.
  size_t SwitchPosition16(size_t at) const;
  void SelectBanks18();
  // Where the MOVLB needed by the instruction at `at` goes: ahead of skips of the access bank
  // that guard it; nullopt when a skip of a banked register guards it.
  std::optional<size_t> SwitchPosition18(size_t at) const;
  void ReconcileLabelBanks();
  int32_t BankOf(const std::string& operand);  // from the address table only
  bool InAccessBank(const std::string& operand);
  bool ReachableWithoutSwitch(int32_t bank, const std::string& operand);
  void CheckSignature(const TTVLStructure& call);
  void ShortenJumps();              // PIC18: GOTO to BRA or a conditional branch where in reach
  // Another "$" jump in the function of the record at g, whose target a removed record would move.
  bool OtherDollarJumpNear(size_t g) const;
  void PlaceRomConstants(bool fixedAddress);  // PIC18: fixed ones before placement, others after
  // A program-memory object by assembly name: Globals, then the locals of MainTree's functions.
  TIntermObj* FindRomConstant(const std::string& asmName);
  void WriteRomConstant(const TIntermObj& constant);
  void PlaceFunctions();
  int ComputeSizes();               // 1 when a function of a 200 record is missing
  // LastOffset, plus on large PIC16 devices room for page switching around every call.
  int32_t ReservedSize(const TLinkerIntermediateObj& function) const;
  // Lowest ROM address where `size` words and the one after them are free within one page;
  // -1 when none is. `owner` only places the "too large" message.
  int32_t FirstFit(int32_t size, const TLinkerIntermediateObj* owner = nullptr);
  bool RangeFree(int32_t first, int32_t last) const;
  // Another placed function of the three trees overlapping first..last; `ignore` are left out.
  bool OverlapsOther(const std::string& name, int32_t first, int32_t last,
                     const std::vector<const TLinkerIntermediateObj*>& ignore = {}) const;
  void SelectPages16();             // PCLATH switching around calls into other pages
  void CompactFunctions();          // closes the room page switching did not use
  void AssignFinalAddresses();
  void InsertResetVector();
  void ResolveLabels();
  // Words (PIC16) or bytes (PIC18) of an instruction.
  int32_t InstructionSize(int32_t opcode) const;
  // The function a 200 record begins.
  TLinkerIntermediateObj* FunctionOfRecord(const TTVLStructure& begin);
  TLinkerIntermediateObj* FindCallTarget(const std::string& asmName);
  int32_t LabelAddress(const std::string& name) override;
  std::optional<TLinkedConstant> FindConstant(const std::string& name, const std::string& function) override;
  std::optional<TLinkedConstant> FindConstantByAsmName(const std::string& asmName) override;
  int32_t FunctionRomAddress(const std::string& name) override;

  // Helpers of these passes.
  // Address of a name with an optional "+offset": the address table, then unless `tableOnly`
  // a global's fixed address.
  std::optional<int32_t> OperandAddress(const std::string& operand, bool tableOnly) const;
  // BCF/BSF records inserted at `position`; returns how many.
  size_t InsertBitInstructions(size_t position, const std::vector<TBitInstruction>& bits, int32_t line,
                               int32_t fileIndex);
  // The same, collected for InsertPending to put in front of the record now at `before`.
  static void QueueBitInstructions(std::vector<TPendingRecord>& pending, size_t before,
                                   const std::vector<TBitInstruction>& bits, int32_t line, int32_t fileIndex);
  // Inserts collected records, in their order, in one pass over Output.
  void InsertPending(std::vector<TPendingRecord>& pending);
  void ReportAtFunction(int32_t number, const TLinkerIntermediateObj& function, const std::string& part1,
                        const std::string& part2);
  // Bank messages point at the instruction the bank pass is looking at.
  const TTVLStructure* BankRecord = nullptr;
  void ReportAtBankRecord(const std::string& part1, const std::string& part2);
  std::unordered_map<const TLinkerIntermediateObj*, int32_t> CallsPerFunction;  // CALL records
  std::string MissingFunction;  // named by a 200 record, found nowhere
  // The first placed function of the three trees overlapping first..last.
  const TLinkerIntermediateObj* PlacedBlockIn(int32_t first, int32_t last) const;

 private:
  // Records one unit in LoadedUnits with its file offset.
  void NoteLoaded(const std::string& path, int32_t offset);
  bool InLoadedUnits(const std::string& path) const;
  // A unit listed twice is loaded once.
  bool IsLoaded(const std::string& path) const;
  TLinkerIntermediateObj* BuildFunctionObject(class TTvlReader& reader, const TNewTVLFile& unit, size_t index);
  // Fills AddressedFunctions of the unit's functions from their code.
  void NoteAddressedFunctions(const TNewTVLFile& unit, const std::vector<TLinkerIntermediateObj*>& functions);
  void WalkTree(TFunctionTree& tree, const std::string& root);
  void InsertIniCalls(size_t mainBegin);
  std::string UnitLabelOf(const std::string& sourceFile) const;

  // Function-begin records of UnitCache by name, for the unit and size it was built for.
  std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> CodeIndex;
  std::string CodeIndexUnit;
  size_t CodeIndexCount = 0;
};

}  // namespace dedavi
