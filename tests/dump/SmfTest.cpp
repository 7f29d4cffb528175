// MIDI files built here event by event: what each kind of file yields, with
// its times, and where each malformed one is refused.
#include <gtest/gtest.h>

#include <string>

#include "dump/Smf.h"
#include "tests/support/Dumps.h"

namespace {

using vmx::dump::ReadSmf;
using vmx::dump::SmfError;
using vmx::dump::SmfExpect;
using vmx::dump::TimedMessage;
using vmx::dump::WriteSmf;
using vmx::test::dumps::Bytes;
using vmx::test::dumps::Concat;

Bytes Number(std::uint32_t v) {
  Bytes groups;
  do {
    groups.insert(groups.begin(), static_cast<std::uint8_t>((v & 0x7F) | (groups.empty() ? 0 : 0x80)));
    v >>= 7;
  } while (v);
  return groups;
}

Bytes Be(std::uint32_t v, int bytes) {
  Bytes out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

Bytes Chunk(const char* type, const Bytes& body) {
  return Concat({Bytes(type, type + 4), Be(static_cast<std::uint32_t>(body.size()), 4), body});
}

Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  return Chunk("MThd", Concat({Be(format, 2), Be(tracks, 2), Be(division, 2)}));
}

// A track from its events, each a delta time and the event's bytes; the end
// of track is added.
Bytes Track(const std::vector<std::pair<std::uint32_t, Bytes>>& events, std::uint32_t endDelta = 0) {
  Bytes body;
  for (const auto& [delta, event] : events) body = Concat({body, Number(delta), event});
  return Chunk("MTrk", Concat({body, Number(endDelta), {0xFF, 0x2F, 0x00}}));
}

Bytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes out = Header(format, static_cast<std::uint16_t>(tracks.size()), division);
  for (const Bytes& t : tracks) out = Concat({out, t});
  return out;
}

// F0 / F7 events: the status, the length, the bytes.
Bytes Sx(std::uint8_t status, const Bytes& data) {
  return Concat({{status}, Number(static_cast<std::uint32_t>(data.size())), data});
}
Bytes Tempo(std::uint32_t micros) { return Concat({{0xFF, 0x51, 0x03}, Be(micros, 3)}); }

const Bytes kA = {0xF0, 0x43, 0x10, 0x01, 0xF7};
const Bytes kB = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
const Bytes kC = {0xF0, 0x7D, 0x01, 0xF7};
Bytes Body(const Bytes& m) { return Bytes(m.begin() + 1, m.end()); }

std::string Show(const std::vector<TimedMessage>& ms) {
  std::string s;
  for (const TimedMessage& m : ms) {
    s += "{" + std::to_string(m.micros) + (m.escape ? " escape" : "") + ":";
    for (const auto b : m.bytes) s += " " + std::to_string(b);
    s += "} ";
  }
  return s;
}

