// Code insight's display texts: the descriptions of functions and objects in the completion
// list's formatting language, the type-and-name text of an object and the parameter hint.

#include "compiler/CCompilerNoEmit.h"

#include <algorithm>
#include <tuple>

namespace dedavi {

namespace {

// These markers are the completion list's formatting language; PlainText later strips the text up
// to kColumn and every bold marker using these same strings.
const std::string kBold = "\\style{+B}";
const std::string kPlain = "\\style{-B}";
const std::string kColumn = "\\column{}";

std::string Bold(const std::string& text) { return kBold + text + kPlain; }

// " \color{N} kind  \color{-N} \column{}"
std::string KindColumn(const char* colour, const char* kind) {
  // Example: KindColumn("4227140", "variable") gives " \color{4227140} variable  \color{-4227140}
  // \column{}", the coloured kind and then the column break that the type text follows.
  return std::string(" \\color{") + colour + "} " + kind + "  \\color{-" + colour + "} " + kColumn;
}

// An empty result tells TypeText that the node has no specifiers of its own, so it shows the
// canonical specifiers of the node's type code instead.
std::string BaseTypeName(uint8_t baseType) {
  switch (baseType) {
    case btVoid: return "void";
    case btChar: return "char";
    case btShort: return "short";
    case btInt: return "int";
    case btLong: return "long";
    case 6: return "float";
    case btDouble: return "double";
    default: return std::string();
  }
}

std::string QualifierText(uint8_t qualifier) {
  if (qualifier == qlConst) return " const";
  if (qualifier == qlVolatile) return " volatile";
  return std::string();
}

void RemoveAll(std::string& text, const std::string& what) {
  // Each search resumes at the erase point, so an occurrence that directly follows a removed one
  // is also caught.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

// Arrays, functions and pointers recurse into their element, return or pointee type, and scalar
// texts start with a space. Example: int a[3][4] gives " int \style{+B}a[3][4]\style{-B}", and a
// dimension of zero or less prints as "[]".
std::string TCCompilerNoEmit::TypeText(TIntermObj* object) {
  if (!object) return std::string();
  const int32_t code = Layout.CodeOf(object);
  if (code == tcArray) {
    TIntermObj* node = object->TypeLink;
    while (node && !node->IsArray) node = node->TypeLink;
    // A type code of array with no array node in the chain gives the text "error" rather than a
    // partial type.
    if (!node || node->Dims.empty()) return "error";
    std::string dims;
    for (; node && node->IsArray; node = node->TypeLink) {
      const int32_t dimension = node->Dims.empty() ? 0 : node->Dims[0];
      dims += "[" + (dimension > 0 ? std::to_string(dimension) : std::string()) + "]";
    }
    return TypeText(node) + " " + Bold(object->Ident + dims);
  }
  if (code == tcFunction) {
    TIntermObj* node = object->TypeLink;
    while (node && !node->IsFunction) node = node->TypeLink;
    std::string text = (!node || Layout.CodeOf(node->TypeLink) == tcVoid) ? "void" : TypeText(node->TypeLink);
    text += " " + Bold(object->Ident);
    // Parameters are listed by type only, because scalar texts carry no name. Without a function
    // node in the chain, the object's own Params are used.
    const std::vector<TIntermObj*>& params = node ? node->Params : object->Params;
    std::string list;
    for (TIntermObj* p : params) {
      p->Indirect = nullptr;
      if (!list.empty()) list += ", ";
      list += TypeText(p);
    }
    return text + "(" + list + ")";
  }
  if (code == tcPointer) {
    // Each pointer node adds a star. The text is const if the object is const-qualified, if any
    // pointer node is not writable, or if the pointee is const. Example: a pointer to a pointer to
    // char gives " char \style{+B}**\style{-B}".
    TIntermObj* node = object->NodeKind == nkPointer ? object : object->TypeLink;
    while (node && node->NodeKind != nkPointer) node = node->TypeLink;
    std::string stars;
    bool constant = (object->Qualifier & qlConst) != 0;
    for (; node && node->NodeKind == nkPointer; node = node->TypeLink) {
      stars += "*";
      if (!node->Writable) constant = true;
    }
    if (node && (node->Qualifier & qlConst)) constant = true;
    const std::string pointee = TypeText(node);
    // The pointee's own text may already say const.
    const bool saysConst = pointee.rfind(" const", 0) == 0;
    return (constant && !saysConst ? " const " : "") + pointee + " " + Bold(stars);
  }
  if (object->BaseType == btTypedefName) {
    for (TIntermObj* node = object->TypeLink; node; node = node->TypeLink)
      if (node->StorageClass == scTypedef) return node->Ident + " ";
    return "error ";
  }
  if (code == tcStruct) return "struct ";
  if (code == tcUnion) return "union ";
  if (code == tcVarArgs) return "...";
  if (IsArithmeticCode(code) || code == tcVoid) {
    uint8_t baseType = object->BaseType;
    uint8_t signedness = object->Signedness;
    // Enumerations and nodes without specifiers of their own show as the type they hold.
    if (BaseTypeName(baseType).empty()) std::tie(baseType, signedness) = CanonicalSpecifiers(code);
    std::string text = QualifierText(object->Qualifier);
    // For void, the qualifier is kept and the signedness is dropped.
    if (code == tcVoid) return text + " void";
    // The written signedness is completed before objects get it; "signed" is only worth saying
    // where it is not the default, on char.
    if (signedness == sgUnsigned) text += " unsigned";
    if (signedness == sgSigned && baseType == btChar) text += " signed";
    return text + " " + BaseTypeName(baseType);
  }
  if (object->TypeLink) return TypeText(object->TypeLink);
  return std::string();
}

void TCCompilerNoEmit::DescribeFunction(TIntermObj* function) {
  function->Description = KindColumn("8405060", "function") + TypeText(function);
  function->DisplayName = function->Ident;
}

void TCCompilerNoEmit::DescribeObject(TIntermObj* object) {
  const int32_t code = Layout.CodeOf(object);
  std::string rest = TypeText(object);
  if (code != tcArray) rest += " " + Bold(object->Ident);
  const bool variable = object->Storage == skRam;
  // An object not in RAM, with a type code up to tcLong, shows its value. Example: the macro SIZE
  // 12 gives " int \style{+B}SIZE\style{-B} = 12".
  if (!variable && code >= 0 && code <= tcLong) rest += " = " + std::to_string(object->Value);
  if (code == tcStruct)
    object->Description = KindColumn("4227140", "struct") + rest;
  else if (code == tcUnion)
    object->Description = KindColumn("4227140", "union") + rest;
  else if (variable)
    object->Description = KindColumn("4227140", "variable") + rest;
  else
    object->Description = KindColumn("2763429", "const") + rest;
  object->DisplayName = object->Ident;
}

void TCCompilerNoEmit::DescribeUnit() {
  for (const auto& [name, object] : Tables.Globals.Entries())
    if (name != "?fake") DescribeObject(object);
  for (const auto& [name, function] : Tables.Functions.Entries())
    if (function->Ident != "main" && function->Ident != "interrupt") DescribeFunction(function);
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    for (TIntermObj* p : function->Params) DescribeObject(p);
    for (TIntermObj* l : function->Locals) DescribeObject(l);
  }
}

void TCCompilerNoEmit::DescribeLibrary() {
  if (!LibraryFunctions) return;
  for (const auto& [name, function] : LibraryFunctions->Entries()) {
    // The first function found with a description ends the whole call, parameters and variables
    // included, on the assumption that an earlier call described them all.
    if (!function->Description.empty()) return;  // described at an earlier call
    if (function->Ident != "main" && function->Ident != "interrupt") DescribeFunction(function);
  }
  for (const auto& [name, function] : LibraryFunctions->Entries())
    for (TIntermObj* p : function->Params) DescribeObject(p);
  if (LibraryVariables)
    for (const auto& [name, object] : LibraryVariables->Entries()) DescribeObject(object);
}

std::string TCCompilerNoEmit::PlainText(const std::string& description) {
  std::string text = description;
  // Erases everything through the column marker plus the one character after it, which is the type
  // text's leading space. Example: " \color{..} variable  \color{-..} \column{} int
  // \style{+B}a\style{-B}" becomes "int a". Without a marker, only the bold markers go.
  if (const size_t at = text.find(kColumn); at != std::string::npos) text.erase(0, std::min(text.size(), at + kColumn.size() + 1));
  RemoveAll(text, kBold);
  RemoveAll(text, kPlain);
  return text;
}

std::string TCCompilerNoEmit::ParamHintText(const TIntermObj* function) {
  if (!function || function->Params.empty()) return "\"*no parmeters expected*\",";
  std::string hint;
  for (size_t i = 0; i < function->Params.size(); ++i) {
    // For parameters int a and char b the hint is "int a,","char b", so the comma between
    // parameters falls inside the quoted piece before it.
    hint += "\"" + PlainText(function->Params[i]->Description);
    hint += i + 1 < function->Params.size() ? ",\"," : "\",";
  }
  return hint;
}

}  // namespace dedavi
