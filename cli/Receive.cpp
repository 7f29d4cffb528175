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

namespace vmx::cli {

namespace {

// Between two looks at the input. The driver keeps what arrives meanwhile;
// a short tick only keeps the count and the idle time fresh.
constexpr long kTickNanoseconds = 10'000'000;

std::uint64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Closes the ports when the command leaves, by any path.
struct Ports {
  CMidi& midi;
  ~Ports() {
    midi.CloseOut();
    midi.CloseIn();
  }
};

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

  std::string recording;
  if (!CreateReceiveFile(dir, recording, io)) return kExitFailure;
  interrupts.Arm();

  // Reception is started before the request is sent, as RCV does.
  if (!midi.StartReceiveToFile(recording)) {
    io.Error(midi.m_status);
    if (in == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseIn);
    RemoveQuietly(recording);
    return kExitFailure;
  }
  ProgressLine line(io.err, StderrIsTerminal(), SteadyClock());
  if (!request.empty()) {
    if (!midi.SendExclusive(request.data(), static_cast<short>(request.size()))) {
      io.Error(midi.m_status);
      if (out == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseOut);
      midi.StopReceiveToFile();
      RemoveQuietly(recording);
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
  bool broken = false;  // the recording has a hole or stopped short
  for (;;) {
    // Every completed block, not one a tick: nothing waits in the driver.
    for (;;) {
      DWORD bytes = 0;
      const BOOL written = midi.PollReceiveToFile(&bytes);
      if (!written || !midi.m_status.IsSuccess()) {
        // A block that could not be written, or input that stopped because a
        // block could not be handed back.
        line.Clear();
        io.Error(midi.m_status);
        broken = true;
        break;
      }
      if (bytes == 0) break;
      polled += bytes;
      lastByte = clock();
      if (!firstByte) firstByte = lastByte;
    }
    if (broken) break;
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
  if (!midi.m_status.IsSuccess()) {
    io.Error(midi.m_status);
    broken = true;
  }
  const DWORD lost = midi.GetLostBytes();
  midi.CloseIn();
  midi.CloseOut();
  line.Clear();

  const int interruptedExit = 128 + interrupts.FirstSignal();
  const std::uint64_t size = FileSize(recording);
  if (interrupts.Count() >= 2) {
    RemoveQuietly(recording);
    io.Error(cli_msg::kAbandoned);
    return interruptedExit;
  }
  if (broken || lost > 0) {
    // A backup with a hole is no backup: the user's name never gets it, and
    // what arrived stays where it can be looked at.
    if (lost > 0) io.Error(cli_msg::kLostBytes, {std::to_string(lost), target});
    else io.Error(cli_msg::kReceptionBroke, {target});
    if (size > 0) io.Error(cli_msg::kTempLeft, {recording});
    else RemoveQuietly(recording);
    return kExitFailure;
  }
  if (size == 0) {
    RemoveQuietly(recording);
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
