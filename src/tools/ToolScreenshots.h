#pragma once
// Images of the tool windows for `dedavi --screenshot`, each in a state a user would see.

#include <QString>

namespace dedavi {
class IUserPrompt;
struct TProjectInfo;
}  // namespace dedavi

namespace dedavi::tools {

// Writes <base>-terminal, -eeprom (only with a project), -7seg and -ascii with `suffix` and
// prints each file name; false when one could not be written.
bool ShootToolWindows(const QString& base, const QString& suffix, TProjectInfo* project, IUserPrompt& prompt);

}  // namespace dedavi::tools
