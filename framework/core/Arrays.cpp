#include "framework/core/Arrays.h"

namespace vmx {
long g_arrayAddsBeforeFailure = -1;
}
