#pragma once
// The C front end: one translation unit of preprocessed text in, intermediate objects and
// machine-independent instructions out, messages through the sink.
//
// The pieces live in files of their own: the tokenizer (CParser), messages and line
// bookkeeping (CompilerMessages), preprocessor lines (Directives), literal constants
// (Literals), type layout (TypeLayout) and the owner list of every object (IntermObj).
// The parser is split by concern: declarations and function definitions
// (CompilerDeclarations.cpp), struct, union, enum and bit-field specifiers
// (CompilerAggregates.cpp), initializers (CompilerInitializers.cpp), constant expressions
// (CompilerConstExpr.cpp); the name tables are in SymbolTables.

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"
#include "compiler/DeclGroup.h"
#include "compiler/Directives.h"
#include "compiler/IntermObj.h"
#include "compiler/Literals.h"
#include "compiler/MIRMachine.h"
#include "compiler/NarrowingFrames.h"
#include "compiler/SymbolTables.h"
#include "compiler/TypeLayout.h"
#include "compiler/VirtualMachine.h"
#include "project/ErrorStructure.h"

namespace dedavi {

class TProjectInfo;
class TTvlWriter;

class TDedavICompiler {
  // Code insight parses with this front end and changes only how bodies and initializers go.
  friend class TCCompilerNoEmit;

 public:
  TDedavICompiler();
  virtual ~TDedavICompiler() = default;
  TDedavICompiler(const TDedavICompiler&) = delete;
  TDedavICompiler& operator=(const TDedavICompiler&) = delete;

  // Forgets everything of the previous unit (the message and progress sinks stay).
  void Reset();
  void SetOptimizationLevel(int level) { OptimizationLevel = level; }
  void SetIcdBuild(bool icd) { IcdBuild = icd; }
  void SetMessageSink(TMessageSink sink);
  // An empty sink switches progress reporting off (definition units compile silently).
  void SetProgressSink(TProgressSink sink) { ProgressSink = std::move(sink); }
  void SetUnitName(const std::string& name) { UnitName = name; }
  const std::string& GetUnitName() const { return UnitName; }
  // The whole preprocessed text; the build puts one line break in front of it.
  void SetText(std::string text);
  void SetFamily(TFamily family) { Layout.SetFamily(family); }
  void SetErrorCount(int count) { Messages.SetErrorCount(count); }
  int ErrorCount() const { return Messages.ErrorCount(); }
  // Compiles the text and finishes the unit (FinishUnit); true when the unit has no errors.
  bool Compile();
  // Device name, clock and the file the unit is saved beside (LastCompiledFile); not owned.
  // Without a project the family set with SetFamily stands and no unit file is written.
  void SetProject(const TProjectInfo* project) { Project = project; }
  const TProjectInfo* GetProject() const { return Project; }
  // Optimizes the instruction list, generates code (when a generator is set), completes the
  // unit's records and saves them beside LastCompiledFile as ".tvl". Nothing happens after
  // errors. False when the unit file could not be written.
  bool FinishUnit();
  // The finished unit: the generator's record list, or without a generator one of the front
  // end's own holding only the symbol records.
  TNewTVLFile& UnitRecords() { return CodeGen ? CodeGen->Unit : OwnUnit; }
  // Where FinishUnit writes the readable listing of the optimized instruction list; empty for none.
  void SetMirListingFile(std::string path) { MirListingFile = std::move(path); }
  // A built-in routine whose code depends on the oscillator clock was used.
  void NoteClockUse() { UsesClock = true; }
  // The user cancelled from the progress window during the last compile.
  bool UserAborted() const { return Aborted; }

  // The front end's parts, for the parsing stages and for tests.
  TCParser& Tokens() { return Parser; }
  TCompilerMessages& Reporter() { return Messages; }
  TPreprocessorDirectives& Preprocessor() { return Directives; }
  TLiterals& LiteralTable() { return Literals; }
  TTypeLayout& Types() { return Layout; }
  TIntermObjOwner& Objects() { return Owner; }
  bool IcdBuildSelected() const { return IcdBuild; }
  int OptimizationLevelSelected() const { return OptimizationLevel; }
  TSymbolTables& Symbols() { return Tables; }
  TFamily Family() const { return Layout.GetFamily(); }

