#include "link/NewLinker.h"
#include "link/TVLReader.h"

namespace dedavi {

bool TNewLinker::LoadUnit(const std::string&) { return false; }
void TNewLinker::NoteLoaded(const std::string&, int32_t) {}
bool TNewLinker::InLoadedUnits(const std::string&) const { return false; }
TLinkerIntermediateObj* TNewLinker::BuildFunctionObject(TTvlReader&, const TNewTVLFile&, size_t) { return nullptr; }

}  // namespace dedavi
