#pragma once

#include <QString>
#include <optional>

// Whether the windowed program can show its window, asked before the application object exists:
// Qt's platform plug-in aborts the program on a display it cannot open, where the user should
// get a message instead. Main thread only.
namespace pellimor::DisplayCheck {

// Why no window can be shown, or nothing when one can: neither DISPLAY nor WAYLAND_DISPLAY is
// set, or none of those set can be opened (the X server accepting us, authorisation included;
// a Wayland compositor listening on its socket). A platform plug-in the user chose
// (QT_QPA_PLATFORM, or Qt's own "-platform" switch) is the user's affair: offscreen and the
// like need no display, and Qt reports on the others.
std::optional<QString> missingDisplay(int argc, const char* const* argv);

// The line that tells the user how to start the window on a virtual display, given why none can
// be shown: through the source tree's run command when the program runs where the build left
// it, else by its own name, with the Debian packages that bring xvfb-run.
QString virtualDisplayAdvice(const QString& why);

} // namespace pellimor::DisplayCheck
