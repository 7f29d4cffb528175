#include "receive/ReceiveSession.h"

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dump/DumpCatalogue.h"
#include "midi/MidiCatalogue.h"
#include "platform/Folders.h"
#include "receive/ReceiveCatalogue.h"
#include "status/StatusFile.h"
#include "status/StatusCatalogue.h"

namespace {

using Kind = ReceiveFault::Kind;

// A fault told by a row filled in with values.
ReceiveFault FilledFault(Kind kind, const MessageRecord& row, std::uint64_t n, std::initializer_list<std::string_view> values) {
  ReceiveFault f{kind, n, {}};
  f.status.Set(row, Filled(row, values));
  return f;
}

ReceiveFault Counted(Kind kind, const MessageRecord& row, std::uint64_t n) {
  return FilledFault(kind, row, n, {std::to_string(n)});
}

ReceiveFault WithStatus(Kind kind, const StatusRecord& status) { return ReceiveFault{kind, 0, status}; }

// The folders a recording that lost its own may go to, nearest first: the
// nearest that exists of near's, then the user's state folder.
std::vector<std::string> KeepingPlaces(const std::string& near) {
  std::vector<std::string> places;
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::absolute(near, ec).parent_path(); !p.empty();
       p = p.parent_path()) {
    if (std::filesystem::is_directory(p, ec)) {
      places.push_back(p.string());
      break;
    }
    if (p == p.root_path()) break;
  }
  if (const std::string state = vmx::UserStateDirectory(); !state.empty()) places.push_back(state);
  return places;
}

}  // namespace

CReceiveSession::~CReceiveSession() {
  if (m_running) m_midi.StopReceiveToFile();
}

BOOL CReceiveSession::StartIn(const std::string& dir) {
  m_status.Reset();
  if (!m_recording.Create(dir)) {
    m_status = m_recording.m_status;
    return FALSE;
  }
  return StartReception();
}

BOOL CReceiveSession::StartAt(const std::string& path) {
  m_status.Reset();
  if (!m_recording.Open(path)) {
    m_status = m_recording.m_status;
    return FALSE;
  }
  return StartReception();
}

BOOL CReceiveSession::StartReception() {
  m_running = m_stopped = m_portEnded = false;
  m_refreshedAt.reset();
  m_told = 0;
  m_faults.clear();
  m_inspection = {};
  m_framingFaults = 0;
  if (!m_midi.StartReceiveToFile(m_recording.File())) {
    m_status = m_midi.m_status;
    m_recording.Discard();
    return FALSE;
  }
  m_running = true;
  return TRUE;
}

void CReceiveSession::Abandon() {
  if (m_running) m_midi.StopReceiveToFile();
  m_running = false;
  m_recording.Discard();
}

CReceiveSession::Block CReceiveSession::Poll() {
  Block block;
  if (!m_running) return block;
  block.written = m_midi.PollReceiveToFile(&block.bytes) == TRUE;
  // The port's end is told once, after every byte that came before it.
  if (block.written && !m_midi.m_status.IsSuccess()) m_portEnded = true;
  // The blocks written with it go together: a poll for each would cost more
  // than their bytes do.
  else if (block.written && block.bytes) block.bytes += m_midi.TakeWrittenBlocks();
  // A poll a message: the faults' texts are made again only when what they
  // tell has changed.
  const CMidi::ReceiveReport& r = m_midi.GetReceiveReport();
  const bool open = m_midi.GetOpenMessageBytes() != 0;
  if (!m_refreshedAt || !m_refreshedAt->Same(r, m_portEnded, open)) {
    Refresh();
    m_refreshedAt = PollState{r, m_portEnded, open};
  }
  return block;
}

bool CReceiveSession::PollState::Same(const CMidi::ReceiveReport& r, bool ended, bool open) const {
  const CMidi::ReceiveReport& a = report;
  return portEnded == ended && openMessage == open && a.failure == r.failure && a.writeFailed == r.writeFailed &&
         a.writeCause == r.writeCause && a.incompleteBytes == r.incompleteBytes && a.lostBytes == r.lostBytes &&
         a.overruns == r.overruns && a.xruns == r.xruns && a.partials == r.partials &&
         a.partialBytes == r.partialBytes && a.partialAt == r.partialAt;
}

