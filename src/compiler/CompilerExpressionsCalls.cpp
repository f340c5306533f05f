// Function calls: direct calls assign each argument to the callee's parameter block; calls
// through a pointer store the arguments through the argument-area address the pointer carries.

#include "compiler/DedavICompiler.h"

namespace dedavi {

TIntermObj* TDedavICompiler::CallFunction(TIntermObj* callee, int64_t position) {
  // A pointer whose value is known here (read from a constant table) calls its function directly.
  if (callee && callee->Storage == skLiteral && callee->NodeKind == nkPointer && callee->TypeLink &&
      Layout.CodeOf(callee->TypeLink) == tcFunction)
    callee = callee->TypeLink;
  const int32_t code = callee ? Layout.CodeOf(callee) : tcVoid;
  if (code == tcFunction) {
    if (IsLibraryRoutine(callee) && ReportMissingPeripheral(callee->Ident, position)) return FakeObject();
    Parser.Advance();
    std::vector<TIntermObj*> params = callee->Params;
    ParseArguments(callee, params, [&](size_t i) { return params[i]; }, position);
    TIntermObj* resultType = callee->ResultObj;
    TIntermObj* structResult = nullptr;
    TIntermObj* result = nullptr;
    if (resultType) {
      const int32_t resultCode = Layout.CodeOf(resultType);
      if (resultCode == tcStruct || resultCode == tcUnion)
        structResult = StructResultTemp(resultType);
      else
        result = CallResult(callee, resultType);
    } else {
      TIntermObj* node = TTypeLayout::TypeNode(callee);
      if (node && node->IsFunction && Layout.CodeOf(node->TypeLink) != tcVoid) Messages.ReportError(12, position);
    }
    Mir().Call(result, callee, callee->AsmName);
    if (Function)
      Function->AddCallee(callee->StorageClass == scStatic ? callee->AsmName : callee->Ident);
    if (structResult) return structResult;
    if (result) return result;
    return VoidValue(callee->Ident + "()");
  }
  if (code == tcPointer && Layout.CodeOf(PointeeOf(Operand(callee))) == tcFunction)
    return CallThroughPointer(callee, position);
  Messages.AddRecoveryToken(")");
  Messages.ReportError(4, position, code == tcPointer ? "pointer to function required" : "function required");
  if (Is(")")) Parser.Advance();
  return FakeObject();
}

// "(" arguments ")": each argument is assigned to its destination in order.
void TDedavICompiler::ParseArguments(TIntermObj* function, const std::vector<TIntermObj*>& params,
                                     const std::function<TIntermObj*(size_t)>& destination, int64_t position) {
  (void)function;
  size_t count = params.size();
  const bool variable = count > 0 && Layout.CodeOf(params.back()) == tcVarArgs;
  if (variable) --count;
  size_t given = 0;
  bool reported = false;
  const bool none = Is(")") || (IsKeyword("void") && Parser.Next.Text == ")");
  if (IsKeyword("void") && Parser.Next.Text == ")") Parser.Advance();
  while (!none && !AtEnd()) {
    const int64_t at = Parser.Current.Position;
    if (given < count) {
      TIntermObj* dest = destination(given);
      OpenNarrowing(dest);
      TIntermObj* value = ParseAssignmentExpression();
      AssignTo(dest, value, at);
      CloseNarrowing();
    } else {
      if (!variable && !reported) {
        Messages.ReportError(13, at);
        reported = true;
      }
      OpenNarrowing(nullptr);
      Operand(ParseAssignmentExpression());
      CloseNarrowing();
    }
    ++given;
    if (!Is(",")) break;
    Parser.Advance();
  }
  if (given < count) Messages.ReportError(14, Parser.Current.Position);
  if (!Is(")")) {
    Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
    return;
  }
  Parser.Advance();
  (void)position;
}

// The value of a call: a fresh object of the callee's result type, which the call defines.
TIntermObj* TDedavICompiler::CallResult(TIntermObj* callee, TIntermObj* resultType) {
  TIntermObj* result = NewObject();
  Layout.CodeOf(resultType);
  Layout.SizeOf(resultType);
  result->CopyType(*resultType);
  result->Storage = skRam;
  result->Writable = false;
  result->AsmName = result->Ident = ResultAsmName(callee->AsmName);
  result->Role = roResult;
  result->Owner = callee;
  return result;
}

// A struct or union result is written where STACK_3 points: the address of a temporary.
TIntermObj* TDedavICompiler::StructResultTemp(TIntermObj* resultType) {
  TIntermObj* temp = NewTemp(resultType);
  if (Function) {
    // Only its address appears in the instructions, so no temporary slot would ever be given to
    // it: it lives in the caller's frame as a local of its own.
    temp->Ident = "__sr" + std::to_string(++StructResultCounter);
    temp->AsmName = LocalAsmName(Prefix, temp->Ident);
    temp->Role = roLocal;
    temp->Writable = true;
    temp->Line = Function->Line;
    temp->FileName = Function->FileName;
    Function->Locals.push_back(temp);
  }
  TIntermObj* stack3 = NewTemp(PointerTo(resultType));
  stack3->AsmName = stack3->Ident = "STACK_3";
  stack3->Role = roGlobal;
  Mir().Assign(stack3, AddressConstant(temp, 0));
  return temp;
}

TIntermObj* TDedavICompiler::CallThroughPointer(TIntermObj* callee, int64_t position) {
  Parser.Advance();
  TIntermObj* pointer = Operand(callee);
  TIntermObj* functionNode = TTypeLayout::TypeNode(PointeeOf(pointer));
  const std::vector<TIntermObj*> params = functionNode ? functionNode->Params : std::vector<TIntermObj*>{};
  // The argument-area address is the pointer's last bytes.
  TIntermObj* byteType = NewObject();
  MakeLiteralConstant(*byteType, tcUChar);
  byteType->Storage = skRam;
  byteType->Writable = true;
  TIntermObj* areaType = PointerTo(byteType);
  TIntermObj* area = NewTemp(areaType);
  const int32_t areaOffset = Layout.SizeOf(pointer) - DataPointerSize(Family());
  if (Function && (pointer->Role == roTemporary || pointer->Role == roResult)) {
    // The optimizer renames temporaries but not the names of their bytes, so a pointer held in
    // one (an element of an array of function pointers, a returned pointer) is first kept in
    // the caller's frame, where its argument-area bytes have a name that stays.
    TIntermObj* kept = NewTemp(pointer);
    kept->Ident = "__fp" + std::to_string(++CallPointerCounter);
    kept->AsmName = LocalAsmName(Prefix, kept->Ident);
    kept->Role = roLocal;
    kept->Writable = true;
    kept->Line = Function->Line;
    kept->FileName = Function->FileName;
    Function->Locals.push_back(kept);
    Mir().Assign(kept, pointer);
    pointer = kept;
  }
  TIntermObj* areaBytes = pointer->Storage == skLiteral ? pointer : AliasOf(pointer, areaOffset, areaType);
  const bool hints = Messages.HintsEnabled();
  Messages.SetHintsEnabled(false);
  AssignTo(area, areaBytes, position);
  Messages.SetHintsEnabled(hints);
  std::vector<int32_t> offsets;
  int32_t offset = 0;
  for (TIntermObj* p : params) {
    offsets.push_back(offset);
    offset += Layout.SizeOf(p);
  }
  const int32_t areaClass = DataPointerSize(Family()) == 1 ? tcUChar : tcUInt;
  auto destination = [&](size_t i) {
    TIntermObj* at = area;
    if (offsets[i] != 0) {
      at = NewTemp(PointerTo(params[i]));
      Mir().Add(at, area, Literals.ConstantOfValue(offsets[i]));
      Mir().Last()->TypeClass = areaClass;
    }
    TIntermObj* argument = NewObject();
    Layout.CodeOf(params[i]);
    Layout.SizeOf(params[i]);
    argument->CopyType(*params[i]);
    argument->Indirect = at;
    argument->Storage = skRam;
    argument->Writable = true;
    argument->Ident = "*" + Name(at);
    return argument;
  };
  ParseArguments(nullptr, params, destination, position);
  TIntermObj* target = NewObject();
  target->CopyType(*functionNode);
  target->Indirect = pointer;
  target->Storage = skRam;
  target->Ident = "*" + Name(pointer);
  TIntermObj* resultType = functionNode ? functionNode->TypeLink : nullptr;
  TIntermObj* result = nullptr;
  TIntermObj* structResult = nullptr;
  const int32_t resultCode = resultType ? Layout.CodeOf(resultType) : tcVoid;
  if (resultCode == tcStruct || resultCode == tcUnion)
    structResult = StructResultTemp(resultType);
  else if (resultCode != tcVoid)
    result = CallResult(pointer, resultType);
  Mir().Call(result, target, "");
  if (Function) Function->AddCallee(kIndirectCallee);
  if (structResult) return structResult;
  if (result) return result;
  return VoidValue(Name(pointer) + "()");
}

// The value of a call of a void function: usable only where no value is needed.
TIntermObj* TDedavICompiler::VoidValue(const std::string& ident) {
  TIntermObj* nothing = NewObject();
  nothing->BaseType = btVoid;
  nothing->TypeCode = tcVoid;
  nothing->Size = 1;
  nothing->Storage = skLiteral;
  nothing->Writable = false;
  nothing->Ident = ident;
  return nothing;
}

}  // namespace dedavi
