// The core's host (foundation/host.h) on Qt: message boxes, file and colour dialogs, the
// clipboard under our own format names, the web browser, the beep and the end of the
// event loop. Installed once by the program after the application object exists.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace tessaly {

// The window the host's dialogs belong to; by default the active window.
using HostOwnerFn = std::function<QWidget*()>;

void InstallQtHost(HostOwnerFn owner = {});

// A filter of the core's form ("description\tpattern;pattern\t...", each pair ended by a
// tab) as a Qt name filter list ("description (pattern pattern);;..."). A description's own
// trailing "(...)" gives way to the patterns, and "*.*" becomes "*", which on this system
// is what matches every file.
QString QtNameFilters(const std::u16string& filter);

// Object names of the host's modal windows, for whoever must find them.
inline constexpr char kHostMessageBoxName[] = "hostmessagebox";
inline constexpr char kHostFileDialogName[] = "hostfiledialog";
inline constexpr char kHostColourDialogName[] = "hostcolourdialog";

}  // namespace tessaly
