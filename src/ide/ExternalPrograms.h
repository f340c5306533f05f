#pragma once
// The programs that sit beside the environment (bootloader, terminals, editors): the menu
// captions, the settings key of each program's path and where it lives by default.

#include <array>
#include <string>

namespace dedavi::ide {

struct TExternalProgram {
  const char* Caption;      // the menu command
  const char* Key;          // "ProgramPath_" + Key in the preferences
  const char* DefaultPath;  // below the program folder
};

inline constexpr std::array<TExternalProgram, 6> kExternalPrograms{{
    {"TavraBootloader", "Bootloader", "Tools/TavraBootloader/TavraBootloader"},
    {"HID Terminal", "HidTerminal", "Tools/USB Terminal/HIDterminal"},
    {"UDP Terminal", "UdpTerminal", "Tools/UDP Terminal/udpterminal"},
    {"MMC Card Terminal", "MmcTerminal", "Tools/MMC Terminal/MMCTerminal"},
    {"GLCD Bitmap Editor", "GlcdEditor", "Tools/Graphic LCD editor/glcd_editor"},
    {"LCD Custom Character", "LcdCharacter", "Tools/Custom LCD Character/lcd_char"},
}};

}  // namespace dedavi::ide
