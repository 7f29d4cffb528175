// Inside the framework only.
#pragma once

namespace vmx::win {
// Settings every window-system instance of the program gets (style, fonts,
// translations, no quitting when the last window closes).
void SetupApplication();
}  // namespace vmx::win