TEST(Smf, ReadsTheSystemExclusiveOfEachKindOfFile) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<TimedMessage> want;
  } cases[] = {
      {"format 0, running status between messages, kept across them",
       Smf(0, 96,
           {Track({{0, {0x90, 0x3C, 0x40}},
                   {0, Sx(0xF0, Body(kA))},
                   {48, {0x3E, 0x40}},  // running status after a System-Exclusive event
                   {48, Sx(0xF0, Body(kB))},
                   {0, {0xC0, 0x05}},
                   {96, {0x06}},
                   {0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'}},  // a text meta event is passed over
                   {0, Sx(0xF0, Body(kC))}})}),
       {{0, kA}, {500000, kB}, {1000000, kC}}},
      {"tempo changes",
       Smf(0, 100,
           {Track({{0, Tempo(1000000)},
                   {100, Sx(0xF0, Body(kA))},
                   {0, Tempo(250000)},
                   {200, Sx(0xF0, Body(kB))}})}),
       {{1000000, kA}, {1500000, kB}}},
      {"format 1: the tempo of the first track times the others; equal times in file order",
       Smf(1, 100,
           {Track({{50, Tempo(1000000)}}),
            Track({{0, Sx(0xF0, Body(kA))}, {100, Sx(0xF0, Body(kC))}}),
            Track({{0, Sx(0xF0, Body(kB))}})}),
       {{0, kA}, {0, kB}, {750000, kC}}},
      {"format 2: each track after the one before, with its own tempo",
       Smf(2, 100,
           {Track({{0, Tempo(1000000)}, {0, Sx(0xF0, Body(kA))}}, 100),
            Track({{100, Sx(0xF0, Body(kB))}})}),
       {{0, kA}, {1500000, kB}}},
      {"SMPTE division: 25 frames of 40 ticks, tempo ignored",
       Smf(0, 0xE728, {Track({{0, Tempo(1000000)}, {1000, Sx(0xF0, Body(kA))}})}), {{1000000, kA}}},
      {"SMPTE division at 29.97 frames",
       Smf(0, 0xE31E, {Track({{900, Sx(0xF0, Body(kA))}})}), {{1001000, kA}}},
      {"a divided message in F7 packets, joined, at its first packet's time; a channel event between",
       Smf(0, 96,
           {Track({{10, Sx(0xF0, {0x41, 0x10})},
                   {5, Sx(0xF7, {0x42})},
                   {0, {0xB0, 0x07, 0x64}},
                   {5, Sx(0xF7, {0x12, 0xF7})}})}),
       {{52083, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}}}},
      {"escapes with raw bytes: a whole message and a real-time byte",
       Smf(0, 96, {Track({{0, Sx(0xF7, kC)}, {96, Sx(0xF7, {0xF8})}, {0, Sx(0xF7, {})}})}),
       {{0, kC, true}, {500000, {0xF8}, true}}},
      {"a divided message the track never ends is given as far as it goes",
       Smf(0, 96, {Track({{0, Sx(0xF0, {0x41, 0x10})}, {0, Sx(0xF0, Body(kA))}, {0, Sx(0xF0, {0x43})}})}),
       {{0, {0xF0, 0x41, 0x10}}, {0, kA}, {0, {0xF0, 0x43}}}},
      {"a longer header, a chunk of an unknown kind, bytes after the end of track",
       Concat({Chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB}), Chunk("XFIH", {1, 2, 3}),
               Chunk("MTrk", Concat({{0}, Sx(0xF0, Body(kA)), {0, 0xFF, 0x2F, 0x00, 0xF1, 0xF2}}))}),
       {{0, kA}}},
      {"no end of track", Concat({Header(0, 1, 96), Chunk("MTrk", Concat({{0}, Sx(0xF0, Body(kA))}))}), {{0, kA}}},
      {"no tracks at all", Header(1, 0, 96), {}},
  };
  for (const Case& c : cases) {
    std::vector<TimedMessage> got;
    SmfError error;
    ASSERT_TRUE(ReadSmf(c.file, got, error)) << c.name << ": at " << error.offset;
    EXPECT_EQ(got, c.want) << c.name << "\n got " << Show(got) << "\nwant " << Show(c.want);
  }
}

