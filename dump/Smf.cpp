/*
 * Reads the SysEx messages and escapes of a Standard MIDI File with their times in microseconds,
 * and writes such messages back as a file. ReadSmf checks the header, then gives each track chunk
 * to a TrackReader, which collects messages and tempo changes in ticks; a TimeMap turns the ticks
 * into time once the tempo changes it needs are known. Malformed input is thrown as Fail from any
 * depth and becomes an SmfError in ReadSmf. WriteSmf goes the other way, with one track and one
 * fixed tempo.
 */
#include "dump/Smf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "dump/DumpCatalogue.h"
#include "dump/Report.h"

namespace vmx::dump {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // µs a quarter note: 120 beats a minute
constexpr std::uint32_t kMaxNumber = 0x0FFFFFFF;  // four bytes of seven bits
// About twelve days. A file read can claim times up to 2^64 µs, which would
// take billions of filler events to write; no dump is sent over days.
constexpr std::uint64_t kMaxWrittenMicros = 1ull << 40;

// Carries the offset and what was expected there; ReadSmf catches it, so it does not leave this
// code.
struct Fail {
  SmfError error;
};

// Most significant byte first: 07 A1 20 gives 500000. It tests no bounds, so callers check the
// length before.
std::uint32_t Be(std::span<const BYTE> f, std::uint64_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | f[at + i];
  return v;
}

// A message found in a track, its time still in ticks.
struct Found {
  std::uint64_t tick = 0;
  std::size_t order = 0;  // file order, for equal times
  TimedMessage message;
};

// A divided message is found when its last packet comes, so found lists are
// sorted again by where each message began.
bool ByTime(const Found& a, const Found& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; }

struct TempoChange {
  std::uint64_t tick = 0;
  std::uint32_t tempo = kDefaultTempo;
};

struct Clock {
  bool smpte = false;
  std::uint32_t ticksPerQuarter = 0;
  // SMPTE: µs a tick = 1e6 * frameDen / (frameNum * ticksPerFrame).
  std::uint64_t frameNum = 0, frameDen = 1, ticksPerFrame = 0;
};

// Times are capped, not wrapped, so a huge tick count cannot come out as an early time.
std::uint64_t Saturate(unsigned __int128 v) {
  return v > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                      : static_cast<std::uint64_t>(v);
}

std::uint64_t AddSat(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Ticks to µs from the track's start, over the tempo changes (sorted by tick).
class TimeMap {
 public:
  // Lays down one point for each tempo change, with the time reached there. With 480 ticks a
  // quarter and a change to 250000 at tick 480, that point is at 500000 µs, and tick 960 falls at
  // 750000.
  TimeMap(const Clock& clock, std::vector<TempoChange> changes) : m_clock(clock) {
    // Stable, so that of several changes at one tick the last in the list comes last, and Micros
    // picks that one.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::uint64_t tick = 0, micros = 0;
    std::uint32_t tempo = kDefaultTempo;
    // This point gives the default tempo up to the first change. It also means that upper_bound in
    // Micros never returns the beginning, so stepping back one is valid.
    m_points.push_back({0, 0, tempo});
    for (const TempoChange& c : changes) {
      micros = AddSat(micros, Span(c.tick - tick, tempo));
      tick = c.tick;
      tempo = c.tempo;
      m_points.push_back({tick, micros, tempo});
    }
  }

  std::uint64_t Micros(std::uint64_t tick) const {
    // An SMPTE tick has a fixed length, so tempo points play no part. The product stays below
    // 2^94, as frameDen is at most 1001.
    if (m_clock.smpte) {
      const unsigned __int128 num = static_cast<unsigned __int128>(tick) * 1000000u * m_clock.frameDen;
      return Saturate(num / (m_clock.frameNum * m_clock.ticksPerFrame));
    }
    // The last point at or before tick.
    auto it = std::upper_bound(m_points.begin(), m_points.end(), tick,
                               [](std::uint64_t t, const Point& p) { return t < p.tick; });
    --it;
    return AddSat(it->micros, Span(tick - it->tick, it->tempo));
  }

 private:
  struct Point {
    std::uint64_t tick, micros;
    std::uint32_t tempo;
  };
  std::uint64_t Span(std::uint64_t ticks, std::uint32_t tempo) const {
    // ticksPerQuarter is 0 for an SMPTE clock, so this return also keeps the division below from
    // running.
    if (m_clock.smpte) return 0;
    // Multiplies before dividing, so a fraction is lost only once for each span: 3 ticks of 480 at
    // tempo 500000 give 3125 µs, not 3 times 1041.
    return Saturate(static_cast<unsigned __int128>(ticks) * tempo / m_clock.ticksPerQuarter);
  }
  Clock m_clock;
  std::vector<Point> m_points;
};

class TrackReader {
 public:
  // Positions count from the start of the file, not of the track, so the offsets in errors are
  // file offsets. order is shared by reference and runs on from track to track.
  TrackReader(std::span<const BYTE> file, std::uint64_t begin, std::uint64_t end, std::size_t& order)
      : m_f(file), m_at(begin), m_end(end), m_order(order) {}

  // The track's messages and tempo changes; its length in ticks.
  std::uint64_t Read(std::vector<Found>& found, std::vector<TempoChange>& tempi) {
    std::uint64_t tick = 0;
    BYTE running = 0;
    std::optional<Found> open;  // a divided message whose F7 has not come
    auto close = [&] {
      if (open) {
        found.push_back(std::move(*open));
        open.reset();
      }
    };
    while (m_at < m_end) {
      tick += Number();
      if (m_at >= m_end) throw Fail{{m_at, SmfExpect::Event}};
      const std::uint64_t eventAt = m_at;
      BYTE status = m_f[m_at];
      // A byte below 0x80 is the first data byte of an event that repeats the running status. It
      // is not consumed here, so the data loop still sees it.
      if (status < 0x80) {
        if (!running) throw Fail{{eventAt, SmfExpect::Status}};
        status = running;
      } else {
        ++m_at;
      }
      if (status < 0xF0) {
        running = status;
        // Program change and channel pressure have one data byte, the other channel messages two.
        // They are checked and passed over, but must be read to find the next event.
        const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        for (int i = 0; i < data; ++i) {
          if (m_at >= m_end || m_f[m_at] >= 0x80) throw Fail{{m_at, SmfExpect::Data}};
          ++m_at;
        }
      } else if (status == 0xF0 || status == 0xF7) {
        const std::span<const BYTE> bytes = Bytes(Number());
        if (status == 0xF0) {
          close();  // a new message ends a divided one the file never finished
          Found f{tick, m_order++, {}};
          f.message.bytes.reserve(bytes.size() + 1);
          // The file's length does not count the F0, which is the event's status, so it is put
          // back: F0 02 43 F7 becomes F0 43 F7.
          f.message.bytes.push_back(0xF0);
          f.message.bytes.insert(f.message.bytes.end(), bytes.begin(), bytes.end());
          // Without a closing F7 the message goes on in later F7 events and waits in open, with
          // the tick and order of its start.
          if (!bytes.empty() && bytes.back() == 0xF7) found.push_back(std::move(f));
          else open = std::move(f);
        } else if (open) {
          open->message.bytes.insert(open->message.bytes.end(), bytes.begin(), bytes.end());
          if (!bytes.empty() && bytes.back() == 0xF7) close();
        } else if (!bytes.empty()) {
          // With no message open, an F7 event is an escape: its bytes are kept exactly as they
          // stand, with no F0 added, and the flag is set.
          found.push_back({tick, m_order++, {0, {bytes.begin(), bytes.end()}, true}});
        }
      } else if (status == 0xFF) {
        if (m_at >= m_end) throw Fail{{m_at, SmfExpect::Event}};
        const BYTE type = m_f[m_at++];
        // Kept so that a tempo event that is too short is reported at its length, not after its
        // data.
        const std::uint64_t lengthAt = m_at;
        const std::span<const BYTE> bytes = Bytes(Number());
        if (type == 0x51) {
          if (bytes.size() < 3) throw Fail{{lengthAt, SmfExpect::Tempo}};
          tempi.push_back({tick, Be(bytes, 0, 3)});
        } else if (type == 0x2F) {
          break;  // end of track: what follows in the chunk is not the track's
        }
      } else {
        throw Fail{{eventAt, SmfExpect::Event}};
      }
    }
    // A message still unfinished at the end of the track is kept as far as it came.
    close();
    return tick;
  }

 private:
  // Seven bits a byte, high group first, with the top bit set on all but the last: 81 48 gives
  // 200. It fails if the track ends first or if a fourth byte still asks for more.
  std::uint64_t Number() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (m_at >= m_end) break;
      const BYTE b = m_f[m_at++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    throw Fail{{m_at, SmfExpect::Number}};
  }

  std::span<const BYTE> Bytes(std::uint64_t n) {
    // Compared with what is left of the track, so a large length cannot run past it into the next
    // chunk.
    if (n > m_end - m_at) throw Fail{{m_at, SmfExpect::EventBytes}};
    const std::span<const BYTE> s = m_f.subspan(m_at, n);
    m_at += n;
    return s;
  }

  std::span<const BYTE> m_f;
  std::uint64_t m_at, m_end;
  std::size_t& m_order;
};

// With the top bit set, the high byte is a negative frame rate and the low byte the ticks per
// frame: E7 28 is 25 frames of 40 ticks, so 1000 µs a tick. Otherwise the value is ticks a
// quarter. Zero is refused in both, as TimeMap divides by it.
Clock ReadDivision(std::uint16_t division, std::uint64_t at) {
  Clock c;
  if (division & 0x8000) {
    const int frames = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    c.smpte = true;
    c.ticksPerFrame = division & 0xFF;
    switch (frames) {
      case 24: case 25: case 30: c.frameNum = frames; c.frameDen = 1; break;
      case 29: c.frameNum = 30000; c.frameDen = 1001; break;  // 29.97 frames a second
      default: throw Fail{{at, SmfExpect::Division}};
    }
    if (c.ticksPerFrame == 0) throw Fail{{at, SmfExpect::Division}};
  } else {
    c.ticksPerQuarter = division;
    if (c.ticksPerQuarter == 0) throw Fail{{at, SmfExpect::Division}};
  }
  return c;
}

void PutBe(std::vector<BYTE>& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The reverse of Number: groups are gathered low first and written high first, so 200 gives 81 48.
// The do loop makes 0 one byte. v must not exceed kMaxNumber, since no more than four groups are
// written.
void PutNumber(std::vector<BYTE>& out, std::uint32_t v) {
  BYTE groups[4];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v && n < 4);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

std::string Hex8(std::uint64_t offset) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%08llX", static_cast<unsigned long long>(offset));
  return buf;
}

const MessageRecord& ExpectRow(SmfExpect e) {
  switch (e) {
    case SmfExpect::Header: return dump_msg::kSmfExpectHeader;
    case SmfExpect::HeaderLength: return dump_msg::kSmfExpectHeaderLength;
    case SmfExpect::Format: return dump_msg::kSmfExpectFormat;
    case SmfExpect::Division: return dump_msg::kSmfExpectDivision;
    case SmfExpect::TrackChunk: return dump_msg::kSmfExpectTrackChunk;
    case SmfExpect::ChunkEnd: return dump_msg::kSmfExpectChunkEnd;
    case SmfExpect::Number: return dump_msg::kSmfExpectNumber;
    case SmfExpect::Status: return dump_msg::kSmfExpectStatus;
    case SmfExpect::Event: return dump_msg::kSmfExpectEvent;
    case SmfExpect::Data: return dump_msg::kSmfExpectData;
    case SmfExpect::EventBytes: return dump_msg::kSmfExpectEventBytes;
    case SmfExpect::Tempo: return dump_msg::kSmfExpectTempo;
  }
  return dump_msg::kSmfExpectHeader;
}

}  // namespace

bool IsSmf(std::span<const BYTE> file) {
  return file.size() >= 4 && std::memcmp(file.data(), "MThd", 4) == 0;
}

// On failure out is empty and error is set. Only Fail is caught, so running out of memory still
// reaches the caller.
bool ReadSmf(std::span<const BYTE> file, std::vector<TimedMessage>& out, SmfError& error) {
  out.clear();
  try {
    if (!IsSmf(file)) throw Fail{{0, SmfExpect::Header}};
    if (file.size() < 8) throw Fail{{4, SmfExpect::HeaderLength}};
    const std::uint32_t headerLength = Be(file, 4, 4);
    if (headerLength < 6) throw Fail{{4, SmfExpect::HeaderLength}};
    // The size is at least 8 by now, so the subtraction cannot wrap. Passing this test also puts
    // the fields at 8, 10 and 12 inside the file.
    if (headerLength > file.size() - 8) throw Fail{{file.size(), SmfExpect::ChunkEnd}};
    const std::uint16_t format = static_cast<std::uint16_t>(Be(file, 8, 2));
    if (format > 2) throw Fail{{8, SmfExpect::Format}};
    const std::uint16_t tracks = static_cast<std::uint16_t>(Be(file, 10, 2));
    const Clock clock = ReadDivision(static_cast<std::uint16_t>(Be(file, 12, 2)), 12);

    // Steps by the stated length, so a header longer than six bytes has its extra bytes skipped.
    std::uint64_t at = 8 + std::uint64_t{headerLength};
    std::size_t order = 0;
    std::vector<Found> all;
    std::vector<TempoChange> allTempi;
    std::uint64_t trackStart = 0;  // format 2: µs where the next track begins
    // t counts track chunks only. Each turn still moves at by eight bytes or more, so the loop
    // ends even when no track ever comes.
    for (std::uint16_t t = 0; t < tracks;) {
      if (file.size() - at < 8) throw Fail{{at, SmfExpect::TrackChunk}};
      const std::uint64_t length = Be(file, at + 4, 4);
      const bool track = std::memcmp(file.data() + at, "MTrk", 4) == 0;
      if (length > file.size() - at - 8) throw Fail{{file.size(), SmfExpect::ChunkEnd}};
      const std::uint64_t begin = at + 8, end = begin + length;
      // Moved on before the track is read, so the next chunk is found by this one's length,
      // wherever the track's events stopped.
      at = end;
      if (!track) continue;  // a chunk of a kind we do not know is passed over
      ++t;
      std::vector<Found> found;
      std::vector<TempoChange> tempi;
      const std::uint64_t ticks = TrackReader(file, begin, end, order).Read(found, tempi);
      if (format == 2) {
        // Each track is a sequence of its own, with its own tempo.
        const TimeMap map(clock, std::move(tempi));
        std::stable_sort(found.begin(), found.end(), ByTime);
        for (Found& f : found) {
          f.message.micros = AddSat(trackStart, map.Micros(f.tick));
          out.push_back(std::move(f.message));
        }
        // Adds the track's whole length, not the time of its last message, so silence at its end
        // delays the next track too.
        trackStart = AddSat(trackStart, map.Micros(ticks));
      } else {
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        allTempi.insert(allTempi.end(), tempi.begin(), tempi.end());
      }
    }
    if (format != 2) {
      // One tempo map for all tracks, whichever track holds the changes.
      const TimeMap map(clock, std::move(allTempi));
      // At equal ticks order decides, and it runs on across tracks, so an earlier track's messages
      // come first.
      std::stable_sort(all.begin(), all.end(), ByTime);
      out.reserve(all.size());
      for (Found& f : all) {
        f.message.micros = map.Micros(f.tick);
        out.push_back(std::move(f.message));
      }
    }
    return true;
  } catch (const Fail& fail) {
    // With format 2, messages of earlier tracks may already be in out.
    out.clear();
    error = fail.error;
    return false;
  }
}

// Makes a format 0 file. Messages should come in order of time, as they are written in the order
// given; empty ones are left out.
std::vector<BYTE> WriteSmf(const std::vector<TimedMessage>& messages) {
  constexpr std::uint32_t kTicksPerQuarter = 5000;
  // 500000 / 5000 gives 100 µs a tick.
  constexpr std::uint64_t kMicrosPerTick = kDefaultTempo / kTicksPerQuarter;
  std::vector<BYTE> track;
  // Tempo, stated though it is the default, so no reader has to assume it.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  PutBe(track, kDefaultTempo, 3);

  std::uint64_t tick = 0;
  auto delta = [&](std::uint64_t micros) {
    micros = std::min(micros, kMaxWrittenMicros);
    // Rounded up, so a message is not placed early: 250 µs goes to tick 3. Ticks come from the
    // absolute time, so the rounding does not add up over many messages.
    const std::uint64_t at = micros / kMicrosPerTick + (micros % kMicrosPerTick ? 1 : 0);
    // A time before the last one written gives 0, so the message follows at the same tick.
    std::uint64_t d = at > tick ? at - tick : 0;
    // tick takes the whole gap at once, before the filler events use up parts of d.
    tick += d;
    // A gap longer than one number holds goes in empty text events.
    while (d > kMaxNumber) {
      PutNumber(track, kMaxNumber);
      track.insert(track.end(), {0xFF, 0x01, 0x00});
      d -= kMaxNumber;
    }
    PutNumber(track, static_cast<std::uint32_t>(d));
  };
  auto event = [&](BYTE status, std::span<const BYTE> bytes) {
    track.push_back(status);
    PutNumber(track, static_cast<std::uint32_t>(bytes.size()));
    track.insert(track.end(), bytes.begin(), bytes.end());
  };
  for (const TimedMessage& m : messages) {
    const std::span<const BYTE> b(m.bytes);
    if (b.empty()) continue;
    delta(m.micros);
    // Anything but a complete F0 to F7 message goes out as an escape with all its bytes, so an
    // unfinished F0 43 becomes F7 02 F0 43.
    const bool whole = b.size() >= 2 && b.front() == 0xF0 && b.back() == 0xF7 && !m.escape;
    if (!whole) {
      // An escape's bytes, in packets a length can hold.
      std::span<const BYTE> rest = b;
      while (true) {
        const std::size_t n = std::min<std::size_t>(rest.size(), kMaxNumber);
        event(0xF7, rest.first(n));
        rest = rest.subspan(n);
        if (rest.empty()) break;
        // A packet that follows needs a delta of its own, and 0 keeps it at the same tick.
        PutNumber(track, 0);
      }
      continue;
    }
    // An F0 event, divided into F7 packets where it is longer than a length holds.
    std::span<const BYTE> rest = b.subspan(1);
    // The status stands for the message's first byte, so rest starts after it. Later packets are
    // F7 events, which TrackReader joins to the open message again.
    BYTE status = 0xF0;
    while (true) {
      const std::size_t n = std::min<std::size_t>(rest.size(), kMaxNumber);
      event(status, rest.first(n));
      rest = rest.subspan(n);
      if (rest.empty()) break;
      PutNumber(track, 0);
      status = 0xF7;
    }
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

  // The track is built first because its length has to stand before it. The header's six bytes are
  // format 0, one track and the division.
  std::vector<BYTE> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  PutBe(out, kTicksPerQuarter, 2);
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  PutBe(out, static_cast<std::uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

std::string SmfErrorText(const SmfError& error, bool japanese) {
  return Fill(dump_msg::kSmfMalformed, japanese, {Hex8(error.offset), Fill(ExpectRow(error.expected), japanese)});
}

TwinText SmfErrorTwin(const SmfError& error) { return {SmfErrorText(error, true), SmfErrorText(error, false)}; }

}  // namespace vmx::dump
