#pragma once
// Reading a device memory map (.tlk). Only lines whose trimmed text begins with "#pragma" count;
// the rest of each such line is tokenized as C, and the directives are read from that one token
// stream. Directive words compare without regard to case; a word that is no directive is skipped;
// parentheses and commas are expected but their absence is not reported; nothing is reported.

#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

class TMcuInfo;

// Adds the directives of `text` to `map` (the caller resets it first).
void ReadMemoryMap(std::string_view text, TMcuInfo& map);

// The token texts of the kept pragma lines as the C tokenizer reads them, blanks and comments
// dropped.
std::vector<std::string> TokenizeMapText(std::string_view text);

}  // namespace dedavi
