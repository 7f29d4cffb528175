// Inside the framework only.
#pragma once

namespace vmx::win {
// Settings every window-system instance of the program gets (style, fonts,
// translations, no quitting when the last window closes).
void SetupApplication();
// Test seam for runs of the whole program: actions (comma-separated), each a
// fifth of a second after the one before and once what it acts on is open:
// to the main window "close" (the system menu's Close), "esc" (the Esc key),
// "click:ID"; "enter" (the Enter key) to the modal dialog open; "box" prints
// the open message box's text to stderr ("box: TEXT") and closes it with OK.
// Started before InitInstance, so a box at start-up can be answered.
void RunScriptedActions(const char* actions);
}  // namespace vmx::win
