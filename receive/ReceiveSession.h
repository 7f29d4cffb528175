// One reception from its start to its outcome, the same for the window
// program and the terminal: the recording it creates and holds open, the
// polls that move what arrived into it, the stop, the faults it met (each
// with its status line) and whether the recording is whole. The front ends
// only present it and save the recording their way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dump/Report.h"
#include "files/Recording.h"
#include "midi/Midi.h"
#include "status/StatusRecord.h"

// A fault a reception met; the counts are as of the last poll or the stop.
struct ReceiveFault {
  // In the order they are told.
  enum class Kind {
    WriteFailed,  // a block could not be written to the recording
    PortGone,     // the port went away (or refused a block back)
    CutAtEnd,     // the recording ends inside a message
    LostBytes,    // bytes the system or the driver dropped, a known number
    Overruns,     // the system overran: bytes lost, how many unknown
    Xruns,        // the JACK server's xruns: bytes may have been dropped
    CutShort,     // messages ended by the next F0 before their F7 (count), the last one aside
    Partials,     // pieces of messages whose F0 never came (count), dropped
    Checksums,    // messages whose checksum fails (count), by the rule most broke
    Framing,      // framing faults in the recording (count): bytes outside any message and the like
  };
  Kind kind;
  std::uint64_t count = 0;  // bytes, overruns or xruns, by kind
  StatusRecord status;      // its line as the windows show it, with its English twin for the terminal

  // Whether it leaves a hole or a cut message in the recording. A port that
  // went between messages costs nothing; when it went inside one, that
  // message is a CutAtEnd of its own.
  bool Damages() const { return kind != Kind::PortGone; }
  // Every byte arrived, but what they say is wrong: no hole in the recording.
  bool InContent() const { return kind == Kind::Checksums || kind == Kind::Framing; }
};

// Where the bytes of a recording that is not saved under the user's name are.
struct KeptRecording {
  // The file that holds them: the recording under its own name, or, when that
  // name or its folder went away, a copy under a new name; empty: nowhere.
  std::string path;
  CRecording::Name name = CRecording::Name::Ours;  // what became of the recording's own name
  std::uint64_t bytes = 0;
  // When the bytes went elsewhere or nowhere: the row and the line that says
  // so (whole, however long the path), as the windows show it and in English;
  // why the last place failed, when nowhere.
  const MessageRecord* row = nullptr;
  TwinText line;
  StatusRecord why;
};

enum class ReceiveVerdict {
  Whole,                  // no fault
  ClosedBetweenMessages,  // the port went, and nothing is missing before it
  Damaged,                // a hole or a cut message: never saved as a whole dump
};

class CReceiveSession {
 public:
  explicit CReceiveSession(CMidi& midi) : m_midi(midi) {}
  // A reception still running is stopped; the recording stays on the disk.
  ~CReceiveSession();
  CReceiveSession(const CReceiveSession&) = delete;
  CReceiveSession& operator=(const CReceiveSession&) = delete;

  // Reception into a new recording, with a MakeTempName name in dir made
  // exclusively (StartIn) or under path, created or emptied (StartAt). FALSE
  // with m_status (the recording's or CMidi's reason) and nothing left.
  BOOL StartIn(const std::string& dir);
  BOOL StartAt(const std::string& path);
  // The reception stopped and its recording removed: the request that was to
  // follow the start could not go.
  void Abandon();

  struct Block {
    DWORD bytes = 0;      // the blocks' size; 0: none was waiting
    bool written = true;  // false: it did not reach the recording (a WriteFailed fault)
  };
  // The oldest completed block into the recording, and with it the blocks
  // after it that went into the file in the same write.
  Block Poll();
  // Every byte still waiting written, the recording's end checked; the
  // recording stays open for the save.
  void Stop();

  bool Running() const { return m_running; }
  // The port went and every byte that came before it is in the recording.
  bool PortEnded() const { return m_portEnded; }
  const std::vector<ReceiveFault>& Faults() const { return m_faults; }
  // The faults of kinds not handed out before in this reception, so that each
  // is told once, as soon as it is known.
  std::vector<ReceiveFault> TakeNewFaults();
  const ReceiveFault* Find(ReceiveFault::Kind kind) const;
  ReceiveVerdict Verdict() const;
  // Bytes are missing or a message is cut: damaged beyond what --force saves.
  bool Incomplete() const;
  // The recording read into its messages at the stop: counts, checksums, faults.
  const vmx::dump::Tally& Inspection() const { return m_inspection; }

  // Makes sure the recording's bytes can be found when it is not saved: under
  // its own name while that is still its, else copied under a new receive-file
  // name into the nearest folder of near that still exists (the target, or the
  // recording's own path), else into the user's state folder.
  KeptRecording Keep(const std::string& near);

  CRecording& Recording() { return m_recording; }
  const CRecording& Recording() const { return m_recording; }

  StatusRecord m_status;  // why the last start failed

 private:
  BOOL StartReception();
  void Refresh();
  void Inspect();
  // What a poll can change of the faults; they are made again only when it did.
  struct PollState {
    CMidi::ReceiveReport report;
    bool portEnded = false;
    bool openMessage = false;
    bool Same(const CMidi::ReceiveReport& r, bool ended, bool open) const;
  };

  CMidi& m_midi;
  CRecording m_recording;
  bool m_running = false;
  bool m_stopped = false;
  bool m_portEnded = false;
  unsigned m_told = 0;  // kinds handed out, one bit each
  std::vector<ReceiveFault> m_faults;
  std::optional<PollState> m_refreshedAt;  // what the faults were last made of in a poll
  vmx::dump::Tally m_inspection;
  // The first framing fault, as a line in each language; the end of a
  // recording cut inside a message is CutAtEnd's, not one of these.
  std::uint64_t m_framingFaults = 0;
  // Messages cut short by the next F0 (the recording's last aside): how many,
  // and the first's place and length.
  std::uint64_t m_cutShort = 0, m_cutShortAt = 0, m_cutShortBytes = 0;
  std::string m_firstFaultJp, m_firstFaultEn;
};
