// Placeholders for the passes that work on the output list; each moves to its own file.
#include "link/NewLinker.h"

namespace dedavi {

// --- PIC18 bank pass, jump shortening and constants in ROM
void TNewLinker::SelectBanks18() {}
void TNewLinker::ShortenJumps() {}
void TNewLinker::PlaceRomConstants(bool) {}

}  // namespace dedavi
