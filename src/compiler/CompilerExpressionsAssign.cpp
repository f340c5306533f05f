// Assignment: the checks and conversions of "left = right" (also used for arguments, return
// values, casts and local initializers), stores into bit-fields, and struct and union copies
// lowered to a counted byte loop.

#include <cmath>

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

namespace {

// Maps a byte size to an unsigned class: 1 or less is uchar, 2 is uint, anything larger is ulong.
// It is used for the copy counter and for the pointer steps.
int32_t UnsignedClassOfSize(int32_t size) { return size <= 1 ? tcUChar : size == 2 ? tcUInt : tcULong; }

// Range of an integral type code.
std::pair<double, double> RangeOf(int32_t code) {
  // tcShort has the range of a signed byte here. Any code not listed gets the signed 32-bit range.
  switch (code) {
    case tcUChar: return {0, 255};
    case tcShort: return {-128, 127};
    case tcUInt: return {0, 65535};
    case tcInt: return {-32768, 32767};
    case tcULong: return {0, 4294967295.0};
    default: return {-2147483648.0, 2147483647.0};
  }
}

int64_t Truncated(int64_t value, int32_t code) {
  // Integral codes go through TruncatedToCode. Any other code keeps the low 32 bits as a signed
  // 32-bit value.
  return IsIntegralCode(code) ? TruncatedToCode(value, code) : static_cast<int32_t>(value & 0xFFFFFFFFLL);
}

}  // namespace

void TDedavICompiler::AssignTo(TIntermObj* dest, TIntermObj* value, int64_t position) {
  if (!dest || !value) return;
  const int32_t destCode = Layout.CodeOf(dest);
  // Arrays are never assignment targets. A read-only destination is refused unless it is a
  // function result (roResult), so return values can be stored.
  if (destCode == tcArray || (!dest->Writable && dest->Role != roResult)) {
    Messages.ReportError(18, position, Name(dest));
    return;
  }
  AssignChecked(dest, value, position);
}

void TDedavICompiler::AssignChecked(TIntermObj* dest, TIntermObj* value, int64_t position) {
  if (value == Fake) {  // reported where it arose
    // An assignment is still emitted for the fake value, so the destination gets a value without a
    // second message.
    Mir().Assign(dest, value);
    return;
  }
  const int32_t destCode = Layout.CodeOf(dest);
  int32_t valueCode = Layout.CodeOf(value);
  if (valueCode == tcVoid) {
    Messages.ReportError(4, position, "Illegal expression with void");
    return;
  }
  if (value->BaseType == btStringLiteral && value->Storage == skLiteral) {
    // A string literal becomes its string's address, and that string is const when the destination
    // points to const. A function becomes its address, but only when stored into a pointer.
    const bool toConst = destCode == tcPointer && Layout.PointeeIsConst(PointeeOf(dest));
    value = AddressConstant(StringValue(value, toConst), 0);
  } else if (valueCode == tcFunction) {
    if (destCode != tcPointer) {
      Messages.ReportError(7, position, "pointer" + Name(value), Name(dest));
      return;
    }
    value = AddressConstant(value, 0);
  }
  valueCode = Layout.CodeOf(value);
  if (destCode == tcStruct || destCode == tcUnion || valueCode == tcStruct || valueCode == tcUnion) {
    TIntermObj* destTag = TTypeLayout::TagOf(TTypeLayout::TypeNode(dest));
    TIntermObj* valueTag = TTypeLayout::TagOf(TTypeLayout::TypeNode(value));
    // Aggregates are copied only between the same kind with the same tag; there is no conversion
    // between them.
    if (destCode != valueCode || destTag != valueTag) {
      Messages.ReportError(20, position, Name(value), Name(dest));
      return;
    }
    CopyBlock(dest, value);
    return;
  }
  // On PIC18 a value read through a global pointer into a destination no wider is stored
  // directly: the access register reads it on the way. Only a plain copy does that; a
  // bit-field store or a float conversion reads its operand like any other operation.
  const bool direct = Family() == TFamily::Pic18 && value->Indirect && value->Storage != skLiteral &&
                      value->Indirect->Role == roGlobal && !IsBitField(value) && !IsBitField(dest) &&
                      IsFloatCode(destCode) == IsFloatCode(valueCode) &&
                      !Layout.PointeeIsConst(PointeeOf(value->Indirect)) &&
                      Layout.SizeOf(value) >= Layout.SizeOf(dest);
  // Any other value is loaded as an operand (through a pointer, or out of a bit-field) before
  // conversion.
  if (!direct) value = Operand(value);
  // A null result means ConvertForAssign already emitted the store as a Cast, or reported an
  // error, so nothing is left to do.
  value = ConvertForAssign(dest, value, position);
  if (!value) return;
  if (IsBitField(dest)) {
    StoreBitField(dest, value);
    return;
  }
  Mir().Assign(dest, value);
}

