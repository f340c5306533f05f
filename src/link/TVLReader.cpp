/*
 * Rebuilds intermediate objects from a unit's records by walking them by index. BuildVariable,
 * BuildConstant and BuildFunction start at a symbol record and call BuildType, which reads the
 * rkDerivedType record after a pointer, struct, union or array record and recurses through
 * BuildTypeRecord, BuildFunctionType and MemberList for targets, elements and members. Member
 * lists and function types are cached by identity before they are filled, so a type that names
 * itself again gets the same object and recursion ends; MaxDepth bounds the rest. Only the first
 * failure is recorded, and each object-returning builder still returns an object, so callers go on
 * and check Corrupted afterwards.
 */
#include "link/TVLReader.h"

#include <algorithm>
#include <charconv>

#include "compiler/TVLRecordKinds.h"
#include "compiler/TVLTypeCodes.h"

namespace dedavi {

namespace {

// Accepts only text that is wholly a decimal int32: "12" gives true, while "12a", "+12", "" and
// out-of-range values give false.
bool ParseInt(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Fills the scalar fields from a front-end type code; void gets btVoid as its base in place of
// what CanonicalSpecifiers gives.
void GiveBasicType(TIntermObj* object, int32_t typeCode) {
  object->TypeCode = typeCode;
  object->Size = ScalarSizeOfCode(typeCode);
  auto [base, sign] = CanonicalSpecifiers(typeCode);
  object->BaseType = typeCode == tcVoid ? uint8_t{btVoid} : base;
  object->Signedness = sign;
}

// Only these three codes are sign-extended from 32 bits in BuildConstant; every other non-float
// code is zero-extended.
bool IsSignedCode(int32_t typeCode) { return typeCode == tcShort || typeCode == tcInt || typeCode == tcLong; }

}  // namespace

// The source-file table is read once, in record order, so a record's file index in Ints[5] maps to
// a name through FileNameOf.
TTvlReader::TTvlReader(const TNewTVLFile& records, TIntermObjOwner& owner) : Records(records), Owner(owner) {
  for (const TTVLStructure& r : Records)
    if (r.Kind() == rkSourceFile) Files.push_back(r.Strs[0]);
}

std::string TTvlReader::FileNameOf(int32_t index) const {
  // A negative index is clamped to the first entry; e.g. -1 gives Files[0], and an index equal to
  // Files.size() gives an empty name.
  if (index < 0) index = 0;
  return static_cast<size_t>(index) < Files.size() ? Files[static_cast<size_t>(index)] : std::string();
}

void TTvlReader::Fail(const std::string& what, size_t index) {
  // Keeps only the first problem, so later failures that follow from it do not hide the cause;
  // e.g. "a type record expected (record 7)".
  if (Problem.empty()) Problem = what + " (record " + std::to_string(index) + ")";
}

std::vector<std::pair<std::string, int32_t>> TTvlReader::CalleesOf(const std::string& cName) const {
  // The index is built on the first call and reused; CalleeIndex and CalleesIndexed are mutable so
  // this const method can fill them.
  if (!CalleesIndexed) {
    std::unordered_map<std::string, bool> ended;  // a "nil" callee ends a caller's list
    for (const TTVLStructure& r : Records) {
      // After a caller meets its "nil" record, its later rkCall records are skipped, so its list
      // holds only the edges before the first "nil".
      if (r.Kind() != rkCall || ended[r.Strs[0]]) continue;
      if (r.Strs[2] == NoCallee) {
        ended[r.Strs[0]] = true;
        continue;
      }
      // Strs[2] is the callee's name and Ints[3] the number on the edge; edges keep record order.
      CalleeIndex[r.Strs[0]].emplace_back(r.Strs[2], r.Ints[3]);
    }
    CalleesIndexed = true;
  }
  auto it = CalleeIndex.find(cName);
  // An unknown caller gets an empty list.
  return it == CalleeIndex.end() ? std::vector<std::pair<std::string, int32_t>>() : it->second;
}

const TTVLStructure* TTvlReader::DerivedAfter(size_t index) {
  // The continuation holding sizes and links must sit directly after the type record; otherwise
  // the reader is marked corrupted and the caller leaves the type partly filled.
  const TTVLStructure* d = At(index + 1);
  if (!d || d->Kind() != rkDerivedType) {
    Fail("a derived type without its continuation", index);
    return nullptr;
  }
  return d;
}

TIntermObj* TTvlReader::BuildVariable(size_t index) {
  // The object is created before the check, so a wrong record still yields an empty object rather
  // than null.
  TIntermObj* object = NewObject();
  const TTVLStructure* r = At(index);
  if (!r || (r->Kind() != rkVariable && r->Kind() != rkType)) {
    Fail("a variable or type record expected", index);
    return object;
  }
  object->Line = r->Ints[2];
  // Only variables take an address from Ints[6]; type records leave it unset.
  if (r->Kind() == rkVariable) object->Address = r->Ints[6];
  object->Ident = r->Strs[0];
  object->AsmName = r->Strs[2];
  object->FileName = FileNameOf(r->Ints[5]);
  int32_t code = r->Ints[1];
  // A negative code on a variable marks a register symbol: -100 becomes void, otherwise
  // NegativeCodeReplacement is used, or the absolute value when that is 0 (e.g. -5 becomes 5).
  const bool registerSymbol = code < 0 && r->Kind() == rkVariable;
  if (registerSymbol)
    code = code == -100 ? TVLType::Void : NegativeCodeReplacement != 0 ? NegativeCodeReplacement : -code;
  BuildType(object, code, index, 0);
  // Set after BuildType, so every register symbol ends as a pointer node whatever type it was
  // given.
  if (registerSymbol) object->NodeKind = nkPointer;
  if (r->Strs[4] == VolatileMark) object->Qualifier = qlVolatile;
  if (LinkerView && r->Kind() == rkVariable && r->Ints[4] >= TVLScope::HiddenLocal) object->StorageClass = scStatic;
  return object;
}

TIntermObj* TTvlReader::BuildTypeRecord(size_t index, int depth) {
  const TTVLStructure* r = At(index);
  // On a wrong record a void object is returned, so the pointer case can mark its target without a
  // null check.
  if (!r || (r->Kind() != rkType && r->Kind() != rkVariable)) {
    Fail("a type record expected", index);
    TIntermObj* object = NewObject();
    GiveBasicType(object, tcVoid);
    return object;
  }
  TIntermObj* object = NewObject();
  object->Line = r->Ints[2];
  object->Ident = r->Strs[0];
  object->AsmName = r->Strs[2];
  // The depth is passed on so nested element, target and member types count toward MaxDepth.
  BuildType(object, r->Ints[1], index, depth);
  if (r->Strs[4] == VolatileMark) object->Qualifier = qlVolatile;
  return object;
}

void TTvlReader::BuildType(TIntermObj* object, int32_t code, size_t index, int depth) {
  // Each nested step through a pointer target, array element, member or function result raises
  // depth by one; past MaxDepth the type stays unset and the file is marked corrupt.
  if (depth > MaxDepth) {
    Fail("types nested too deeply", index);
    return;
  }
  // The record itself is read only by the bit-field case; the other derived cases read the
  // continuation instead.
  const TTVLStructure& r = Records[index];
  switch (code) {
    case TVLType::Void:
    case TVLType::UChar:
    case TVLType::Short:
    case TVLType::UInt:
    case TVLType::Int:
    case TVLType::Long:
    case TVLType::Float:
    case TVLType::ULong:
      // Record codes are mapped to front-end codes before the scalar fields are filled.
      GiveBasicType(object, TypeCodeOfRecord(code));
      return;
    case TVLType::VarArgs:
      object->TypeCode = tcVarArgs;
      object->Size = 0;
      return;
    case TVLType::Pointer: {
      object->TypeCode = tcPointer;
      object->NodeKind = nkPointer;
      // The continuation gives the pointer's size in Ints[1] and its target kind in Ints[3]; the
      // target's own record follows at index + 2.
      const TTVLStructure* d = DerivedAfter(index);
      if (!d) return;
      object->Size = d->Ints[1];
      // A function target is read as a function type, which may be shared by identity; any other
      // target as a plain type record.
      TIntermObj* target = d->Ints[3] == TVLPointerTarget::Function ? BuildFunctionType(index + 2, depth + 1)
                                                                    : BuildTypeRecord(index + 2, depth + 1);
      // A ROM target is marked read-only and const on the target object, not on the pointer.
      if (d->Ints[3] == TVLPointerTarget::Rom) {
        target->Storage = skReadOnly;
        target->Qualifier = qlConst;
      }
      object->TypeLink = target;
      return;
    }
    case TVLType::Struct:
    case TVLType::Union: {
      const bool isUnion = code == TVLType::Union;
      object->TypeCode = isUnion ? tcUnion : tcStruct;
      object->BaseType = isUnion ? btUnion : btStruct;
      const TTVLStructure* d = DerivedAfter(index);
      if (!d) return;
      object->Size = d->Ints[1];
      // The continuation's Ints[2] names the member list by identity; the tag takes the
      // aggregate's codes and size so it describes the type by itself.
      TIntermObj* tag = MemberList(d->Ints[2], depth + 1);
      tag->TypeCode = object->TypeCode;
      tag->BaseType = object->BaseType;
      tag->Size = object->Size;
      object->TypeLink = tag;
      return;
    }
    case TVLType::BitGroup: {
      if (LinkerView) {
        // More than 8 bits in Ints[3] gives an unsigned int, else an unsigned char; e.g. a 12-bit
        // group gives tcUInt.
        GiveBasicType(object, r.Ints[3] > 8 ? tcUInt : tcUChar);
        return;
      }
      object->TypeCode = tcBitGroup;
      object->BaseType = btBitGroup;
      // Value keeps the group's bit width; the size is 2 bytes above 8 bits, else 1.
      object->Value = r.Ints[3];
      object->Size = r.Ints[3] > 8 ? 2 : 1;
      const int32_t count = r.Ints[2];
      size_t next = index + 1;
      // Each field is the next rkEnumConst record after the previous one, skipping any other
      // records between them; Ints[2] of the group says how many to take.
      for (int32_t n = 0; n < count; ++n) {
        while (next < Records.Count() && Records[next].Kind() != rkEnumConst) ++next;
        if (next >= Records.Count()) {
          Fail("a bit-field group with fewer fields than it counts", index);
          return;
        }
        const TTVLStructure& f = Records[next++];
        TIntermObj* field = NewObject();
        field->BaseType = btBitField;
        // A field's Ints[2] is used directly as a front-end type code, without TypeCodeOfRecord;
        // its Ints[1] becomes the field's Value.
        field->TypeCode = f.Ints[2];
        field->Size = ScalarSizeOfCode(f.Ints[2]);
        field->Value = f.Ints[1];
        field->Ident = f.Strs[0];
        field->AsmName = f.Strs[2];
        object->Enumerators.push_back(field);
      }
      return;
    }
    case TVLType::Array: {
      object->TypeCode = tcArray;
      object->IsArray = true;
      const TTVLStructure* d = DerivedAfter(index);
      if (!d) return;
      object->Size = d->Ints[1];
      // Only one dimension is kept: the count from the continuation's Ints[2].
      object->Dims = {d->Ints[2]};
      object->TypeLink = BuildTypeRecord(index + 2, depth + 1);
      return;
    }
    default:
      return;  // a type the format does not describe stays unset
  }
}

TIntermObj* TTvlReader::BuildFunctionType(size_t index, int depth) {
  const TTVLStructure* r = At(index);
  // A type record with a negative Ints[3] identity that was already read returns the same function
  // object, so repeated function pointers share one node.
  if (r && r->Kind() == rkType && r->Ints[3] < 0) {
    if (auto it = FunctionTypes.find(r->Ints[3]); it != FunctionTypes.end()) return it->second;
  }
  TIntermObj* function = NewObject();
  function->IsFunction = true;
  function->TypeCode = tcFunction;
  function->Size = 1;
  if (!r || r->Kind() != rkType) {
    Fail("a function type record expected", index);
    return function;
  }
  TIntermObj* result = NewObject();
  // The result type is built from this same record, one level deeper.
  BuildType(result, r->Ints[1], index, depth + 1);
  function->TypeLink = result;
  // Only identified function types get parameters and locals, gathered from the variables owned by
  // that identity.
  if (r->Ints[3] < 0) {
    FunctionTypes[r->Ints[3]] = function;  // before the parameters, which may name this type again
    CollectSymbols(function, r->Ints[3], depth + 1);
  }
  return function;
}

TIntermObj* TTvlReader::MemberList(int32_t identity, int depth) {
  // A second struct or union naming the same list identity shares this tag.
  if (auto it = MemberLists.find(identity); it != MemberLists.end()) return it->second;
  TIntermObj* tag = NewObject();
  tag->NodeKind = nkTag;
  MemberLists[identity] = tag;  // before the members, so a list that refers to itself ends
  // The head is found by a linear search from the first record for the rkMemberList with this
  // identity; its Ints[1] is the member count.
  size_t head = 0;
  while (head < Records.Count() && !(Records[head].Kind() == rkMemberList && Records[head].Ints[2] == identity))
    ++head;
  if (head >= Records.Count()) {
    Fail("member list " + std::to_string(identity) + " is missing", head);
    return tag;
  }
  const int32_t count = Records[head].Ints[1];
  size_t next = head + 1;
  // Each member's type record is the one right after the next rkMember marker; next then moves
  // past the marker, so for a count of 2 the first two markers after the head are used.
  for (int32_t n = 0; n < count; ++n) {
    while (next < Records.Count() && Records[next].Kind() != rkMember) ++next;
    if (next >= Records.Count()) {
      Fail("member list " + std::to_string(identity) + " has fewer members than it counts", head);
      return tag;
    }
    tag->Members.push_back(BuildTypeRecord(next + 1, depth + 1));
    ++next;
  }
  return tag;
}

void TTvlReader::CollectSymbols(TIntermObj* function, int32_t owner, int depth) {
  // Past MaxDepth no symbols are attached and no problem is recorded.
  if (depth > MaxDepth) return;
  // Every record is scanned for those whose Ints[3] names `owner`; record order gives the order of
  // locals.
  for (size_t k = 0; k < Records.Count(); ++k) {
    const TTVLStructure& r = Records[k];
    // In the linker view the scan stops at the first code label, so symbols after it are never
    // attached.
    if (LinkerView && r.Kind() == rkLabel) break;
    if (LinkerView && r.Kind() == rkConstant && r.Ints[3] == owner &&
        (r.Ints[4] == TVLScope::Local || r.Ints[4] == TVLScope::HiddenLocal)) {
      TIntermObj* c = BuildConstant(k);
      c->Role = roLocal;
      c->Owner = function;
      if (r.Ints[4] == TVLScope::HiddenLocal) c->StorageClass = scStatic;
      function->Locals.push_back(c);
      continue;
    }
    if (r.Kind() != rkVariable || r.Ints[3] != owner) continue;
    const int32_t scope = r.Ints[4];
    if (scope == TVLScope::Parameter || scope == TVLScope::HiddenParameter) {
      TIntermObj* p = BuildVariable(k);
      p->Role = roParameter;
      p->Owner = function;
      int32_t position = 0;
      // Strs[3] holds the position; when missing, unparsable or negative the parameter is
      // appended. The position is clamped to the current count, so position 3 with one parameter
      // so far lands second.
      if (!ParseInt(r.Strs[3], position) || position < 0) position = static_cast<int32_t>(function->Params.size());
      const size_t at = std::min(static_cast<size_t>(position), function->Params.size());
      function->Params.insert(function->Params.begin() + static_cast<std::ptrdiff_t>(at), p);
      // Value sums the parameter sizes; e.g. a one-byte and a two-byte parameter give 3.
      function->Value += p->Size;
    } else if (scope == TVLScope::Local || scope == TVLScope::HiddenLocal) {
      // Variables of any other scope owned by the function are ignored.
      TIntermObj* v = BuildVariable(k);
      v->Role = roLocal;
      v->Owner = function;
      function->Locals.push_back(v);
    }
  }
}

TIntermObj* TTvlReader::BuildFunction(size_t index) {
  TIntermObj* function = NewObject();
  function->IsFunction = true;
  function->TypeCode = tcFunction;
  function->Size = 1;
  const TTVLStructure* r = At(index);
  if (!r || r->Kind() != rkFunction) {
    Fail("a function record expected", index);
    return function;
  }
  function->Line = r->Ints[2];
  function->Address = r->Ints[6];
  function->Ident = r->Strs[0];
  function->AsmName = r->Strs[2];
  function->FileName = FileNameOf(r->Ints[5]);
  TIntermObj* result = NewObject();
  BuildType(result, r->Ints[1], index, 0);
  // The result is named from the function's assembler name and serves both as ResultObj and as
  // TypeLink.
  result->AsmName = ResultAsmName(function->AsmName);
  result->Role = roResult;
  function->ResultObj = result;
  function->TypeLink = result;
  // Functions own symbols through a non-negative Ints[3]; a negative value skips the scan.
  if (r->Ints[3] >= 0) CollectSymbols(function, r->Ints[3], 0);
  // Only callee names are kept; the edge number is dropped here.
  for (const auto& [callee, number] : CalleesOf(function->Ident)) function->AddCallee(callee);
  return function;
}

TIntermObj* TTvlReader::BuildConstant(size_t index) {
  TIntermObj* constant = NewObject();
  const TTVLStructure* r = At(index);
  if (!r || r->Kind() != rkConstant) {
    Fail("a constant record expected", index);
    return constant;
  }
  constant->Line = r->Ints[2];
  constant->Ident = r->Strs[0];
  constant->AsmName = r->Strs[2];
  constant->FileName = FileNameOf(r->Ints[5]);
  int32_t address = -1;
  // The address comes from the text in Strs[6], -1 when that is not a whole decimal number.
  constant->Address = ParseInt(r->Strs[6], address) ? address : -1;
  const int32_t code = r->Ints[1];
  BuildType(constant, code, index, 0);
  constant->Storage = skReadOnly;
  constant->Qualifier = qlConst;
  constant->Writable = false;
  // The record's Ints[6] replaces the size BuildType derived from the code.
  constant->Size = r->Ints[6];
  // Constants whose code is not arithmetic return without reading a value record.
  if (!IsArithmeticCode(TypeCodeOfRecord(code))) return constant;

  // The value must follow directly in an rkConstBytes record, as four bytes in Ints[1] to Ints[4],
  // least significant first.
  const TTVLStructure* bytes = At(index + 1);
  if (!bytes || bytes->Kind() != rkConstBytes) {
    Fail("a constant without its value", index);
    return constant;
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    constant->ValueBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes->Ints[1 + i]);
    // E.g. bytes 0x34, 0x12, 0, 0 build 0x1234.
    value |= static_cast<uint32_t>(bytes->Ints[1 + i] & 0xFF) << (8 * i);
  }
  // A UChar takes its first byte; a Float keeps only ValueBytes; e.g. bytes FF FF FF FF give -1
  // for int and 4294967295 for an unsigned code.
  if (code == TVLType::UChar)
    constant->Value = bytes->Ints[1];
  else if (code != TVLType::Float)
    constant->Value = IsSignedCode(constant->TypeCode) ? int64_t{static_cast<int32_t>(value)} : int64_t{value};
  return constant;
}

}  // namespace dedavi
