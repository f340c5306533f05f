#pragma once
// `dedavi --screenshot FILE.png [PROJECT]`: opens the project, builds it and writes what a user
// would see (the main window with its messages, then stopped at a breakpoint with the debugging
// windows, then each tool window) as images, with no one at the screen.

#include <QString>

namespace dedavi::ide {

// Returns the program's exit status: 0 when the images were written.
int RunScreenshot(const QString& imagePath, const QString& project);

}  // namespace dedavi::ide