  // The function being compiled (null outside functions), its name and the code
  // generator's name prefix (its Ident, or its AsmName when static).
  TIntermObj* CurrentFunction() const { return Function; }
  const std::string& CurrentFunctionName() const { return FunctionName; }
  const std::string& NamePrefix() const { return Prefix; }

  // Name lookup of an identifier met in an expression (see TSymbolTables::Lookup); a
  // variable found outside the current function joins its References. A name not found
  // and not followed by "(" is reported (message 24) and gives the "?fake" placeholder.
  TIntermObj* LookupIdentifier(const std::string& name, int64_t position);
  // The shared placeholder of undeclared names: a fresh unsigned char at every use.
  TIntermObj* FakeObject();

  // The address of target (plus offset bytes) as a literal: a pointer node whose TypeLink
  // is the target, AsmName the target's byte name; shared per target and offset.
  TIntermObj* AddressConstant(TIntermObj* target, int32_t offset = 0);
  // A string literal used as a pointer value becomes a char array "lstr..." (in RAM) or
  // "lstr_..." (program memory, when the pointer points to const).
  TIntermObj* MakeStringObject(const TIntermObj* literal, bool pointsToConst);

  // Constant expression (a conditional expression folded at compile time): literals,
  // enumerators, const scalars, sizeof, casts, unary and binary operators, and the
  // addresses of objects. Null after a report. Stands in for the full expression parser
  // where declarations need a value.
  TIntermObj* ParseConstantExpression();

  // The unit's instruction list; the toolchain hands in one that owns the rewriting optimizer.
  TMIRmachine& Mir() { return *MIR; }
  void SetMir(std::unique_ptr<TMIRmachine> mir) { MIR = std::move(mir); }
  // The family code generator; not owned. Labels and the unit's record list come from it.
  void SetCodeGenerator(TNewVirtualMachine* generator) { CodeGen = generator; }
  TNewVirtualMachine* CodeGenerator() const { return CodeGen; }
  // A fresh label of the current function, from the generator's counter; front-end tests run
  // without a generator and get the same form from a counter of their own.
  std::string NewLabel() {
    if (CodeGen) return CodeGen->NewLabel();
    return "L_" + LabelPrefix + "_" + std::to_string(OwnLabelCounter++);
  }

 private:
  bool PollProgress(int64_t position);

  // --- declarations (CompilerDeclarations.cpp) ---
  enum class TSpecifierUse { Declaration, Member, Parameter, TypeName };
  struct TDeclarator {
    TIntermObj* Object = nullptr;  // the declared object, head of its type chain
    int64_t Position = 0;          // of the identifier (or where it was expected)
    bool HasName = false;
    std::string Name;
    bool SeenArray = false;        // a later "[]" is no longer the first dimension
  };
  bool AtEnd() const { return Parser.Current.TokenKind == tkEnd; }
  bool Is(const char* text) const { return Parser.Current.Text == text; }
  bool IsKeyword(const char* text) const { return Parser.Current.TokenKind == tkKeyword && Parser.Current.Text == text; }
  TIntermObj* NewObject();
  bool StartsDeclaration() const;
  void ParseTranslationUnit();
  void ParseExternalDeclaration();
  bool ParseDeclarationSpecifiers(TIntermObjList& group, TSpecifierUse use);
  void AddTypeKeyword(TIntermObjList& group, uint8_t keyword);
  void AddStorageClass(TIntermObjList& group, uint8_t storageClass);
  TDeclarator ParseDeclarator(TIntermObjList& group, bool abstract);
  void ParseDeclaratorParts(std::vector<TIntermObj*>& nodes, TDeclarator& d, bool abstract);
  TIntermObj* ParseArraySuffix(bool first);
  TIntermObj* ParseFunctionSuffix(const std::string& functionName);
  void ParseParameterList(TIntermObj* functionNode, const std::string& functionName);
  TIntermObj* BaseNode(const TIntermObjList& group);
  void ParseFixedAddress(TIntermObj* object, bool isOrg);
  void DeclareTypedef(TIntermObj* object, int64_t position);
  void RegisterDeclared(TIntermObj* object, int64_t position, bool definition);
  void RegisterFunction(TIntermObj* object, int64_t position, bool definition);
  void MakeResultObject(TIntermObj* function);
  void ParseFunctionDefinition(TDeclarator& d);
  void ParseCompoundStatement(bool functionBody = false);
  void SkipBalanced(const char* open, const char* close);
  bool IsFunctionObject(TIntermObj* object);
  TIntermObj* FirstNode(TIntermObj* object) const { return object ? object->TypeLink : nullptr; }
  void EnterScopes();
  void LeaveScopes();

