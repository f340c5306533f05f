#include "link/NewLinker.h"

namespace dedavi {

void TNewLinker::WalkCallGraph() {}
void TNewLinker::WalkTree(TFunctionTree&, const std::string&) {}
void TNewLinker::CheckThreads() {}
void TNewLinker::CollectUnitInitialisers() {}
void TNewLinker::CheckRomSize() {}

}  // namespace dedavi
