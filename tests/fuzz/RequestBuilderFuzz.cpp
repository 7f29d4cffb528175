// Any file through the builder: every kind of every device, each parameter
// answered from a fixed script that includes a cancel.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "request/RequestCatalogue.h"
#include "request/RequestFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class ScriptedPrompt : public vmx::ParamPrompt {
 public:
  std::optional<std::int16_t> Ask(const vmx::ParamQuestion& q) override {
    VMX_FUZZ_CHECK(vmx::Utf8Length(q.label) >= 1 && vmx::Utf8Length(q.label) <= CRequestFile::kParamLabelChars);
    VMX_FUZZ_CHECK(q.pageStep != 0);
    VMX_FUZZ_CHECK(q.min <= q.max);  // some value can always be entered
    switch (m_asked++ % 5) {
      case 0: return q.min;
      case 1: return q.max;
      case 2: return static_cast<std::int16_t>((q.min + q.max) / 2);
      case 3: return std::nullopt;
      default: return static_cast<std::int16_t>(-1);
    }
  }

 private:
  unsigned m_asked = 0;
};

bool IsBuildFault(WORD id) {
  using namespace request_msg;
  for (const MessageRecord* row : {&kNoTerminator, &kNoParamKey, &kNoRangeDelimiter, &kNoLabel, &kNoLabelEnd, &kTooLong,
                                 &kBadRange})
    if (row->id == id) return true;
  return false;
}

void Build(CRequestFile& reader, const std::string& device, const std::string& kind) {
  const BYTE* request = reader.Assemble(device.c_str(), kind.c_str(), 0);
  if (request) {
    VMX_FUZZ_CHECK(reader.m_status.IsSuccess());
    const WORD length = reader.GetRequestLength();
    VMX_FUZZ_CHECK(length <= CRequestFile::kRequestBytes);
    VMX_FUZZ_CHECK(length > 0 || request[0] == 0);
    // Read every byte the caller may send, so the sanitizer sees the bounds.
    unsigned sum = 0;
    for (WORD i = 0; i < length; ++i) sum += request[i];
    VMX_FUZZ_CHECK(sum <= 255u * CRequestFile::kRequestBytes);
  } else {
    VMX_FUZZ_CHECK(reader.m_status.IsSuccess() || IsBuildFault(reader.m_status.record.id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vmx::fuzz::InputFile input;
  input.Write(data, size);

  CRequestFile reader;
  ScriptedPrompt prompt;
  reader.SetParamPrompt(&prompt);
  VMX_FUZZ_CHECK(reader.Open(input.Path()));
  std::vector<std::string> devices;
  while (const char* device = reader.NextDevice()) devices.emplace_back(device);
  for (const std::string& device : devices) {
    std::vector<std::string> kinds;
    while (const char* kind = reader.NextKind(device.c_str())) kinds.emplace_back(kind);
    for (const std::string& kind : kinds) Build(reader, device, kind);
    // An empty label names no definition.
    VMX_FUZZ_CHECK(!reader.Assemble(device.c_str(), "", 0) && reader.m_status.record.id == request_msg::kNoTerminator.id);
  }
  return 0;
}
