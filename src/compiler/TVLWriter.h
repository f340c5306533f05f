#pragma once
// TTvlWriter turns intermediate objects into unit records: the compile driver writes a finished
// unit's symbols with it, the code generators their code records, and the linker the type
// descriptors of the debug information.
//
// Type descriptors. A symbol record (rkFunction, rkVariable, rkConstant) or an rkType record
// carries a record type code in I1; for an array, pointer, struct or union an rkDerivedType
// record follows, then the element or target type as an rkType record with its own
// continuation. Struct and union member lists are written once per file, identified by a number,
// and moved to the front of the list so that they precede every record that refers to them.
//
// What the writer expects of the objects (the front end's type chains):
// - a chain runs from the declared object through pointer, array and function nodes to a base
//   node; a struct or union base node links to its tag (NodeKind nkTag) holding the Members; a
//   typedef-name base node links to the typedef object, whose chain continues the type;
// - an array node has its dimension in Dims[0]; a function node's TypeLink is its result and its
//   Params its parameters; a function object holds its parameters in Params and its result in
//   ResultObj (or, without one, behind its function node);
// - a bit-field group member (code tcBitGroup) holds its bit-fields in Enumerators (or Members)
//   and its used bits in Value; a bit-field's Value is 100 x position + width;
// - an initial-value element that is an address is a literal with a TypeLink to the object
//   whose address it is.
// Header-only, like the container, so the compiler and code-generator libraries can use it.

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TypeLayout.h"
#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/TVLTypeCodes.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

// How the writer learns a node's type code and size. The front end binds its type layout here so
// that codes and sizes computed on first use are computed before they are written; unbound, the
// writer reads the cached TypeCode and Size.
struct TTVLTypeQueries {
  std::function<int32_t(TIntermObj*)> CodeOf;
  std::function<int32_t(TIntermObj*)> SizeOf;
};

// The front end's type layout as the writer's queries; the layout must outlive the writer.
inline TTVLTypeQueries TypeQueriesOf(TTypeLayout& layout) {
  return {[&layout](TIntermObj* o) { return layout.CodeOf(o); }, [&layout](TIntermObj* o) { return layout.SizeOf(o); }};
}

// What only the compile driver and the code generator know about a function.
struct TTVLFunctionFacts {
  int32_t Number = 0;                // position in the unit's function table; owner key of its symbols
  int32_t ScratchMask = 0;           // bit n set when its code uses STACK_n
  bool ChangesTablePointer = false;  // its code moves TBLPTR (PIC18 program-memory reads)
};

// One edge of the call graph.
struct TTVLCall {
  std::string Caller;      // C name, or the assembly name of a static function
  std::string CallerFile;
  int32_t CallerLine = 0;
  std::string Callee;      // "nil" when the caller calls nothing
  std::string CalleeFile;
  int32_t Number = 0;      // carried with the edge; 0 when none
};

class TTvlWriter {
 public:
  explicit TTvlWriter(TNewTVLFile& output, TTVLTypeQueries types = {}) : Out(output), Types(std::move(types)) {}

  TNewTVLFile& Output() { return Out; }

  // Where the next record goes: records are appended by default, or inserted at a position that
  // moves on with each record. The compile driver writes its symbols at 0, ahead of the code the
  // generator wrote. Records that always go to the front (head, calls, member lists) or the end
  // (clock) keep their place.
  void SetCursor(size_t position) { Cursor = std::min(position, Out.Count()); }
  void AppendAtEnd() { Cursor = TNewTVLFile::npos; }

  // ---- Unit frame (compile driver) ----

  // rkFileDate, rkSourceName and rkDevice, inserted in front of everything written so far.
  void WriteUnitHead(int32_t dateStamp, const std::string& unitName, const std::string& device) {
    InsertAtFront(0, rkFileDate).Ints[1] = dateStamp;
    InsertAtFront(1, rkSourceName).Strs[0] = unitName + ".c";
    InsertAtFront(2, rkDevice).Strs[0] = device;
  }

