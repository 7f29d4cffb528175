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
  std::vector<std::string> devices;
  while (const char* device = reader.NextDevice()) {
    VMX_FUZZ_CHECK(vmx::Utf8Length(device) <= CRequestFile::kNameChars);
    VMX_FUZZ_CHECK(reader.m_status.IsSuccess());
    devices.emplace_back(device);
  }
  for (const std::string& device : devices) {
    std::size_t kinds = 0;
    while (const char* kind = reader.NextKind(device.c_str())) {
      VMX_FUZZ_CHECK(kind[0] != '\0' && vmx::Utf8Length(kind) <= CRequestFile::kNameChars);
      ++kinds;
    }
    // A device listed always has a device line; no kind means message 2.
    VMX_FUZZ_CHECK(kinds > 0 ? reader.m_status.IsSuccess()
                             : reader.m_status.record.id == request_msg::kNoDefinition.id);
  }
  // A finished listing starts over.
  if (!devices.empty()) {
    const char* again = reader.NextDevice();
    VMX_FUZZ_CHECK(again && devices.front() == again);
  }
  return 0;
}