  // --- struct, union, enum and bit-fields (CompilerAggregates.cpp) ---
  TIntermObj* ParseStructOrUnionSpecifier(uint8_t kind);
  void ParseMemberList(TIntermObj* tag);
  void AddBitField(TIntermObj* tag, TIntermObj* field, int64_t width, bool isSigned);
  TIntermObj* ParseEnumSpecifier();
  TIntermObj* NewTag(uint8_t kind, const std::string& name);
  void RegisterEnumerator(TIntermObj* enumerator, int64_t position);

  // --- initializers (CompilerInitializers.cpp) ---
  struct TInitElement;
  std::unique_ptr<TInitofObject> ParseInitializer();
  virtual void InitializeDeclared(TIntermObj* object, int64_t position);
  void InitializeStatic(TIntermObj* object, TInitofObject& init, int64_t position);
  void FillObject(TIntermObj* type, TInitofObject& item, std::vector<TIntermObj*>& out, bool nested);
  void FillFromList(TIntermObj* type, std::vector<std::unique_ptr<TInitofObject>>& items, size_t& pos,
                    std::vector<TIntermObj*>& out, bool nested);
  void FillStruct(TIntermObj* type, std::vector<std::unique_ptr<TInitofObject>>& items, size_t& pos,
                  std::vector<TIntermObj*>& out);
  bool FillCharArray(TIntermObj* type, TInitofObject& item, std::vector<TIntermObj*>& out);
  TIntermObj* ScalarElement(TIntermObj* type, TIntermObj* value, int64_t position);
  void ZeroFill(TIntermObj* type, std::vector<TIntermObj*>& out);
  TIntermObj* ValueConstant(int32_t code, int64_t value, double floatValue, bool isFloat);
  void CompileLocalInitializer(TIntermObj* object);
  int64_t ItemPosition(const TInitofObject& item) const;
  TIntermObj* AddressElement(TIntermObj* address, int32_t size);
  void SetInitBytes(TIntermObj* object);
  bool IsStringValue(const TInitofObject& item);

  // --- constant expressions (CompilerConstExpr.cpp) ---
  TIntermObj* ConstConditional();
  TIntermObj* ConstBinary(int level);
  TIntermObj* ConstCast();
  TIntermObj* ConstUnary();
  TIntermObj* ConstUnaryOperand();
  TIntermObj* ConstPostfix();
  bool ReadLiteral(TIntermObj*& value);
  TIntermObj* ConstPrimary();
  TIntermObj* ParseTypeName();
  bool StartsTypeName() const;
  TIntermObj* Fold(const std::string& op, TIntermObj* a, TIntermObj* b, int64_t position);
  TIntermObj* FloatConstant(double value);
  TIntermObj* NonConstant(TIntermObj* like);
  TIntermObj* Decay(TIntermObj* value);

