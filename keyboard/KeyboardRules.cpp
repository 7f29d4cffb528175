#include "keyboard/KeyboardRules.h"

namespace vmx::keyboard {

const char* OctaveLabel(int octave) {
  static const char* const labels[] = {"C-", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"};
  const int i = octave + 2;
  return i >= 0 && i < 9 ? labels[i] : "";
}

}  // namespace vmx::keyboard
