// The program's resources: dialog templates, strings and images.
#pragma once

namespace vmx::res {
// Registers the dialog templates and strings with the framework and makes
// the compiled-in images loadable. Call once before the first window.
void Install();
}  // namespace vmx::res
