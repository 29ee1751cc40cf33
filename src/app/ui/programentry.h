#pragma once
// Creates every window of the program in its fixed order, runs the event
// loop, and destroys the windows newest first, the main window last (so the
// other windows have written their settings before the main window frees
// the settings object).

#include <QString>

// `startDir`: the contest folder. Returns the process exit code.
int ProgramEntry(int &argc, char **argv, const QString &startDir = QString());

// Creates the 29 windows in order (the application must exist); exposed for tests.
void CreateWindows();
void DestroyWindows();
