#include "platform/midi/VirtualSynth.h"

namespace vmx::midi {

namespace {
// Nothing it understands is longer than a voice dump.
constexpr std::size_t kLongestMessage = VirtualSynth::kDumpBytes;
constexpr BYTE kIdentityReply[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x7D, 0x56, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0xF7};

bool AnyDevice(BYTE dd) { return dd == 0x00 || dd == 0x7F; }
}  // namespace

VirtualSynth& TheVirtualSynth() {
  // Never destroyed: a driver thread may still reach it while the process exits.
  static VirtualSynth* synth = new VirtualSynth;
  return *synth;
}

std::vector<BYTE> VirtualSynth::FactoryVoice(int v) {
  std::vector<BYTE> data(kVoiceBytes);
  const char name[] = {'V', 'o', 'i', 'c', 'e', ' ', static_cast<char>('0' + (v + 1) / 10),
                       static_cast<char>('0' + (v + 1) % 10), ' ', ' '};
  for (std::size_t i = 0; i < 10; ++i) data[i] = static_cast<BYTE>(name[i]);
  for (std::size_t i = 10; i < kVoiceBytes; ++i)
    data[i] = static_cast<BYTE>((static_cast<std::size_t>(v) * 17 + i * 5 + (i * i) % 11) & 0x7F);
  return data;
}

BYTE VirtualSynth::Checksum(std::span<const BYTE> data) {
  unsigned sum = 0;
  for (const BYTE b : data) sum += b;
  return static_cast<BYTE>((0u - sum) & 0x7F);
}

void VirtualSynth::ResetBank() {
  std::lock_guard lock(m_mutex);
  m_bank.clear();
  for (int v = 0; v < kVoices; ++v) m_bank.push_back(FactoryVoice(v));
  m_message.clear();
  m_inSysEx = false;
}

std::vector<BYTE> VirtualSynth::DumpLocked(int v) const {
  std::vector<BYTE> d = {0xF0, kManufacturer, kModel, 0x00, 0x20, static_cast<BYTE>(v)};
  const auto& data = m_bank[static_cast<std::size_t>(v)];
  d.insert(d.end(), data.begin(), data.end());
  d.push_back(Checksum(data));
  d.push_back(0xF7);
  return d;
}

std::vector<BYTE> VirtualSynth::VoiceDump(int v) const {
  std::lock_guard lock(m_mutex);
  return DumpLocked(v);
}

std::vector<BYTE> VirtualSynth::Receive(std::span<const BYTE> bytes) {
  std::lock_guard lock(m_mutex);
  std::vector<BYTE> answer;
  for (const BYTE b : bytes) {
    if (b >= 0xF8) continue;
    if (b == 0xF0) {
      m_message.assign(1, b);
      m_inSysEx = true;
      m_tooLong = false;
    } else if (b == 0xF7) {
      if (!m_inSysEx) continue;
      m_inSysEx = false;
      if (m_tooLong) continue;
      m_message.push_back(b);
      const auto a = Answer(m_message);
      answer.insert(answer.end(), a.begin(), a.end());
    } else if (b & 0x80) {
      m_inSysEx = false;
    } else if (m_inSysEx) {
      if (m_message.size() + 1 < kLongestMessage)
        m_message.push_back(b);
      else
        m_tooLong = true;  // nothing it understands is this long
    }
  }
  return answer;
}

// Called with the lock held, for one whole message F0 ... F7.
std::vector<BYTE> VirtualSynth::Answer(const std::vector<BYTE>& m) {
  const std::size_t n = m.size();
  if (n == 6 && m[1] == 0x7E && AnyDevice(m[2]) && m[3] == 0x06 && m[4] == 0x01)
    return {std::begin(kIdentityReply), std::end(kIdentityReply)};
  if (n < 6 || m[1] != kManufacturer || m[2] != kModel || !AnyDevice(m[3])) return {};
  const BYTE command = m[4];
  if (command == 0x10 && n == 7 && m[5] < kVoices) return DumpLocked(m[5]);
  if (command == 0x11 && n == 6) {
    std::vector<BYTE> all;
    for (int v = 0; v < kVoices; ++v) {
      const auto d = DumpLocked(v);
      all.insert(all.end(), d.begin(), d.end());
    }
    return all;
  }
  if (command == 0x20 && n == kDumpBytes && m[5] < kVoices) {
    const std::span<const BYTE> data(m.data() + 6, kVoiceBytes);
    if (Checksum(data) == m[6 + kVoiceBytes]) m_bank[m[5]].assign(data.begin(), data.end());
  }
  return {};
}

}  // namespace vmx::midi
