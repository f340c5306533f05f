#include "link/NewLinker.h"

namespace dedavi {

void TNewLinker::CopyCode() {}
void TNewLinker::CopyFunction(TLinkerIntermediateObj*, const std::string&) {}
void TNewLinker::InsertIniCalls(size_t) {}
std::string TNewLinker::UnitLabelOf(const std::string&) const { return ""; }

}  // namespace dedavi