void CReceiveSession::Stop() {
  if (!m_running) return;
  m_midi.StopReceiveToFile();
  m_running = false;
  m_stopped = true;
  Inspect();
  Refresh();
}

// Reads the recording, as it is on the disk, through the descriptor held
// since the start, in blocks.
void CReceiveSession::Inspect() {
  m_inspection = {};
  m_framingFaults = 0;
  m_cutShort = 0;
  m_firstFaultJp.clear();
  m_firstFaultEn.clear();
  if (!m_recording.IsOpen()) return;
  const std::uint64_t size = m_recording.Size();
  const bool cutAtEnd = m_midi.GetReceiveReport().incompleteBytes != 0;
  // Only the first fault is described: a message is counted by its check alone.
  vmx::dump::Reader reader([&](const vmx::dump::Item& item) {
    m_inspection.Add(item, vmx::dump::CheckOf(item));
    if (item.fault == vmx::dump::Fault::None) return;
    if (item.fault == vmx::dump::Fault::NoEnd) {
      if (item.offset + item.length == size) {
        if (cutAtEnd) return;  // told as the recording's cut end
      } else {
        // Its end was lost: a hole, not a fault of its content.
        if (m_cutShort++ == 0) {
          m_cutShortAt = item.offset;
          m_cutShortBytes = item.length;
        }
        return;
      }
    }
    if (m_framingFaults++ == 0) {
      const vmx::dump::Description d = vmx::dump::Describe(item);
      m_firstFaultJp = vmx::dump::ItemLine(0, item, d, true);
      m_firstFaultEn = vmx::dump::ItemLine(0, item, d, false);
    }
  }, [&](std::uint64_t, std::span<const BYTE> message) { m_inspection.AddMessage(vmx::dump::CheckOfMessage(message)); });
  std::vector<BYTE> block(64 * 1024);
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t n = ::pread(m_recording.File().Handle(), block.data(), block.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error: what could be read is judged
    reader.Feed(std::span<const BYTE>(block.data(), static_cast<std::size_t>(n)));
    at += static_cast<std::uint64_t>(n);
  }
  reader.Finish();
}

// The faults as the report and the session's own checks tell them now.
void CReceiveSession::Refresh() {
  const CMidi::ReceiveReport& r = m_midi.GetReceiveReport();
  std::vector<ReceiveFault> faults;
  if (r.writeFailed)
    faults.push_back(WithStatus(Kind::WriteFailed, r.writeFailure));
  if (r.failure != MMSYSERR_NOERROR && (m_portEnded || m_stopped)) {
    if (r.failure == MIDIERR_DISCONNECTED && m_midi.GetOpenMessageBytes() == 0) {
      // Gone between messages: closed, whatever else went wrong before.
      StatusRecord closed;
      closed.Set(midi_msg::kInputClosed);
      faults.push_back(WithStatus(Kind::PortGone, closed));
    } else {
      faults.push_back(WithStatus(Kind::PortGone, CMidi::MidiFailure(r.failure)));
    }
  }
  if (r.incompleteBytes) faults.push_back(Counted(Kind::CutAtEnd, midi_msg::kIncompleteMessage, r.incompleteBytes));
  if (r.lostBytes) faults.push_back(Counted(Kind::LostBytes, midi_msg::kBytesLost, r.lostBytes));
  if (r.overruns) faults.push_back(Counted(Kind::Overruns, midi_msg::kOverruns, r.overruns));
  if (r.xruns) faults.push_back(Counted(Kind::Xruns, midi_msg::kXruns, r.xruns));
  if (m_cutShort) {
    faults.push_back(FilledFault(Kind::CutShort, receive_msg::kCutShort, m_cutShort,
                            {std::to_string(m_cutShort), std::to_string(m_cutShortAt), std::to_string(m_cutShortBytes)}));
  }
  if (r.partials) {
    faults.push_back(FilledFault(Kind::Partials, receive_msg::kPartials, r.partials,
                            {std::to_string(r.partials), std::to_string(r.partialBytes), std::to_string(r.partialAt)}));
  }
  // Where bytes are known to be missing, checksums and framing fail for that
  // reason: the hole is the fault to tell, once.
  const bool hole = r.writeFailed || r.lostBytes || r.overruns || r.xruns;
  if (m_inspection.errors && !hole) {
    const MessageRecord& rule = vmx::dump::RuleRow(m_inspection.MainErrorRule());
    const std::string n = std::to_string(m_inspection.errors);
    ReceiveFault f{Kind::Checksums, m_inspection.errors, {}};
    f.status.Set(dump_msg::kReceivedChecksums, TwinText{FillIn(dump_msg::kReceivedChecksums.textJp, {n, rule.textJp}),
                                                        FillIn(dump_msg::kReceivedChecksums.textEn, {n, rule.textEn})});
    faults.push_back(std::move(f));
  }
  if (m_framingFaults && !hole) {
    const std::string n = std::to_string(m_framingFaults);
    ReceiveFault f{Kind::Framing, m_framingFaults, {}};
    f.status.Set(dump_msg::kReceivedFraming, TwinText{FillIn(dump_msg::kReceivedFraming.textJp, {n, m_firstFaultJp}),
                                                      FillIn(dump_msg::kReceivedFraming.textEn, {n, m_firstFaultEn})});
    faults.push_back(std::move(f));
  }
  m_faults = std::move(faults);
}

