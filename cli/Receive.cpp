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

namespace vmx::cli {

namespace {

// Between two looks at the input. The driver keeps what arrives meanwhile;
// a short tick only keeps the count and the idle time fresh.
constexpr long kTickNanoseconds = 10'000'000;

// Closes the ports when the command leaves, by any path.
struct Ports {
  CMidi& midi;
  ~Ports() {
    midi.CloseOut();
    midi.CloseIn();
  }
};

bool IsFileError(const StatusRecord& s) {
  const MessageRecord& row = midi_msg::kFileAccessError;
  return s.record.id == row.id && s.record.flags == row.flags;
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
  if (!ResolvePort(options.in, false, midi, io, in)) return kExitFailure;
  if (in != MIDI_DEVICE_NONE && !midi.OpenIn(in)) {
    io.Error(midi.m_status);
    return kExitFailure;
  }
  if (!request.empty()) {
    if (!ResolvePort(options.out, true, midi, io, out)) return kExitFailure;
    if (out != MIDI_DEVICE_NONE && !midi.OpenOut(out)) {
      io.Error(midi.m_status);
      return kExitFailure;
    }
  }

  CRecording recording;
  if (!CreateReceiveFile(dir, recording, io)) return kExitFailure;
  interrupts.Arm();

  // Reception is started before the request is sent, as RCV does.
  if (!midi.StartReceiveToFile(recording.File())) {
    io.Error(midi.m_status);
    if (in == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseIn);
    recording.Discard();
    return kExitFailure;
  }
  ProgressLine line(io.err, StderrIsTerminal(), SteadyClock());
  if (!request.empty()) {
    if (!midi.SendExclusive(request.data(), static_cast<short>(request.size()))) {
      io.Error(midi.m_status);
      if (out == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseOut);
      midi.StopReceiveToFile();
      recording.Discard();
      return kExitFailure;
    }
    line.Print(RowText(cli_msg::kRequestSent, io.language));
  } else {
    line.Print(RowText(cli_msg::kStartDump, io.language));
  }
  if (line.live() && !options.idleSeconds && !options.timeoutSeconds)
    line.Print(RowText(cli_msg::kStopHint, io.language));

  const Clock clock = SteadyClock();
  const double started = clock();
  std::optional<double> firstByte, lastByte;
  std::uint64_t polled = 0;
  bool broken = false;  // a block could not be written
  for (;;) {
    // Every completed block, not one a tick: nothing waits in the driver.
    bool portGone = false;
    for (;;) {
      DWORD bytes = 0;
      if (!midi.PollReceiveToFile(&bytes)) {
        line.Clear();
        io.Error(midi.m_status);
        broken = true;
        break;
      }
      if (!midi.m_status.IsSuccess()) {
        portGone = true;  // told once every byte that came before it is written
        break;
      }
      if (bytes == 0) break;
      polled += bytes;
      lastByte = clock();
      if (!firstByte) firstByte = lastByte;
    }
    if (broken || portGone) break;
    const double now = clock();
    if (interrupts.Count() > 0) {
      line.Print(RowText(cli_msg::kStopping, io.language));
      break;
    }
    if (options.timeoutSeconds && now - started >= *options.timeoutSeconds) break;
    if (options.idleSeconds && lastByte && now - *lastByte >= *options.idleSeconds) break;
    line.Update([&] {
      return ReceiveProgressLine(polled, firstByte ? *lastByte - *firstByte : 0, now - started, io.language);
    });
    struct timespec tick{0, kTickNanoseconds};
    ::nanosleep(&tick, nullptr);
  }

  // Writes the blocks still waiting, then closes the file.
  midi.StopReceiveToFile();
  const CMidi::ReceiveReport report = midi.GetReceiveReport();
  line.Clear();
  if (!broken && !midi.m_status.IsSuccess() && (report.writeFailed || IsFileError(midi.m_status))) {
    io.Error(midi.m_status);
    broken = true;
  }
  midi.CloseIn();
  midi.CloseOut();
  // A port that closed between messages cost nothing; anything else makes
  // the recording one the user's name never gets.
  const bool onlyClosed = report.failure != MMSYSERR_NOERROR && !broken && report.incompleteBytes == 0 &&
                          report.lostBytes == 0 && report.overruns == 0 && report.xruns == 0;
  if (onlyClosed) {
    io.Error(cli_msg::kPortClosed);
  } else if (report.failure != MMSYSERR_NOERROR) {
    StatusRecord gone;
    gone.Set(midi_msg::kMciError, CMidi::SetMidiErrorText(gone, static_cast<WORD>(report.failure)));
    io.Error(gone);
  }
  if (report.incompleteBytes) io.Error(midi_msg::kIncompleteMessage, {std::to_string(report.incompleteBytes)});
  if (report.overruns) io.Error(midi_msg::kOverruns, {std::to_string(report.overruns)});
  if (report.xruns) io.Error(midi_msg::kXruns, {std::to_string(report.xruns)});
  broken = broken || !(report.Whole() || onlyClosed);

  const int interruptedExit = 128 + interrupts.FirstSignal();
  const std::uint64_t size = recording.Size();
  if (interrupts.Count() >= 2) {
    recording.Discard();
    io.Error(cli_msg::kAbandoned);
    return interruptedExit;
  }
  if (broken) {
    // A backup with a hole is no backup: the user's name never gets it, and
    // what arrived stays where it can be looked at.
    if (report.lostBytes > 0) io.Error(cli_msg::kLostBytes, {std::to_string(report.lostBytes), target});
    else if (report.overruns > 0 || report.xruns > 0) io.Error(cli_msg::kNotSavedAs, {target});
    else io.Error(cli_msg::kReceptionBroke, {target});
    if (size == 0) {
      recording.Discard();
    } else if (const std::string kept = KeepRecording(recording, dir, io); !kept.empty()) {
      io.Error(cli_msg::kTempLeft, {kept});
    }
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
  if (saved == SaveOutcome::Failed) return kExitFailure;
  const double took = firstByte ? *lastByte - *firstByte : 0;
  line.Print(Format(cli_msg::kSavedLine, io.language,
                    {std::to_string(size), target, FormatDuration(clock() - started, io.language),
                     FormatRate(size, took, io.language)}));
  return saved == SaveOutcome::Saved ? kExitOk : kExitFailure;
}

}  // namespace vmx::cli
