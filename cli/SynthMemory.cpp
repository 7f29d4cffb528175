#include "cli/SynthMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "cli/CliCatalogue.h"
#include "platform/midi/VirtualSynth.h"
#include "platform/Folders.h"

namespace vmx::cli {

namespace {

// A bank file is 64 dumps of 136 bytes; anything much larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool BuiltinDevicesOff() {
  const char* b = std::getenv("VELMORAX_BUILTIN_MIDI");
  return b && std::string_view(b) == "0";
}

std::vector<BYTE> Bank() {
  std::vector<BYTE> bank;
  for (int v = 0; v < midi::VirtualSynth::kVoices; ++v) {
    const std::vector<BYTE> dump = midi::TheVirtualSynth().VoiceDump(v);
    bank.insert(bank.end(), dump.begin(), dump.end());
  }
  return bank;
}

}  // namespace

std::string SynthMemoryPath() {
  const std::string dir = UserStateDirectory();
  return dir.empty() ? dir : dir + "/virtual-synth.syx";
}

SynthMemory::SynthMemory(const Io& io) : m_io(io) {
  if (BuiltinDevicesOff()) return;
  m_path = SynthMemoryPath();
  if (m_path.empty()) return;
  std::ifstream f(m_path, std::ios::binary);
  std::vector<BYTE> bytes;
  if (f) {
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // The synth takes what it would take through its cable: voice dumps with
    // a correct checksum; anything else in the file is ignored.
    if (bytes.size() <= kMaxFileBytes) midi::TheVirtualSynth().Receive(bytes);
  }
  m_atStart = Bank();
}

SynthMemory::~SynthMemory() {
  if (m_path.empty()) return;
  const std::vector<BYTE> bank = Bank();
  if (bank == m_atStart) return;
  // Written beside it and renamed, so a crash leaves the old bank whole.
  std::error_code ec;
  const std::filesystem::path target(m_path);
  std::filesystem::create_directories(target.parent_path(), ec);
  const std::string temp = m_path + ".new";
  const int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    ok = ::write(fd, bank.data(), bank.size()) == static_cast<ssize_t>(bank.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), m_path.c_str()) == 0;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    m_io.Error(cli_msg::kSynthMemory, {m_path});
  }
}

}  // namespace vmx::cli
