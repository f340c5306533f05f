// Placeholders for the passes that work on the output list; each moves to its own file.
#include "link/NewLinker.h"

namespace dedavi {

// --- bank selection, ROM placement, addresses
void TNewLinker::ClearPlacementPasses() {
  Labels.clear();
  CodeEnd = 0;
}
void TNewLinker::SelectBanks() {}
void TNewLinker::ShortenJumps() {}
void TNewLinker::PlaceRomConstants(bool) {}
void TNewLinker::PlaceFunctions() {}
void TNewLinker::InsertResetVector() {}
void TNewLinker::ResolveLabels() {}
int TNewLinker::ComputeSizes() { return 0; }
TLinkerIntermediateObj* TNewLinker::FindCallTarget(const std::string&) { return nullptr; }
int32_t TNewLinker::LabelAddress(const std::string&) { return -1; }
std::optional<TLinkedConstant> TNewLinker::FindConstant(const std::string&, const std::string&) { return std::nullopt; }
std::optional<TLinkedConstant> TNewLinker::FindConstantByAsmName(const std::string&) { return std::nullopt; }
int32_t TNewLinker::FunctionRomAddress(const std::string&) { return -1; }

}  // namespace dedavi