// Integer and float conversions and the pointer checks. Null when nothing is left to store
// (a conversion already stored, or an error).
TIntermObj* TDedavICompiler::ConvertForAssign(TIntermObj* dest, TIntermObj* value, int64_t position) {
  const int32_t destCode = Layout.CodeOf(dest), valueCode = Layout.CodeOf(value);
  const bool constant = value->Storage == skLiteral && !IsAddressConstant(value);
  if (IsFloatCode(destCode) && IsIntegralCode(valueCode)) {
    // An integer constant stored into a float is folded to a float constant.
    if (constant) return FloatConstant(static_cast<double>(value->Value));
    Mir().Cast(dest, value);
    return nullptr;
  }
  if (IsIntegralCode(destCode) && IsFloatCode(valueCode)) {
    if (constant) {
      // The constant is truncated toward zero and checked against the destination's range. For
      // example, 300.9 into tcUChar gives 300 > 255 and an error, while 255.9 gives 255. A NaN
      // fails both comparisons and is reported too.
      const double real = std::trunc(value->FloatValue());
      const auto [low, high] = RangeOf(destCode);
      if (!(real >= low && real <= high)) {
        Messages.ReportError(4, position, "Out of range");
        return nullptr;
      }
      return ValueConstant(destCode, static_cast<int64_t>(real), 0, false);
    }
    // Into a bit-field, the cast goes to a temporary of the field's code, so StoreBitField can
    // then mask it into the group.
    if (IsBitField(dest)) {
      TIntermObj* temp = NewTempOfCode(destCode);
      Mir().Cast(temp, value);
      return temp;
    }
    Mir().Cast(dest, value);
    return nullptr;
  }
  if (destCode == tcPointer) {
    if (valueCode == tcPointer) {
      // PointerCompatibility result 2 is an error and 1 is a hint, both only outside a cast. Any
      // other result is accepted silently.
      switch (PointerCompatibility(dest, value)) {
        case 2:
          if (!InCast) {
            Messages.ReportError(11, position, "illegal pointer conversion: [" + Name(value) + "] to ",
                                 "[" + Name(dest) + "]");
            return nullptr;
          }
          break;
        case 1:
          if (!InCast) Messages.ReportHint(4, "suspicious pointer conversion");
          break;
        default: break;
      }
      return value;
    }
    if (!IsIntegralCode(valueCode)) {
      Messages.ReportError(7, position, "can not convert to pointer");
      return nullptr;
    }
    // 0 is the null pointer.
    if (!InCast && !(constant && value->Value == 0))
      Messages.ReportHint(4, "implicit cast of integral value to pointer");
    return value;
  }
  if (valueCode == tcPointer) {
    // A pointer into a float is an error. A pointer into an integer is accepted, with a hint
    // outside casts.
    if (IsFloatCode(destCode)) {
      Messages.ReportError(11, position, "illegal pointer conversion to ", "double");
      return nullptr;
    }
    if (!InCast) Messages.ReportHint(11, "pointer conversion  to ", "int type");
    return value;
  }
  if (constant && IsIntegralCode(destCode) && IsIntegralCode(valueCode) && destCode != valueCode) {
    // A constant is stored in the destination's width.
    const int64_t converted = Truncated(value->Value, destCode);
    if (converted != value->Value || Layout.SizeOf(value) > Layout.SizeOf(dest)) return value;
  }
  return value;
}

