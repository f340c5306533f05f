#pragma once
// "dedavic devices ...": writes device definitions and memory maps from gputils' device facts.

#include <string>
#include <vector>

namespace dedavi {

// The arguments after "devices"; returns the exit status (0 done, 1 failed, 2 usage error).
int RunDevicesCommand(const std::vector<std::string>& args);

}  // namespace dedavi
