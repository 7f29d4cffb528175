// How a request definition asks for the value of one parameter. The parameter
// dialog implements it for the program; tests and other front ends bring their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vmx {

struct ParamQuestion {
  std::string label;       // upper case, at most 41 characters
  std::int16_t min = 0;    // the range, inclusive; the reader never asks with
  std::int16_t max = 0;    // min above max (that definition is a fault)
  std::int16_t pageStep = 1;  // (max - min) / 10 cut toward zero, or 1 when that is 0
  bool operator==(const ParamQuestion&) const = default;
};

class ParamPrompt {
 public:
  virtual ~ParamPrompt() = default;
  // A value within min..max, or nothing when the user cancelled.
  virtual std::optional<std::int16_t> Ask(const ParamQuestion& question) = 0;
};

// The page step a parameter dialog would choose for the range.
inline std::int16_t PageStepFor(std::int16_t min, std::int16_t max) {
  const int step = (static_cast<int>(max) - static_cast<int>(min)) / 10;
  return static_cast<std::int16_t>(step == 0 ? 1 : step);
}

}  // namespace vmx
