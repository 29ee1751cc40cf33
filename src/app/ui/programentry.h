#pragma once
// Creates every window of the program in its fixed order, runs the event
// loop, and destroys the windows newest first, the main window last (so the
// other windows have written their settings before the main window frees
// the settings object).

#include <QString>
#include <memory>

namespace platform {
class SettingsRegistry;
}

// `startDir`: the contest folder. Returns the process exit code. SIGTERM,
// SIGINT, SIGHUP and SIGQUIT release the transmitter and end the program as
// its own close does (exit code 128 + the signal's number).
int ProgramEntry(int &argc, char **argv, const QString &startDir = QString());

// The program inside an existing application: start-up, the event loop and
// shutdown. `settings`: none for the user's settings file. Returns 1 when
// another copy of the program works in the contest folder, the log
// database could not be opened (its message has been shown), or the
// operator answered "Ні" when start-up found the database missing or empty
// beside files holding QSOs: the program then ends without writing any file.
int RunProgram(const QString &startDir,
               std::unique_ptr<platform::SettingsRegistry> settings = nullptr);

// Creates the 29 windows in order (the application must exist); exposed for
// tests. False when the main window could not open the log: then it is the
// only window made.
bool CreateWindows();
void DestroyWindows();