// The byte (or two bytes) of a bit-field's group that hold the field, as a plain unsigned value.
TIntermObj* TDedavICompiler::BitFieldUnit(TIntermObj* field, int32_t code) {
  // Makes a plain unsigned object under the field's name and pointer. It shares the field's role,
  // owner and volatility, so masks and loads address the group itself.
  TIntermObj* unit = NewObject();
  MakeLiteralConstant(*unit, code);
  unit->Storage = skRam;
  unit->Writable = field->Writable;
  unit->AsmName = field->AsmName;
  unit->Ident = field->Ident;
  unit->Indirect = field->Indirect;
  unit->Role = field->Role;
  unit->Owner = field->Owner;
  unit->Qualifier = field->Qualifier & qlVolatile;
  return unit;
}

// A bit-field is stored into its group with masks; a one-bit field from a variable with a bit
// store.
void TDedavICompiler::StoreBitField(TIntermObj* field, TIntermObj* value) {
  // For example, Value 203 with a one-byte group gives position 2 and width 3. That means
  // fieldMask 7, mask 0x1C, and the group keeps the bits 0xE3.
  int64_t position = field->Value / 100;
  const int64_t width = field->Value % 100;
  if (position >= 8) position -= 8;
  const int32_t code = Layout.CodeOf(field) == tcUInt ? tcUInt : tcUChar;
  const int64_t unitMask = code == tcUInt ? 0xFFFF : 0xFF;
  const int64_t fieldMask = width >= 63 ? -1 : (int64_t{1} << width) - 1;
  const int64_t mask = (fieldMask << position) & unitMask;
  TIntermObj* group = BitFieldUnit(field, code);
  group->Writable = true;
  // A one-bit field set from a non-constant value becomes a single SetBit on the field.
  if (width == 1 && !(value->Storage == skLiteral && !IsAddressConstant(value))) {
    Mir().SetBit(field, value);
    return;
  }
  // A group reached through a pointer is loaded, changed in a temporary and stored back whole;
  // masks and single-bit stores in place need the group's own name.
  TIntermObj* unit = group;
  if (group->Indirect) {
    unit = NewTempOfCode(code);
    Mir().Deref(unit, group);
  }
  // The keep mask clears exactly the field's bits within the group before the new bits are ORed
  // in.
  StoreIntoUnit(unit, value, code, position, fieldMask, ~mask & unitMask);
  if (unit != group) Mir().Assign(group, unit);
}

// group = (group & keepMask) | (value & fieldMask) << position.
void TDedavICompiler::StoreIntoUnit(TIntermObj* group, TIntermObj* value, int32_t code, int64_t position,
                                    int64_t fieldMask, int64_t keepMask) {
  const bool constant = value->Storage == skLiteral && !IsAddressConstant(value);
  if (constant) {
    // For example, storing 5 at position 2 with width 3 gives (5 & 7) << 2 = 0x14, so the code
    // emits group &= 0xE3 and then group |= 0x14. A zero field value skips the OR.
    const int64_t bits = ((value->Value & fieldMask) << position) & (code == tcUInt ? 0xFFFF : 0xFF);
    Mir().And(group, group, ValueConstant(code, keepMask, 0, false));
    Mir().Last()->TypeClass = code;
    if (bits) {
      Mir().Or(group, group, ValueConstant(code, bits, 0, false));
      Mir().Last()->TypeClass = code;
    }
    return;
  }
  TIntermObj* bits = NewTempOfCode(code);
  // The value is masked before shifting, so its extra high bits cannot spill into neighbouring
  // fields.
  Mir().And(bits, value, ValueConstant(code, fieldMask, 0, false));
  Mir().Last()->TypeClass = code;
  if (position) {
    TIntermObj* shifted = NewTempOfCode(code);
    Mir().Shl(shifted, bits, ValueConstant(tcUChar, position, 0, false));
    Mir().Last()->TypeClass = code;
    bits = shifted;
  }
  Mir().And(group, group, ValueConstant(code, keepMask, 0, false));
  Mir().Last()->TypeClass = code;
  Mir().Or(group, group, bits);
  Mir().Last()->TypeClass = code;
}

