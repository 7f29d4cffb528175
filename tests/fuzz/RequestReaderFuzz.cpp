// Any file through the reader: every device, every kind of each.
#include <string>
#include <vector>

#include "platform/Text.h"
#include "request/RequestCatalogue.h"
#include "request/RequestFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vmx::fuzz::InputFile input;
  input.Write(data, size);

  CRequestFile reader;
  VMX_FUZZ_CHECK(reader.Open(input.Path()));
  // Kinds listed as each device comes (one pass for all devices), then asked
  // for by name (a search of its own): both find the same device line.
  std::vector<std::string> devices;
  std::vector<std::vector<std::string>> listed;
  while (const char* device = reader.NextDevice()) {
    VMX_FUZZ_CHECK(vmx::Utf8Length(device) <= CRequestFile::kNameChars);
    VMX_FUZZ_CHECK(reader.m_status.IsSuccess());
    devices.emplace_back(device);
    listed.emplace_back();
    while (const char* kind = reader.NextKind(device)) listed.back().emplace_back(kind);
  }
  for (std::size_t d = 0; d < devices.size(); ++d) {
    std::vector<std::string> kinds;
    while (const char* kind = reader.NextKind(devices[d].c_str())) {
      VMX_FUZZ_CHECK(kind[0] != '\0' && vmx::Utf8Length(kind) <= CRequestFile::kNameChars);
      kinds.emplace_back(kind);
    }
    // A device listed always has a device line; no kind means message 2.
    VMX_FUZZ_CHECK(!kinds.empty() ? reader.m_status.IsSuccess()
                                  : reader.m_status.record.id == request_msg::kNoDefinition.id);
    VMX_FUZZ_CHECK(kinds == listed[d]);
    VMX_FUZZ_CHECK(reader.HasDevice(devices[d].c_str()));
  }
  // A finished listing starts over.
  if (!devices.empty()) {
    const char* again = reader.NextDevice();
    VMX_FUZZ_CHECK(again && devices.front() == again);
  }
  return 0;
}