  // --- expressions (CompilerExpressions*.cpp)
 public:
  // expression = assignment ("," assignment)*; the instructions are emitted, the value comes back
  // (a temporary, a variable, an indirect object or a constant).
  TIntermObj* ParseExpression();
  TIntermObj* ParseAssignmentExpression();
  TIntermObj* ParseConditionalExpression();
  // Parses an expression used as a condition and jumps to label when its truth is jumpWhenTrue.
  void CompileCondition(const std::string& label, bool jumpWhenTrue);
  // dest = value with every rule of assignment (conversions, pointers, aggregates, bit-fields).
  void AssignTo(TIntermObj* dest, TIntermObj* value, int64_t position);
  // A construct whose value goes to destination (null: none) narrows the operations inside it to
  // the destination's width; statements open one around a return value.
  void OpenNarrowing(TIntermObj* destination);
  void CloseNarrowing();
  // Compiles a function body that the declaration parser stepped over, as local declarations and
  // expression statements. Front-end tests use it while statements are not compiled.
  void CompileBodyForTest(TIntermObj* function);

 private:
  // Operation codes of typing, folding and emission.
  enum TExprOp : int { eoMul = 0, eoDiv, eoMod, eoAdd, eoSub, eoXor, eoOr, eoAnd, eoShl, eoShr,
                       eoLt, eoGt, eoGe, eoLe, eoEq, eoNe };
  // A condition not yet turned into a value: jumps still to be given their label, and the last
  // operand, whose test is not yet emitted.
  struct TCond {
    std::vector<TinstMIR*> TrueJumps, FalseJumps;
    TIntermObj* Value = nullptr;
  };
  TIntermObj* NewTemp(TIntermObj* type);
  TIntermObj* NewTempOfCode(int32_t code);
  void NameTemp(TIntermObj* temp);
  TIntermObj* PointerTo(TIntermObj* type);
  TIntermObj* PointeeOf(TIntermObj* pointer);
  TIntermObj* AliasOf(TIntermObj* root, int32_t offset, TIntermObj* type);
  TIntermObj* Rvalue(TIntermObj* value);
  TIntermObj* Operand(TIntermObj* value);
  TIntermObj* ToFloat(TIntermObj* value);
  bool IsLvalue(const TIntermObj* value) const;
  bool IsBitField(const TIntermObj* value) const { return value && value->BaseType == btBitField; }
  void Discard(int32_t mark);
  std::string Name(const TIntermObj* value) const;
  bool Expect(const char* text);
  TCond ParseAssignmentCond();
  TCond ParseLogicalOrCond();
  TCond ParseLogicalAndCond();
  TIntermObj* ValueOf(TCond& cond);
  void JumpOn(TCond& cond, const std::string& label, bool jumpWhenTrue);
  TinstMIR* JumpOnValue(TIntermObj* value, const std::string& label, bool jumpWhenTrue);
  void PlaceJumps(std::vector<TinstMIR*>& jumps, const std::string& label);
  bool CheckLogicalOperand(TIntermObj* value, int64_t position);
  TIntermObj* ParseConditionalRest(TCond& cond);
  TIntermObj* ParseBinaryLevel(int level);
  TIntermObj* ParseCastExpression();
  TIntermObj* ParseUnaryExpression();
  TIntermObj* ParseUnaryOperator();
  TIntermObj* ParsePostfixExpression();
  TIntermObj* ParsePrimaryExpression();
  TIntermObj* ParseSizeof();
  TIntermObj* CastTo(TIntermObj* type, TIntermObj* value, int64_t position);
  TIntermObj* Binary(int op, TIntermObj* a, TIntermObj* b, int64_t position);
  TIntermObj* FoldBinary(int op, TIntermObj* a, TIntermObj* b, int64_t position);
  TIntermObj* FoldIntegers(int op, TIntermObj* a, TIntermObj* b);
  TIntermObj* FoldedConstant(int64_t value, int32_t code);
  TIntermObj* PointerArithmetic(int op, TIntermObj* a, TIntermObj* b, int64_t position);
  TIntermObj* Compare(int op, TIntermObj* a, TIntermObj* b, int64_t position);
  TIntermObj* Shift(int op, TIntermObj* a, TIntermObj* b, int64_t position);
  TinstMIR* EmitBinary(int op, TIntermObj* dest, TIntermObj* a, TIntermObj* b, int32_t typeClass);
  void SetEffectiveWidth(TIntermObj* result);
  TIntermObj* Negate(TIntermObj* value, int64_t position);
  TIntermObj* Complement(TIntermObj* value, int64_t position);
  TIntermObj* LogicalNot(TIntermObj* value, int64_t position);
  TIntermObj* AddressOf(TIntermObj* value, int64_t position);
  TIntermObj* Dereference(TIntermObj* pointer, int64_t position);
  TIntermObj* RootOf(TIntermObj* object, int32_t& offset);
  int32_t AddressOffset(const TIntermObj* address) const;
  TIntermObj* RetypedAddress(TIntermObj* address, TIntermObj* pointee);
  TIntermObj* PointerLiteral(TIntermObj* pointee, int32_t size, int64_t value, const std::string& ident);
  TIntermObj* ReadConstantElement(TIntermObj* root, int32_t offset, TIntermObj* type, int64_t position);
  TIntermObj* ConstantAt(TIntermObj* root, int32_t offset, TIntermObj* type);
  int32_t SignedBitFieldCode(TIntermObj* field);
  TIntermObj* IncDec(TIntermObj* target, bool increment, bool postfix, int64_t position);
  TIntermObj* MemberAccess(TIntermObj* base, bool arrow, int64_t position);
  TIntermObj* Subscript(TIntermObj* base, int64_t position);
  TIntermObj* CallFunction(TIntermObj* callee, int64_t position);
  TIntermObj* CallThroughPointer(TIntermObj* pointer, int64_t position);
  void ParseArguments(TIntermObj* function, const std::vector<TIntermObj*>& params,
                      const std::function<TIntermObj*(size_t)>& destination, int64_t position);
  TIntermObj* CallResult(TIntermObj* callee, TIntermObj* resultType);
  TIntermObj* StructResultTemp(TIntermObj* resultType);
  TIntermObj* VoidValue(const std::string& ident);
  void AssignChecked(TIntermObj* dest, TIntermObj* value, int64_t position);
  void CopyBlock(TIntermObj* dest, TIntermObj* source);
  void StoreBitField(TIntermObj* field, TIntermObj* value);
  void StoreIntoUnit(TIntermObj* group, TIntermObj* value, int32_t code, int64_t position, int64_t fieldMask,
                     int64_t keepMask);
  TIntermObj* ReadBitField(TIntermObj* field);
  TIntermObj* BitFieldUnit(TIntermObj* field, int32_t code);
  TIntermObj* ConvertForAssign(TIntermObj* dest, TIntermObj* value, int64_t position);
  int PointerCompatibility(TIntermObj* a, TIntermObj* b);
  TIntermObj* StringValue(TIntermObj* literal, bool pointsToConst);
  // Narrowing frames.
  TCodeFrame& AddFrame(int32_t kind, int32_t first = 0, int32_t last = -1);
  void WalkBackOnAppend(int32_t kind);
  void MarkNarrowed(TOptimiztionLst& frames);
  TIntermObj* NarrowingDestination() const { return Destinations.empty() ? nullptr : Destinations.back(); }

