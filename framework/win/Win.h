// The window system's plain names, for code written against framework/win.
#pragma once

#include "framework/core/WinDefs.h"
