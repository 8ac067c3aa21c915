#pragma once

// The program keeps no files, settings or logs of its own, and what the toolkit and
// the system would keep for it is turned away here, before the first window:
// - Qt's file dialog records its folders, history and view in settings whenever one
//   is destroyed (QtProject.conf): settings files go to a folder that cannot exist,
//   one inside the program's own file, so none is ever written. (On Windows those
//   settings are registry keys, which no path moves: the exports ask through the
//   system's own dialog there, see SaveFileDialog.)
// - a crash would leave a core file holding whatever memory held, the password
//   among it: where the system has core files, the process makes none.
namespace NoFilesKept {

// Once, after the application object exists and before any window.
void apply();

} // namespace NoFilesKept
