// The dialog templates of the program, as data.
#pragma once

#include <vector>

#include "framework/win/DialogTemplate.h"

namespace vmx::res {
const std::vector<DialogTemplate>& DialogTemplates();
}  // namespace vmx::res