// dest = source for structs and unions: a counted loop over the bytes.
void TDedavICompiler::CopyBlock(TIntermObj* dest, TIntermObj* source) {
  // When the destination is the function's own result, the copy goes through the local named with
  // the function's AsmName plus "_su_adr".
  if (Function && dest == Function->ResultObj) {
    // The function's own result lives where the caller's address points.
    for (TIntermObj* local : Function->Locals)
      if (local->AsmName == Function->AsmName + "_su_adr") {
        TIntermObj* through = NewObject();
        through->CopyType(*dest);
        through->Indirect = local;
        through->Storage = skRam;
        through->Writable = true;
        through->Ident = "*" + local->Ident;
        dest = through;
        break;
      }
  }
  // The counter starts at the destination's byte count. The loop body comes before the counter
  // test, so each pass copies one byte and then decrements.
  TIntermObj* size = Literals.ConstantOfValue(Layout.SizeOf(dest));
  TIntermObj* counter = NewTempOfCode(UnsignedClassOfSize(Layout.SizeOf(size)));
  Mir().Assign(counter, size);

  TIntermObj* byteType = NewObject();
  MakeLiteralConstant(*byteType, tcUChar);
  byteType->Storage = skRam;
  byteType->Writable = true;
  // The source counts as read-only when it is reached through a pointer to const, or when it is
  // stored read-only. Its byte type is then const-qualified.
  const bool sourceInRom = source->Indirect ? Layout.PointeeIsConst(PointeeOf(source->Indirect))
                                            : source->Storage == skReadOnly;
  TIntermObj* constByte = byteType;
  if (sourceInRom) {
    constByte = NewObject();
    constByte->CopyType(*byteType);
    constByte->Qualifier = qlConst;
  }
  // Each pointer temporary starts from the object's pointer when it is indirect, and from its
  // address otherwise.
  auto addressOf = [&](TIntermObj* object, TIntermObj* elementType) {
    TIntermObj* pointer = NewTemp(PointerTo(elementType));
    if (object->Indirect)
      Mir().Assign(pointer, object->Indirect);
    else
      Mir().Assign(pointer, AddressConstant(object, 0));
    return pointer;
  };
  TIntermObj* d = addressOf(dest, byteType);
  TIntermObj* s = addressOf(source, constByte);
  const std::string loop = NewLabel();
  auto through = [&](TIntermObj* pointer) {
    TIntermObj* byte = NewObject();
    MakeLiteralConstant(*byte, tcUChar);
    byte->Storage = skRam;
    byte->Writable = true;
    byte->Indirect = pointer;
    byte->Ident = "*" + pointer->Ident;
    return byte;
  };
  // Register objects are global objects named as they are. With no type they are volatile unsigned
  // chars, as used for the POSTINC accesses.
  auto registerObject = [&](const std::string& name, TIntermObj* type) {
    TIntermObj* reg = NewObject();
    if (type) {
      reg->CopyType(*type);
    } else {
      MakeLiteralConstant(*reg, tcUChar);
      reg->Qualifier = qlVolatile;
    }
    reg->Storage = skRam;
    reg->Writable = true;
    reg->Ident = reg->AsmName = name;
    reg->Role = roGlobal;
    return reg;
  };
  // On PIC18 with a source in RAM, FSR0L and FSR1L are loaded with the source and destination
  // addresses. Each POSTINC1 = POSTINC0 then copies one byte and advances both registers, so no
  // explicit pointer steps are needed.
  const bool byRegisters = Family() == TFamily::Pic18 && !sourceInRom;
  if (byRegisters) {
    Mir().Assign(registerObject("FSR0L", s), s);
    Mir().Assign(registerObject("FSR1L", d), d);
    Mir().Label(loop);
    Mir().Assign(registerObject("POSTINC1", nullptr), registerObject("POSTINC0", nullptr));
  } else {
    Mir().Label(loop);
    TIntermObj* byte = NewTempOfCode(tcUChar);
    Mir().Deref(byte, through(s));
    Mir().Assign(through(d), byte);
  }
  Mir().Sub(counter, counter, Literals.ConstantOfValue(1));
  Mir().Last()->TypeClass = Layout.CodeOf(counter);
  if (!byRegisters) {
    // Otherwise both pointers advance by one byte, with a type class that follows each pointer's
    // size.
    Mir().Add(d, d, Literals.ConstantOfValue(1));
    Mir().Last()->TypeClass = UnsignedClassOfSize(Layout.SizeOf(d));
    Mir().Add(s, s, Literals.ConstantOfValue(1));
    Mir().Last()->TypeClass = UnsignedClassOfSize(Layout.SizeOf(s));
  }
  Mir().IfGoto(counter, loop);
}

}  // namespace dedavi
