#include "link/NewLinker.h"

namespace dedavi {

void TNewLinker::WriteVariableRecords() {}
void TNewLinker::WriteCallerTable() {}

}  // namespace dedavi