  int TempCounter = 0;
  bool InCast = false;
  std::vector<TIntermObj*> Destinations;
  std::vector<TOptimiztionLst> FrameLists{1};  // the first collects frames outside every context
  void ResetExpressions();

  // --- statements, function bodies and the compile driver (CompilerStatements*.cpp,
  // CompileDriver.cpp, CompileUnitRecords.cpp)
  struct TCaseEntry {
    TIntermObj* Value = nullptr;  // none for the default entry
    std::string Label;
  };
  struct TOpenSwitch {
    TIntermObj* Value = nullptr;  // the temporary holding the switch value
    std::string EndLabel;
    std::vector<TCaseEntry> Cases;  // in source order
    bool HasDefault = false;
  };
  void CompileFunctionBody(TIntermObj* function);
  virtual bool CompileCompound(bool functionBody);
  bool ParseStatement();
  bool ParseExpressionStatement();
  bool ParseIf();
  bool ParseWhile();
  bool ParseDo();
  bool ParseFor();
  bool ParseSwitch();
  bool ParseCase();
  bool ParseDefault();
  bool ParseUserLabel();
  bool ParseGoto();
  bool ParseBreakOrContinue(bool isBreak);
  bool ParseReturn();
  bool ParseAsmBlock();
  // Globals an assembler line names by their assembly names count as used by the function.
  void ReferenceAsmOperands(const std::string& line);
  bool IsAsmKeyword() const;
  // Consumes the token or reports message 11 "'x' expected but " + token + " found".
  bool Require(const char* token);
  bool ParseParenthesisedCondition(const std::string& label, bool jumpWhenTrue);
  void CheckReachable(int64_t position);
  std::string UserLabelName(const std::string& ident);
  void SetLabelPrefix(const std::string& prefix);
  // Unit finishing (CompileDriver.cpp, CompileUnitRecords.cpp).
  void AddInterruptContextLocals();
  void PrepareGlobalInitialization();
  TIntermObj* MakeUnitFunction(const std::string& name);