TEST(Smf, RefusesAMalformedFileNamingWhereAndWhatWasExpected) {
  const Bytes track = Track({{0, Sx(0xF0, Body(kA))}});
  auto withTrack = [](const Bytes& body) { return Concat({Header(0, 1, 96), Chunk("MTrk", body)}); };
  struct Case {
    const char* name;
    Bytes file;
    std::uint64_t offset;
    SmfExpect expected;
  } cases[] = {
      {"no MThd", Concat({Chunk("RIFF", {0, 0, 0, 0, 0, 0}), track}), 0, SmfExpect::Header},
      {"a cut header", {'M', 'T', 'h', 'd', 0, 0}, 4, SmfExpect::HeaderLength},
      {"a header too short", Concat({Chunk("MThd", {0, 0, 0, 1}), track}), 4, SmfExpect::HeaderLength},
      {"a header longer than the file", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, 10, SmfExpect::ChunkEnd},
      {"format 3", Concat({Header(3, 1, 96), track}), 8, SmfExpect::Format},
      {"division 0", Concat({Header(0, 1, 0), track}), 12, SmfExpect::Division},
      {"23 frames a second", Concat({Header(0, 1, 0xE928), track}), 12, SmfExpect::Division},
      {"SMPTE with 0 ticks a frame", Concat({Header(0, 1, 0xE700), track}), 12, SmfExpect::Division},
      {"a track missing", Concat({Header(1, 2, 96), track}), 14 + track.size(), SmfExpect::TrackChunk},
      {"a track longer than the file", Concat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0}}), 23,
       SmfExpect::ChunkEnd},
      {"a delta time of five bytes", withTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7, 0x00}), 26, SmfExpect::Number},
      {"a delta time cut by the track's end", withTrack({0x00, 0xC0, 0x01, 0x81}), 26, SmfExpect::Number},
      {"a data byte with no running status", withTrack({0x00, 0x3C, 0x40}), 23, SmfExpect::Status},
      {"a status byte that is no event", withTrack({0x00, 0xF1, 0x00}), 23, SmfExpect::Event},
      {"an event missing after its delta time", withTrack({0x00, 0xC0, 0x01, 0x00}), 26, SmfExpect::Event},
      {"a status byte for a data byte", withTrack({0x00, 0x90, 0x3C, 0xF7}), 25, SmfExpect::Data},
      {"a channel message cut by the track's end", withTrack({0x00, 0x90, 0x3C}), 25, SmfExpect::Data},
      {"a message longer than its track", withTrack({0x00, 0xF0, 0x05, 0x43, 0xF7}), 25, SmfExpect::EventBytes},
      {"a meta event without its type", withTrack({0x00, 0xFF}), 24, SmfExpect::Event},
      {"a tempo of two bytes", withTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), 25, SmfExpect::Tempo},
  };
  for (const Case& c : cases) {
    std::vector<TimedMessage> got;
    SmfError error;
    EXPECT_FALSE(ReadSmf(c.file, got, error)) << c.name;
    EXPECT_TRUE(got.empty()) << c.name;
    EXPECT_EQ(error.offset, c.offset) << c.name;
    EXPECT_EQ(static_cast<int>(error.expected), static_cast<int>(c.expected)) << c.name;
  }
}

TEST(Smf, ErrorNamesTheOffsetAndWhatWasExpectedInBothLanguages) {
  const SmfError e{8, SmfExpect::Format};
  EXPECT_EQ(vmx::dump::SmfErrorText(e, false), "MIDI file: at offset 0x00000008, expected format 0, 1 or 2");
  EXPECT_EQ(vmx::dump::SmfErrorTwin(e).jp,
            "MIDI ファイルが正しくありません。位置 0x00000008 にはフォーマット 0、1 または 2が必要です");
}

TEST(Smf, WritesFormatZeroThatReadsBackWithItsTimesRoundedUp) {
  const std::vector<TimedMessage> in = {
      {0, kA},
      {150, kB},                          // 100 µs ticks: never early, so 200
      {100, kC},                          // backwards: no gap
      {2000000, {0x01, 0x02}},            // bytes outside a message
      {2000000, {0xF0, 0x43, 0x10}},      // a message cut short
      {2000100, kC, true},                // an escape stays one
      {2000100, {}},                      // nothing: no event
      {30000000000ull, kA},               // a gap longer than one delta time holds
  };
  const Bytes file = WriteSmf(in);
  // Format 0, one track, 5000 ticks a quarter note.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 14), Header(0, 1, 5000));
  std::vector<TimedMessage> got;
  SmfError error;
  ASSERT_TRUE(ReadSmf(file, got, error)) << error.offset;
  const std::vector<TimedMessage> want = {
      {0, kA},
      {200, kB},
      {200, kC},
      {2000000, {0x01, 0x02}, true},
      {2000000, {0xF0, 0x43, 0x10}, true},
      {2000100, kC, true},
      {30000000000ull, kA},
  };
  EXPECT_EQ(got, want) << "\n got " << Show(got) << "\nwant " << Show(want);
}

}  // namespace