  // rkClockDependency, the last record of every unit.
  void WriteClock(bool usesClock, double clockMHz) {
    auto& r = Out.Add(rkClockDependency);  // always the very end
    r.Ints[6] = usesClock ? 1 : 0;
    r.Strs[1] = usesClock ? ClockText(clockMHz) : std::string(NoClock);
  }

  void WriteFunctionOrg(const std::string& name, int32_t address) {
    auto& r = Put(rkFunctionOrg);
    r.Strs[0] = name;
    r.Ints[1] = address;
  }

  // Call records go to the front as they are made, so a unit holds them newest first; write them
  // before WriteUnitHead.
  void WriteCall(const TTVLCall& call) {
    auto& r = InsertAtFront(0, rkCall);
    r.Strs[0] = call.Caller;
    r.Strs[1] = call.CallerFile;
    r.Ints[2] = call.CallerLine;
    r.Strs[2] = call.Callee;
    r.Strs[3] = call.Callee == NoCallee ? std::string() : call.CalleeFile;
    r.Ints[3] = call.Number;
  }

  // "0" and the record type code of the result, then of each parameter. Calls carry the text
  // their caller saw so that the linker finds a prototype that disagrees with the definition.
  std::string CallSignature(TIntermObj& function) const {
    std::string signature = "0" + std::to_string(RecordCodeOf(ResultOf(function)));
    for (TIntermObj* p : ParamsOf(function)) signature += "0" + std::to_string(RecordCodeOf(p));
    return signature;
  }

  // rkFunction with the continuation of its result type. S4 is the call signature: "0" and the
  // record type code of the result, then of each parameter.
  TTVLStructure& WriteFunction(TIntermObj& function, const TTVLFunctionFacts& facts) {
    TIntermObj* result = ResultOf(function);
    auto& r = Put(rkFunction);
    r.Ints[1] = RecordCodeOf(result);
    r.Ints[2] = function.Line;
    r.Ints[3] = facts.Number;
    r.Ints[4] = facts.ScratchMask;
    r.Ints[5] = FileIndexOf(function.FileName);
    r.Ints[6] = function.Address;
    r.Strs[0] = IsHidden(function) ? function.AsmName : function.Ident;
    r.Strs[2] = function.AsmName;
    if (facts.ChangesTablePointer) r.Strs[3] = " ";
    r.Strs[4] = CallSignature(function);
    WriteContinuation(result);
    FlushFunctionTypes();
    return r;
  }

  // rkVariable for a variable, parameter or local, with its type continuation. `owner` is the
  // owning function's number, -1 for globals; `scope` a TVLScope value (ScopeOf gives the usual one).
  TTVLStructure& WriteVariable(TIntermObj& variable, int32_t owner, int32_t scope) {
    auto& r = WriteSymbol(rkVariable, variable, owner, scope, ParameterPosition(variable));
    FlushFunctionTypes();
    return r;
  }

  // rkConstant for an object in program memory: its type continuation, then its initial value.
  TTVLStructure& WriteConstant(TIntermObj& constant, int32_t owner, int32_t scope) {
    auto& r = WriteSymbol(rkConstant, constant, owner, scope, -1);
    WriteInitialValue(constant);
    FlushFunctionTypes();
    return r;
  }

  // The usual scope of a symbol: by its role, hidden when its C name is compiler-made or static.
  static int32_t ScopeOf(const TIntermObj& object) {
    int32_t scope = object.Role == roParameter ? TVLScope::Parameter
                    : object.Role == roGlobal ? TVLScope::Global
                                              : TVLScope::Local;
    return IsHidden(object) ? scope + TVLScope::HiddenLocal : scope;
  }

  // A symbol whose C name users never see: static ones (their assembly name carries the unit)
  // and compiler-made ones ("?" names).
  static bool IsHidden(const TIntermObj& object) {
    return object.StorageClass == scStatic || object.Ident.empty() || object.Ident[0] == '?';
  }

