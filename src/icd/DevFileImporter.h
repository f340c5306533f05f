#pragma once
// Rebuilds a family of the device database from device description files (.DEV) that a user
// has from elsewhere. Only the keywords below are read; any other content is ignored, and a
// number that does not convert becomes 0.

#include <string>
#include <string_view>
#include <vector>

#include "icd/DeviceDatabaseEntry.h"

namespace dedavi {

// One line prepared for the keyword match: comment removed, upper case, reduced to the allowed
// characters and split into tokens; a continuation line starts with "~".
std::vector<std::string> PrepareDevLine(std::string_view line);

// Whether family `family` takes the description file of that name ("PIC16F877A.DEV"): the
// family's pattern and name test, without regard to case.
bool FamilyTakesDevFile(int family, std::string_view fileName);

// Fills a fresh entry from the text of one description file (the id is not derived here).
ADEVchipData ParseDevFile(std::string_view text, const std::string& family,
                          const std::string& name);

// The text listing of one entry (DefsList/<Name>.TXT).
std::string DeviceListing(const ADEVchipData& entry);

struct TDevImportResult {
  std::vector<ADEVchipData> Entries;
  std::vector<std::string> Problems;  // listings or family files that could not be written
};

// Imports family `family` from the description files in `devFolder` (names matching the family's
// pattern and name test, in case-blind order), derives the ids, writes a listing per device into
// `listFolder` when that folder exists and the family file into `defsFolder` when that exists.
TDevImportResult ImportDevFamily(int family, const std::string& devFolder,
                                 const std::string& defsFolder, const std::string& listFolder);

}  // namespace dedavi
