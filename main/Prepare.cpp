#include "platform/Process.h"

// Before the program's static objects are built and before main, so that
// nothing the program starts can be handed one of descriptors 0-2.
__attribute__((constructor(101))) static void PrepareProcess() {
  vmx::FillClosedStandardDescriptors();
  vmx::IgnoreFileSizeSignal();
}