  // --- program-memory tables of read-only aggregates, PIC16 (CompilerProgramMemoryTables.cpp) ---
  void AddProgramMemoryTable(TIntermObj* object);
  std::vector<std::string> ProgramMemoryTableEntries(const TIntermObj& object);
  void EmitProgramMemoryTables();
  struct TPendingTable {
    TIntermObj* Table;
    TIntermObj* Object;
  };
  std::vector<TPendingTable> PendingTables;
  void DescribeFunctions();
  void CompleteUnitRecords();
  void CheckRomAggregate(TIntermObj* object);
  void WriteCallRecords(TTvlWriter& writer);
  void WriteDispatcherCalls(TTvlWriter& writer);
  std::string UnitSourceName() const;
  std::string CalleeFileName(const std::string& callee) const;

  const TProjectInfo* Project = nullptr;
  TNewTVLFile OwnUnit;
  std::string MirListingFile;
  bool UsesClock = false;
  std::vector<std::string> BreakTargets;     // innermost last
  std::vector<std::string> ContinueTargets;  // one per open loop
  std::vector<TOpenSwitch> Switches;         // innermost last
  // User labels of the current function: name -> defined; goto may come before the label.
  std::vector<std::pair<std::string, bool>> UserLabels;
  std::vector<std::pair<std::string, int64_t>> GotoTargets;
  int SwitchTemporaries = 0;
  bool BlockFailed = false;  // a block of the current function has reported its failure

  std::unique_ptr<TMIRmachine> MIR = std::make_unique<TMIRmachine>();
  TNewVirtualMachine* CodeGen = nullptr;
  std::string LabelPrefix;       // used only without a generator; mirrors its FunctionName
  int32_t OwnLabelCounter = 0;
  TSymbolTables Tables;
  TIntermObj* Function = nullptr;
  std::string FunctionName;
  std::string Prefix;
  TIntermObj* Fake = nullptr;
  int StringCounter = 0;
  int StructResultCounter = 0;  // struct results kept in the caller's frame
  int CallPointerCounter = 0;   // pointers called through, kept in the caller's frame
  // Nesting of parentheses, braces, declarators and blocks is bounded, so that no input can
  // exhaust the stack.
  static constexpr int kMaxNesting = 200;
  int Nesting = 0;
  bool EnterNesting();  // false (after a report) when too deep
  void LeaveNesting() { --Nesting; }
  // Leaves the level EnterNesting opened when the parse function returns, whichever way.
  struct TNestingExit {
    TDedavICompiler& Compiler;
    ~TNestingExit() { Compiler.LeaveNesting(); }
  };
  bool ReturnWithValue = false;
  std::vector<std::tuple<TIntermObj*, int32_t, TIntermObj*>> Addresses;  // target, offset, constant
  std::map<std::pair<int32_t, int64_t>, TIntermObj*> ElementConstants;   // (code, value) -> element
  // A value read from constant data at compile time -> the element it was read from, for "&".
  std::unordered_map<const TIntermObj*, TIntermObj*> ConstantReads;
  std::unordered_map<const TIntermObj*, TIntermObj*> PointerLiteralPointees;  // integer cast to a pointer -> pointee
  std::unordered_set<const TIntermObj*> CastViews;  // objects seen through a cast of their address
  // Named members of each struct and union, bit-fields included, in declaration order.
  std::unordered_map<const TIntermObj*, std::vector<TIntermObj*>> MemberOrder;
  std::unordered_map<const TInitofObject*, int64_t> ItemPositions;

