// velmorax receive: records a dump into a file, as RCV and STOP do.
#include <sys/stat.h>
#include <time.h>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "cli/FinalSave.h"
#include "cli/Ports.h"
#include "cli/Progress.h"
#include "cli/Requests.h"
#include "cli/Signals.h"
#include "cli/SynthMemory.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"
#include "receive/ReceiveSession.h"

namespace vmx::cli {

namespace {

// Between two looks at the input. The driver keeps what arrives meanwhile;
// the tick only keeps the count and the idle time fresh, and each look has
// a cost of its own beside the bytes it takes.
constexpr long kTickNanoseconds = 40'000'000;

// Closes the ports when the command leaves, by any path.
struct Ports {
  CMidi& midi;
  ~Ports() {
    midi.CloseOut();
    midi.CloseIn();
  }
};

// The input, and the output when a request is to go. False when the
// failure is printed.
bool OpenPorts(const Options& options, bool withRequest, CMidi& midi, const Io& io, WORD& in, WORD& out) {
  if (!ResolvePort(options.in, false, midi, io, in)) return false;
  if (in != MIDI_DEVICE_NONE && !midi.OpenIn(in)) {
    io.Error(midi.m_status);
    return false;
  }
  if (!withRequest) return true;
  if (!ResolvePort(options.out, true, midi, io, out)) return false;
  if (out != MIDI_DEVICE_NONE && !midi.OpenOut(out)) {
    io.Error(midi.m_status);
    return false;
  }
  return true;
}

// What came, and when: the first and the last byte.
struct Flow {
  std::uint64_t bytes = 0;
  double started = 0;
  std::optional<double> firstByte, lastByte;
  double Flowing() const { return firstByte ? *lastByte - *firstByte : 0; }
};

// Polls until the port has ended, a block missed the recording, an
// interrupt came, or the time or idle bound passed.
Flow Record(CReceiveSession& session, const Options& options, const InterruptCounter& interrupts,
            ProgressLine& line, const Clock& clock, const Io& io) {
  Flow flow;
  flow.started = clock();
  for (;;) {
    // Every completed block, not one a tick: nothing waits in the driver.
    for (;;) {
      const CReceiveSession::Block block = session.Poll();
      if (!block.written || session.PortEnded()) return flow;
      if (block.bytes == 0) break;
      flow.bytes += block.bytes;
      flow.lastByte = clock();
      if (!flow.firstByte) flow.firstByte = flow.lastByte;
    }
    const double now = clock();
    if (interrupts.Count() > 0) {
      line.Print(RowText(cli_msg::kStopping, io.language));
      return flow;
    }
    if (options.timeoutSeconds && now - flow.started >= *options.timeoutSeconds) return flow;
    if (options.idleSeconds && flow.lastByte && now - *flow.lastByte >= *options.idleSeconds) return flow;
    line.Update([&] { return ReceiveProgressLine(flow.bytes, flow.Flowing(), now - flow.started, io.language); });
    struct timespec tick{0, kTickNanoseconds};
    ::nanosleep(&tick, nullptr);
  }
}

// Each fault in the terminal's words.
void PrintFaults(CReceiveSession& session, const Io& io) {
  using Kind = ReceiveFault::Kind;
  const bool onlyClosed = session.Verdict() == ReceiveVerdict::ClosedBetweenMessages;
  for (const ReceiveFault& f : session.TakeNewFaults()) {
    if (f.kind == Kind::LostBytes) continue;  // PrintNotSaved counts them
    if (f.kind == Kind::PortGone && onlyClosed) io.Error(cli_msg::kPortClosed);
    else io.Error(f.status);
  }
}

// Why a damaged recording does not get the user's name.
void PrintNotSaved(const CReceiveSession& session, const std::string& target, const Io& io) {
  using Kind = ReceiveFault::Kind;
  if (!session.Incomplete())
    io.Error(cli_msg::kNotSavedUnsound, {target});
  else if (const ReceiveFault* lost = session.Find(Kind::LostBytes))
    io.Error(cli_msg::kLostBytes, {std::to_string(lost->count), target});
  else if (session.Find(Kind::Overruns) || session.Find(Kind::Xruns) || session.Find(Kind::CutShort) ||
           session.Find(Kind::Partials))
    io.Error(cli_msg::kNotSavedAs, {target});
  else
    io.Error(cli_msg::kReceptionBroke, {target});
}

// Where the bytes of a recording that did not get the user's name are.
void TellKept(CReceiveSession& session, const std::string& target, const Io& io) {
  const KeptRecording kept = session.Keep(target);
  if (kept.name == CRecording::Name::Ours) {
    io.Error(cli_msg::kTempLeft, {kept.path});
    return;
  }
  if (kept.path.empty()) io.Error(kept.why);
  io.Error(io.language == Language::English ? kept.line.en : kept.line.jp);
}

}  // namespace

int RunReceive(const Options& options, const Io& io) {
  InterruptCounter interrupts;
  const std::string& target = options.operands[0];
  std::string dir;
  if (!CheckTarget(target, options.force, io, dir)) return kExitFailure;

  // The request is built before anything starts, so a fault in its
  // definition or a missing value costs nothing.
  std::vector<BYTE> request;
  if (options.request) {
    BuildResult built = BuildNamedRequest(options.iniFile, *options.request, options.values, io);
    if (built.exitCode != kExitOk) return built.exitCode;
    request = std::move(built.bytes);
  }

  SynthMemory synthMemory(io);  // outlives the ports
  CMidi midi;
  Ports ports{midi};
  WORD in = MIDI_DEVICE_NONE, out = MIDI_DEVICE_NONE;
  if (!OpenPorts(options, !request.empty(), midi, io, in, out)) return kExitFailure;

  // The receive file: a name made as the windows make it, beside the target,
  // created here empty and exclusively.
  CReceiveSession session(midi);
  CRecording& recording = session.Recording();
  interrupts.Arm();
  // Reception is started before the request is sent, as RCV does.
  if (!session.StartIn(dir)) {
    io.Error(session.m_status);
    const MessageRecord& why = session.m_status.record;
    if (why.id == midi_msg::kReceiveNotOpen.id && why.flags == midi_msg::kReceiveNotOpen.flags)
      io.Error(cli_msg::kChooseIn);
    return kExitFailure;
  }
  ProgressLine line(io.err, StderrIsTerminal(), SteadyClock());
  if (!request.empty()) {
    if (!midi.SendExclusive(request.data(), static_cast<short>(request.size()))) {
      io.Error(midi.m_status);
      if (out == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseOut);
      session.Abandon();
      return kExitFailure;
    }
    line.Print(RowText(cli_msg::kRequestSent, io.language));
  } else {
    line.Print(RowText(cli_msg::kStartDump, io.language));
  }
  if (line.live() && !options.idleSeconds && !options.timeoutSeconds)
    line.Print(RowText(cli_msg::kStopHint, io.language));

  const Clock clock = SteadyClock();
  const Flow flow = Record(session, options, interrupts, line, clock, io);
  // Writes the blocks still waiting, then closes the file.
  session.Stop();
  line.Clear();
  midi.CloseIn();
  midi.CloseOut();
  PrintFaults(session, io);

  const int interruptedExit = 128 + interrupts.FirstSignal();
  const std::uint64_t size = recording.Size();
  // What the recording holds, as velmorax info sums it up: the last line.
  struct Summary {
    ProgressLine& line;
    const CReceiveSession& session;
    const Io& io;
    bool told = false;
    ~Summary() {
      if (told) line.Print(dump::SummaryLine(session.Inspection(), io.language == Language::Japanese));
    }
  } summary{line, session, io, size > 0 && interrupts.Count() < 2};
  if (interrupts.Count() >= 2) {
    recording.Discard();
    io.Error(cli_msg::kAbandoned);
    return interruptedExit;
  }
  // With --force a recording whose every byte arrived is saved even when its
  // checksums or framing do not hold up; a hole never is.
  if (session.Verdict() == ReceiveVerdict::Damaged && !(options.force && !session.Incomplete())) {
    // A backup with a hole is no backup: the user's name never gets it, and
    // what arrived stays where it can be looked at.
    PrintNotSaved(session, target, io);
    if (size == 0) recording.Discard();
    else TellKept(session, target, io);
    return kExitFailure;
  }
  if (size == 0) {
    recording.Discard();
    if (interrupts.Count() > 0) {
      io.Error(cli_msg::kInterrupted);
      return interruptedExit;
    }
    io.Error(cli_msg::kNothingReceived);
    return kExitFailure;
  }

  const SaveOutcome saved =
      SaveRecording(recording, target, options.force, [&] { return interrupts.Count() >= 2; }, io);
  if (saved == SaveOutcome::Abandoned) return interruptedExit;
  if (saved == SaveOutcome::Failed) {
    TellKept(session, target, io);
    return kExitFailure;
  }
  line.Print(Format(cli_msg::kSavedLine, io.language,
                    {std::to_string(size), target, FormatDuration(clock() - flow.started, io.language),
                     FormatRate(size, flow.Flowing(), io.language)}));
  return saved == SaveOutcome::Saved ? kExitOk : kExitFailure;
}

}  // namespace vmx::cli
