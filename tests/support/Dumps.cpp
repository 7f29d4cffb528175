/*
 * Builds whole System-Exclusive messages in memory, from F0 to F7, with the checksum computed over
 * the bytes just laid down. Roland and Yamaha are general frames around data the caller gives; the
 * DX7 builders fill a data block and pass it to Yamaha, while the tuning and sample messages are
 * assembled in place and take an XOR check instead of a sum. Filler data is computed from the
 * index, so the same arguments give the same bytes.
 */
#include "tests/support/Dumps.h"

namespace vmx::test::dumps {

namespace {
// The outer % 128 matters when the sum is already a multiple of 128: 256 gives 128 - 0 = 128, then
// 0. A sum of 130 gives 126.
std::uint8_t SumCheck(const Bytes& bytes) {
  unsigned sum = 0;
  for (auto b : bytes) sum += b;
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}
std::uint8_t XorCheck(const Bytes& bytes, std::size_t from) {
  std::uint8_t x = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) x ^= bytes[i];
  return x & 0x7F;
}
// Pads a short name with spaces and cuts a long one at width. The writes are unchecked, so data
// must already hold at + width bytes.
void PutName(Bytes& data, std::size_t at, const std::string& name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) data[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
}
}  // namespace

Bytes Roland(std::uint8_t device, const Bytes& model, std::uint8_t command, const Bytes& body) {
  Bytes m = {0xF0, 0x41, device};
  m.insert(m.end(), model.begin(), model.end());
  m.push_back(command);
  m.insert(m.end(), body.begin(), body.end());
  m.push_back(SumCheck(body));
  m.push_back(0xF7);
  return m;
}

Bytes Yamaha(std::uint8_t device, std::uint8_t format, const Bytes& data) {
  // The length is split into two 7-bit halves, high first: 155 goes out as 1, 27 and 4096 as 32,
  // 0.
  Bytes m = {0xF0, 0x43, static_cast<std::uint8_t>(device & 0x0F), format,
             static_cast<std::uint8_t>(data.size() >> 7 & 0x7F), static_cast<std::uint8_t>(data.size() & 0x7F)};
  m.insert(m.end(), data.begin(), data.end());
  m.push_back(SumCheck(data));
  m.push_back(0xF7);
  return m;
}

Bytes Dx7Voice(const std::string& name) {
  Bytes data(155);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7) % 100);
  PutName(data, 145, name, 10);
  return Yamaha(0, 0x00, data);
}

Bytes Dx7Bank(const std::vector<std::string>& names) {
  Bytes data(4096);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 13 + i / 128) % 100);
  // Voices without a name get ten spaces, and names past the 32nd are ignored.
  for (std::size_t v = 0; v < 32; ++v) PutName(data, v * 128 + 118, v < names.size() ? names[v] : "", 10);
  return Yamaha(0, 0x09, data);
}

Bytes TuningDump(std::uint8_t device, std::uint8_t program, const std::string& name) {
  Bytes m = {0xF0, 0x7E, device, 0x08, 0x01, program};
  Bytes n(16);
  PutName(n, 0, name, 16);
  m.insert(m.end(), n.begin(), n.end());
  for (int key = 0; key < 128; ++key) {
    m.push_back(static_cast<std::uint8_t>(key));  // equal temperament: each key its own semitone
    m.push_back(0);
    m.push_back(0);
  }
  // Taken before F7 is appended, and from index 1, so neither F0 nor F7 enters the check.
  m.push_back(XorCheck(m, 1));
  m.push_back(0xF7);
  return m;
}

Bytes SamplePacket(std::uint8_t device, std::uint8_t packet) {
  Bytes m = {0xF0, 0x7E, device, 0x02, packet};
  for (int i = 0; i < 120; ++i) m.push_back(static_cast<std::uint8_t>((i * 11 + packet) & 0x7F));
  m.push_back(XorCheck(m, 1));
  m.push_back(0xF7);
  return m;
}

Bytes Flipped(Bytes message, std::size_t index) {
  message.at(index) ^= 0x01;
  return message;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vmx::test::dumps