  // --- built-in routines (CompilerBuiltIns.cpp) ---
 public:
  // Delay_ms, Clock_kHz, Usart_Init, Lcd_Config, ... in any case.
  static bool IsBuiltInName(const std::string& name);
  // Every built-in routine's name, in lower case.
  static const std::vector<std::string>& BuiltInRoutineNames();
  // The peripheral set-ups, compiled here even where the library declares a routine of the name.
  static bool IsAlwaysBuiltIn(const std::string& name);
  // Pins the program chose for library units, by constant name; kept across the units of a
  // build for the linker, and emptied when a build starts.
  const std::vector<std::pair<std::string, int64_t>>& LibraryConstants() const { return LibraryConstantValues; }
  void ClearLibraryConstants() { LibraryConstantValues.clear(); }

 private:
  // What an argument of a built-in must be: a constant of at least 0, a pin (0 to 7), a
  // pointer, a register of the device, a baud rate (above 0), or any integral constant.
  enum class TBuiltInArg { Constant, Pin, Pointer, Register, Baud, Flag };
  TIntermObj* CallBuiltIn(const std::string& name, int64_t position);
  TIntermObj* ClockConstant(const std::string& lower);
  bool ReadBuiltInArguments(const std::vector<TBuiltInArg>& kinds);
  void EmitBuiltInLine(const std::string& line);
  TIntermObj* DeviceRegister(const std::string& name) const;
  bool CallLibraryRoutine(const std::string& name);
  void SetLibraryConstant(const std::string& name, int64_t value);
  bool HasLibraryConstant(const std::string& name) const;
  bool ReportMissingPeripheral(const std::string& routine, int64_t position);
  const TIntermObj* DirectionRegisterOf(const TIntermObj& port) const;
  bool IsLibraryRoutine(const TIntermObj* function) const {
    const TNameTable* library = Tables.LibraryFunctionTable();
    return function && library && library->Find(function->Ident) == function;
  }
  void UsartInit(const std::string& lower, int64_t position);
  void PwmInit(const std::string& name, int64_t position);
  void I2cInit(const std::string& name, const std::string& lower, int64_t position);
  void SoftUartInit(int64_t position);
  void PinConfig(const std::string& lower, int64_t position);
  double ClockMHz() const;
  std::vector<int64_t> BuiltInArgs;           // integral arguments of the call being read
  std::vector<TIntermObj*> BuiltInObjects;    // its pointer and register arguments
  std::vector<std::pair<std::string, int64_t>> LibraryConstantValues;

  int OptimizationLevel = 3;
  bool IcdBuild = false;
  bool Aborted = false;
  TMessageSink MessageSink;
  TProgressSink ProgressSink;
  std::string UnitName;

  TIntermObjOwner Owner;
  TCompilerMessages Messages;
  TCParser Parser;
  TPreprocessorDirectives Directives{Messages};
  TLiterals Literals{Owner, Messages};
  TTypeLayout Layout;
};

}  // namespace dedavi
