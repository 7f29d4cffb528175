// A parameter prompt that answers from a script (and the scratch folder).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "request/ParamPrompt.h"
#include "request/RequestFile.h"
#include "tests/support/ScratchDir.h"

namespace vmx::test {

class ScriptedPrompt : public ParamPrompt {
 public:
  ScriptedPrompt() = default;
  ScriptedPrompt(std::initializer_list<std::optional<std::int16_t>> a) : answers(a) {}
  std::optional<std::int16_t> Ask(const ParamQuestion& q) override {
    asked.push_back(q);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<std::optional<std::int16_t>> answers;  // none left: cancel
  std::vector<ParamQuestion> asked;
};

inline std::vector<std::string> Devices(CRequestFile& f) {
  std::vector<std::string> out;
  while (const char* d = f.NextDevice()) out.emplace_back(d);
  return out;
}

inline std::vector<std::string> Kinds(CRequestFile& f, const std::string& device) {
  std::vector<std::string> out;
  while (const char* k = f.NextKind(device.c_str())) out.emplace_back(k);
  return out;
}

inline std::vector<int> Bytes(const BYTE* p, std::size_t n) {
  std::vector<int> out;
  for (std::size_t i = 0; p && i < n; ++i) out.push_back(p[i]);
  return out;
}

inline std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace vmx::test