  // Date stamp of a file in DOS date-and-time form (local time, two-second steps), or of now when
  // the file is missing. Later files get larger stamps.
  static int32_t FileDateStamp(std::string_view path) {
    std::time_t when = std::time(nullptr);
    struct stat st {};
    const std::string resolved = ResolvePath(path);
    if (!resolved.empty() && ::stat(resolved.c_str(), &st) == 0) when = st.st_mtime;
    std::tm t{};
    localtime_r(&when, &t);
    const int year = std::max(t.tm_year + 1900, 1980) - 1980;
    const uint32_t stamp = (static_cast<uint32_t>(year) << 25) | (static_cast<uint32_t>(t.tm_mon + 1) << 21) |
                           (static_cast<uint32_t>(t.tm_mday) << 16) | (static_cast<uint32_t>(t.tm_hour) << 11) |
                           (static_cast<uint32_t>(t.tm_min) << 5) | static_cast<uint32_t>(t.tm_sec / 2);
    return static_cast<int32_t>(stamp);
  }

  // The clock in MHz with "." as decimal separator and no needless digits: "8", "3.6864".
  static std::string ClockText(double mhz) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, mhz);
    return std::string(buf, res.ptr);
  }

  // ---- Linked file (.dbg, linker) ----

  // rkDevice as the first record of a linked file; I1 1 for an in-circuit-debugger build.
  void WriteLinkedDevice(const std::string& device, bool icdBuild) {
    auto& r = InsertAtFront(0, rkDevice);
    r.Strs[0] = device;
    r.Ints[1] = icdBuild ? 1 : 0;
  }

  // rkDebugVariable for a variable the debuggers can watch; an array, struct or union is
  // followed by an rkVariable record (scope 0) with its type descriptor, which the linker may
  // complete (S5). `ownerName` is the owning function's C name, empty for globals.
  TTVLStructure& WriteDebugVariable(TIntermObj& variable, int32_t address, const std::string& sourceFile,
                                    const std::string& ownerName) {
    auto& r = Put(rkDebugVariable);
    const int32_t code = CodeOf(&variable);
    r.Ints[1] = code;
    r.Ints[2] = SizeOf(&variable);
    r.Ints[6] = address;
    r.Strs[0] = variable.Ident;
    r.Strs[1] = sourceFile;
    r.Strs[2] = variable.AsmName;
    r.Strs[3] = ownerName;
    if (code == tcArray || code == tcStruct || code == tcUnion) {
      WriteSymbol(rkVariable, variable, -1, TVLScope::Local, -1);
      FlushFunctionTypes();
    }
    return r;
  }

  // rkMemorySizes: the device's RAM size and its ROM size plus one.
  void WriteMemorySizes(int32_t ramSize, int32_t romSizePlusOne) {
    auto& r = Put(rkMemorySizes);
    r.Ints[1] = ramSize;
    r.Ints[2] = romSizePlusOne;
  }

  // rkSourceFile of a linked file, which also carries its index.
  void WriteLinkedSourceFile(const std::string& name, int32_t index) {
    auto& r = Put(rkSourceFile);
    r.Strs[0] = name;
    r.Ints[1] = index;
  }

  // ---- Code records (code generators) ----

  void WriteSourceFile(const std::string& name) {
    Put(rkSourceFile).Strs[0] = name;
    FileTableKnown = false;
  }
  // The source-file table to index into when the output does not hold it (yet).
  void SetFileTable(std::vector<std::string> names) {
    FileTable = std::move(names);
    FileTableKnown = true;
  }

  void WriteFunctionBegin(const std::string& name) { Put(rkFunctionBegin).Strs[0] = name; }

  // An instruction: its opcode number and operand texts (the second empty for one-operand forms).
  TTVLStructure& WriteInstruction(int32_t opcode, int32_t line, int32_t fileIndex, const std::string& first,
                                  const std::string& second = {}, bool fromAsmBlock = false) {
    auto& r = Put(fromAsmBlock ? rkAsmInstruction : rkInstruction);
    r.Ints[1] = opcode;
    r.Ints[2] = line;
    r.Ints[5] = fileIndex;
    r.Strs[0] = first;
    r.Strs[1] = second;
    return r;
  }

  void WriteLabel(const std::string& name, int32_t line, int32_t fileIndex) {
    auto& r = Put(rkLabel);
    r.Strs[0] = name;
    r.Ints[2] = line;
    r.Ints[5] = fileIndex;
  }

  void WriteEmptyRecord() { Put(rkEmpty); }

  // rkGlobalRef for a RAM variable the function uses, rkConstRef for anything else.
  void WriteReference(const TIntermObj& object) {
    auto& r = Put(object.Storage == skRam ? rkGlobalRef : rkConstRef);
    r.Strs[0] = IsHidden(object) ? object.AsmName : object.Ident;
    r.Strs[1] = object.FileName;
    r.Strs[2] = object.AsmName;
    r.Ints[2] = object.Line;
  }

  void WriteFunctionEnd(const std::string& cName) {
    Put(rkFunctionEnd).Strs[0] = std::string(FunctionEndPrefix) + cName;
  }

  void WriteLine(const std::string& fileName, int32_t line, int32_t fileIndex) {
    auto& r = Put(rkLine);
    r.Strs[0] = fileName;
    r.Ints[2] = line;
    r.Ints[3] = fileIndex;
  }

  // Index of a file in the output's source-file table (rkSourceFile records, names compared
  // without folder and case); 0 when it is not there.
  int32_t FileIndexOf(const std::string& fileName) const {
    if (!FileTableKnown) {
      // Read once: scanning the whole output per symbol made large units quadratic.
      FileTable.clear();
      for (const TTVLStructure& r : Out)
        if (r.Kind() == rkSourceFile) FileTable.push_back(r.Strs[0]);
      FileTableKnown = true;
    }
    const std::string wanted = ExtractFileName(fileName);
    for (size_t i = 0; i < FileTable.size(); ++i)
      if (SameText(ExtractFileName(FileTable[i]), wanted)) return static_cast<int32_t>(i);
    return 0;
  }

 private:
  // Chains deeper than this are corrupt (cyclic); the writer stops following them.
  static constexpr int MaxDepth = 64;

  TTVLStructure& Put(int32_t kind) {
    if (Cursor == TNewTVLFile::npos) return Out.Add(kind);
    return Out.Insert(Cursor++, kind);
  }
  TTVLStructure& InsertAtFront(size_t position, int32_t kind) {
    if (Cursor != TNewTVLFile::npos) ++Cursor;
    return Out.Insert(position, kind);
  }
  size_t End() const { return Cursor == TNewTVLFile::npos ? Out.Count() : Cursor; }

  int32_t CodeOf(TIntermObj* node) const {
    if (!node) return tcVoid;
    return Types.CodeOf ? Types.CodeOf(node) : node->TypeCode;
  }
  int32_t SizeOf(TIntermObj* node) const {
    if (!node) return 0;
    return Types.SizeOf ? Types.SizeOf(node) : node->Size;
  }
  int32_t RecordCodeOf(TIntermObj* node) const { return RecordTypeCode(CodeOf(node)); }

  // The chain node that decides an object's type: declared objects, typedef names and plain
  // links pass through to it.
  static TIntermObj* TypeNode(TIntermObj* object) {
    for (int guard = 0; guard < 1000 && object; ++guard) {
      if (object->IsArray || object->IsFunction || object->NodeKind == nkPointer || object->NodeKind == nkTag ||
          object->BaseType == btBitGroup || object->BaseType == btBitField)
        return object;
      TIntermObj* next = object->TypeLink;
      if (!next || next == object) return object;
      if (next->NodeKind == nkTag && object->BaseType != btTypedefName) return object;
      object = next;
    }
    return object;
  }

  static TIntermObj* TagOf(TIntermObj* node) {
    if (!node || node->NodeKind == nkTag) return node;
    return node->TypeLink;
  }

  static bool PointeeIsConst(const TIntermObj* pointee) {
    for (int guard = 0; guard < 1000 && pointee; ++guard) {
      if (pointee->Qualifier & qlConst) return true;
      if (pointee->NodeKind == nkPointer || pointee->NodeKind == nkTag) return false;
      pointee = pointee->TypeLink;
    }
    return false;
  }

  TIntermObj* ResultOf(TIntermObj& function) const {
    if (function.ResultObj) return function.ResultObj;
    TIntermObj* node = TypeNode(&function);
    return node && node->IsFunction ? node->TypeLink : nullptr;
  }

  static const std::vector<TIntermObj*>& ParamsOf(TIntermObj& function) {
    if (!function.Params.empty()) return function.Params;
    TIntermObj* node = TypeNode(&function);
    return node ? node->Params : function.Params;
  }

  static int32_t ParameterPosition(const TIntermObj& variable) {
    if (variable.Role != roParameter) return -1;
    if (variable.Owner) {
      const auto& params = variable.Owner->Params;
      for (size_t i = 0; i < params.size(); ++i)
        if (params[i] == &variable) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(variable.Value);
  }

  TTVLStructure& WriteSymbol(int32_t kind, TIntermObj& object, int32_t owner, int32_t scope, int32_t position) {
    auto& r = Put(kind);
    r.Ints[1] = RecordCodeOf(&object);
    r.Ints[2] = object.Line;
    r.Ints[3] = owner;
    r.Ints[4] = scope;
    r.Ints[5] = FileIndexOf(object.FileName);
    r.Strs[0] = scope >= TVLScope::HiddenLocal ? object.AsmName : object.Ident;
    r.Strs[2] = object.AsmName;
    if (kind == rkConstant) {
      r.Ints[6] = SizeOf(&object);
      r.Strs[6] = std::to_string(object.Address);
    } else {
      r.Ints[6] = object.Address;
      if (position >= 0) r.Strs[3] = std::to_string(position);
      if (object.Qualifier & qlVolatile) r.Strs[4] = std::string(VolatileMark);
    }
    WriteContinuation(&object);
    return r;
  }

  // The rkDerivedType record and what follows it, for an object or node of a derived type.
  void WriteContinuation(TIntermObj* object, int depth = 0) {
    if (!object || depth > MaxDepth) return;
    const int32_t code = CodeOf(object);
    if (!TVLType::IsDerived(RecordTypeCode(code))) return;
    TIntermObj* node = TypeNode(object);
    auto& r = Put(rkDerivedType);
    r.Ints[1] = SizeOf(object);
    if (code == tcArray) {
      r.Ints[2] = node->Dims.empty() ? 0 : node->Dims[0];
      WriteTypeRecord(node->TypeLink, node->TypeLink, depth + 1);
    } else if (code == tcPointer) {
      TIntermObj* target = node->TypeLink;
      r.Ints[3] = CodeOf(target) == tcFunction ? TVLPointerTarget::Function
                  : PointeeIsConst(target)     ? TVLPointerTarget::Rom
                                               : TVLPointerTarget::Ram;
      WriteTypeRecord(target, target, depth + 1);
    } else {
      TIntermObj* tag = TagOf(node);
      r.Ints[2] = MemberListId(tag);
      WriteMemberList(tag, r.Ints[2], depth + 1);
    }
  }

  // An rkType record for a type node; `named` gives S0 and S2 (a member, or the node itself).
  void WriteTypeRecord(TIntermObj* node, TIntermObj* named, int depth) {
    if (depth > MaxDepth) return;
    auto& r = Put(rkType);
    if (named) {
      r.Strs[0] = named->Ident;
      r.Strs[2] = named->AsmName;
    }
    if (!node) {
      r.Ints[1] = TVLType::Void;
      return;
    }
    const int32_t code = CodeOf(node);
    if (code == tcFunction) {
      TIntermObj* function = TypeNode(node);
      TIntermObj* result = function->TypeLink;
      r.Ints[1] = RecordCodeOf(result);
      r.Ints[3] = NextFunctionTypeId();
      PendingFunctionTypes.push_back({function, r.Ints[3]});
      WriteContinuation(result, depth + 1);
      return;
    }
    r.Ints[1] = RecordTypeCode(code);
    if (code == tcBitGroup) {
      TIntermObj* group = TypeNode(node);
      const auto& fields = group->Enumerators.empty() ? group->Members : group->Enumerators;
      r.Ints[2] = static_cast<int32_t>(fields.size());
      r.Ints[3] = static_cast<int32_t>(group->Value);
      for (TIntermObj* field : fields) {
        auto& f = Put(rkEnumConst);
        f.Ints[1] = static_cast<int32_t>(field->Value);
        f.Ints[2] = CodeOf(field);
        f.Strs[0] = field->Ident;
        f.Strs[2] = field->AsmName;
      }
      return;
    }
    WriteContinuation(node, depth);
  }

  int32_t MemberListId(const TIntermObj* tag) {
    auto it = ListIds.find(tag);
    if (it != ListIds.end()) return it->second;
    if (NextListId == 0) {
      NextListId = 1;
      for (const TTVLStructure& r : Out)
        if (r.Kind() == rkMemberList && r.Ints[2] >= NextListId) NextListId = r.Ints[2] + 1;
    }
    return ListIds[tag] = NextListId++;
  }

  bool HasMemberList(int32_t id) const {
    if (!MemberListsKnown) {
      for (const TTVLStructure& r : Out)
        if (r.Kind() == rkMemberList) MemberListsWritten.insert(r.Ints[2]);
      MemberListsKnown = true;
    }
    return MemberListsWritten.count(id) > 0;
  }

  // The member list goes to the front of the list as one block, with the records its members
  // produced; lists written meanwhile for the members' own types have already moved ahead of it.
  void WriteMemberList(TIntermObj* tag, int32_t id, int depth) {
    if (!tag || HasMemberList(id)) return;
    const size_t start = End();
    const size_t movedBefore = MovedToFront;
    auto& head = Put(rkMemberList);
    head.Ints[1] = static_cast<int32_t>(tag->Members.size());
    head.Ints[2] = id;
    MemberListsWritten.insert(id);
    for (TIntermObj* member : tag->Members) {
      Put(rkMember);
      WriteTypeRecord(member, member, depth + 1);
    }
    const size_t first = start + (MovedToFront - movedBefore);
    const size_t count = End() - first;
    Out.MoveToFront(first, count);
    MovedToFront += count;
  }

  int32_t NextFunctionTypeId() {
    if (NextFunctionId == 0) {
      NextFunctionId = -1;
      for (const TTVLStructure& r : Out)
        if (r.Kind() == rkType && r.Ints[3] <= NextFunctionId) NextFunctionId = r.Ints[3] - 1;
    }
    return NextFunctionId--;
  }

  // The parameters of function types met in descriptors, as parameters owned by the type's
  // identity. They may name function types of their own, which are written in turn.
  void FlushFunctionTypes() {
    while (!PendingFunctionTypes.empty()) {
      auto [function, id] = PendingFunctionTypes.front();
      PendingFunctionTypes.erase(PendingFunctionTypes.begin());
      for (size_t i = 0; i < function->Params.size(); ++i) {
        TIntermObj* p = function->Params[i];
        const int32_t scope = IsHidden(*p) ? TVLScope::HiddenParameter : TVLScope::Parameter;
        WriteSymbol(rkVariable, *p, id, scope, static_cast<int32_t>(i));
      }
    }
  }

  // Packs initial-value bytes four to a record; I5 counts the valid ones.
  class BytePacker {
   public:
    explicit BytePacker(TTvlWriter& writer) : Writer(writer) {}
    void Put(uint8_t byte) {
      if (!Current || Used == 4) {
        Current = &Writer.Put(rkConstBytes);
        Used = 0;
      }
      Current->Ints[1 + Used] = byte;
      Current->Ints[5] = ++Used;
    }
    // The next byte starts a new record (an address element came between).
    void Break() { Current = nullptr; }

   private:
    TTvlWriter& Writer;
    TTVLStructure* Current = nullptr;
    int Used = 0;
  };

  void WriteInitialValue(TIntermObj& constant) {
    const int32_t code = CodeOf(&constant);
    if (IsArithmeticCode(code)) {  // one record with the four value bytes, I5 = 0
      auto& r = Put(rkConstBytes);
      for (int i = 0; i < 4; ++i) r.Ints[1 + i] = constant.ValueBytes[i];
      return;
    }
    BytePacker packer(*this);
    const bool aggregate = code == tcStruct || code == tcUnion;
    if (!constant.InitBytes.empty() && (aggregate || constant.InitList.empty())) {
      for (uint8_t b : constant.InitBytes) packer.Put(b);
      return;
    }
    if (!constant.InitList.empty() || code == tcArray || aggregate) {
      for (TIntermObj* element : constant.InitList) WriteElement(element, packer, 0);
      return;
    }
    // A pointer constant held as a plain value.
    const int32_t size = std::min(SizeOf(&constant), 4);
    for (int32_t i = 0; i < size; ++i) packer.Put(constant.ValueBytes[static_cast<size_t>(i)]);
  }

  void WriteElement(TIntermObj* element, BytePacker& packer, int depth) {
    if (depth > MaxDepth) return;
    if (!element || !element->IsConstant()) {
      packer.Break();
      Put(rkConstAddress);  // neither a value nor an address
      return;
    }
    if (element->Storage == skLiteral && element->TypeLink) {
      packer.Break();
      auto& r = Put(rkConstAddress);
      r.Ints[1] = SizeOf(element);
      const std::string& target = element->TypeLink->AsmName;
      r.Strs[0] = element->AsmName.compare(0, target.size(), target) == 0 && !element->AsmName.empty()
                      ? element->AsmName
                      : target;
      return;
    }
    if (!element->InitList.empty()) {
      for (TIntermObj* inner : element->InitList) WriteElement(inner, packer, depth + 1);
      return;
    }
    if (!element->InitBytes.empty()) {
      for (uint8_t b : element->InitBytes) packer.Put(b);
      return;
    }
    int32_t size = SizeOf(element);
    if (size <= 0) size = ScalarSizeOfCode(CodeOf(element));
    for (int32_t i = 0; i < size; ++i) packer.Put(i < 4 ? element->ValueBytes[static_cast<size_t>(i)] : 0);
  }

  struct PendingFunctionType {
    TIntermObj* Function;
    int32_t Id;
  };

  TNewTVLFile& Out;
  TTVLTypeQueries Types;
  std::unordered_map<const TIntermObj*, int32_t> ListIds;
  int32_t NextListId = 0;      // 0: not yet looked at the output
  int32_t NextFunctionId = 0;  // 0: not yet looked at the output
  size_t MovedToFront = 0;
  size_t Cursor = TNewTVLFile::npos;
  std::vector<PendingFunctionType> PendingFunctionTypes;
  mutable std::vector<std::string> FileTable;  // names of the rkSourceFile records, in order
  mutable bool FileTableKnown = false;
  mutable std::unordered_set<int32_t> MemberListsWritten;
  mutable bool MemberListsKnown = false;
};

}  // namespace dedavi