std::vector<ReceiveFault> CReceiveSession::TakeNewFaults() {
  std::vector<ReceiveFault> fresh;
  for (const ReceiveFault& f : m_faults) {
    const unsigned bit = 1u << static_cast<unsigned>(f.kind);
    if (m_told & bit) continue;
    m_told |= bit;
    fresh.push_back(f);
  }
  return fresh;
}

const ReceiveFault* CReceiveSession::Find(Kind kind) const {
  for (const ReceiveFault& f : m_faults)
    if (f.kind == kind) return &f;
  return nullptr;
}

ReceiveVerdict CReceiveSession::Verdict() const {
  bool closed = false;
  for (const ReceiveFault& f : m_faults) {
    if (f.Damages()) return ReceiveVerdict::Damaged;
    closed = true;
  }
  return closed ? ReceiveVerdict::ClosedBetweenMessages : ReceiveVerdict::Whole;
}

bool CReceiveSession::Incomplete() const {
  for (const ReceiveFault& f : m_faults)
    if (f.Damages() && !f.InContent()) return true;
  return false;
}

KeptRecording CReceiveSession::Keep(const std::string& near) {
  KeptRecording kept;
  kept.name = m_recording.CheckName();
  kept.bytes = m_recording.Size();
  if (kept.name == CRecording::Name::Ours) {
    kept.path = m_recording.Path();
    return kept;
  }
  const std::string n = std::to_string(kept.bytes);
  for (const std::string& place : KeepingPlaces(near)) {
    // The state folder is made when it is needed, private to the user.
    std::error_code ec;
    if (std::filesystem::create_directories(place, ec)) ::chmod(place.c_str(), 0700);
    CRecording copy;
    if (!copy.Create(place)) {
      kept.why = copy.m_status;
      continue;
    }
    CStatusFile copier;
    bool copied = false;
    try {
      copied = copier.CopyFile(copy.Path(), m_recording.File());
      if (!copied) kept.why = copier.m_status;
    } catch (const CFileException& e) {
      kept.why.Set(file_error_msg::ForCause(e.m_cause));
    }
    if (!copied) {
      copy.Discard();
      continue;
    }
    kept.path = copy.Path();
    kept.row = &receive_msg::kKeptElsewhere;
    kept.line = Filled(*kept.row, {n, kept.path});
    return kept;
  }
  kept.row = &receive_msg::kNothingKept;
  kept.line = Filled(*kept.row, {n});
  return kept;
}
