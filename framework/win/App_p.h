// Inside the framework only.
#pragma once

namespace vmx::win {
// Settings every window-system instance of the program gets (style, fonts,
// translations, no quitting when the last window closes).
void SetupApplication();
// Test seam for runs of the whole program: actions (comma-separated) done to
// the main window once the message loop runs, a fifth of a second apart:
// "close" (the system menu's Close), "esc" (the Esc key), "click:ID".
void RunScriptedActions(const char* actions);
}  // namespace vmx::win
