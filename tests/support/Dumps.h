// Messages of the published families, built here from their published
// layouts and checksum rules, for the tests of the reader and its callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmx::test::dumps {

using Bytes = std::vector<std::uint8_t>;

// Roland: F0 41 dev model cmd body cs F7; cs makes body + cs a multiple of 128.
Bytes Roland(std::uint8_t device, const Bytes& model, std::uint8_t command, const Bytes& body);
// Yamaha bulk: F0 43 0n ff bh bl data cs F7; bh bl count the data; cs makes data + cs a multiple of 128.
Bytes Yamaha(std::uint8_t device, std::uint8_t format, const Bytes& data);
// A DX7 single voice (155 bytes of parameters, its name at 145) and a
// 32-voice bank (32 packed voices of 128 bytes, each name at 118).
Bytes Dx7Voice(const std::string& name);
Bytes Dx7Bank(const std::vector<std::string>& names);
// MIDI Tuning bulk dump: F0 7E dev 08 01 program name(16) 128 x (xx yy zz) cs F7,
// cs the XOR of every byte from 7E to the last data byte.
Bytes TuningDump(std::uint8_t device, std::uint8_t program, const std::string& name);
// Sample Dump data packet: F0 7E dev 02 packet 120 data cs F7, cs the XOR
// of the bytes from 7E to the last data byte.
Bytes SamplePacket(std::uint8_t device, std::uint8_t packet);

// The message with its byte at index flipped in its low bits (still a data byte).
Bytes Flipped(Bytes message, std::size_t index);
Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace vmx::test::dumps
