// velmorax send: dump files to an output, as the SEND button sends them.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "cli/DumpCheck.h"
#include "cli/FileCause.h"
#include "cli/Ports.h"
#include "cli/Progress.h"
#include "cli/Signals.h"
#include "cli/SynthMemory.h"
#include "dump/Outgoing.h"
#include "midi/DumpFile.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"
#include "midi/SendSettings.h"
#include "platform/Profile.h"

namespace vmx::cli {

namespace {

// Sleeps ms milliseconds in short steps, so Ctrl-C ends the wait at once.
void WaitUnless(unsigned ms, const InterruptCounter& interrupts) {
  for (unsigned left = ms; left > 0 && interrupts.Count() == 0;) {
    const unsigned step = left < 10 ? left : 10;
    struct timespec ts{0, static_cast<long>(step) * 1000000L};
    ::nanosleep(&ts, nullptr);
    left -= step;
  }
}

int InterruptedExit(const InterruptCounter& interrupts) { return 128 + interrupts.FirstSignal(); }

}  // namespace

int RunSend(const Options& options, const Io& io) {
  InterruptCounter interrupts;
  SynthMemory synthMemory(io);  // outlives the ports
  CMidi midi;

  // Read once, standard input has nothing to give a second time.
  if (std::count(options.operands.begin(), options.operands.end(), dump::kStdin) > 1) {
    io.Error(cli_msg::kStdinTwice);
    return kExitUsage;
  }

  // Every file is read whole and passes the dump checks before the first
  // byte goes out, so a mistyped name in a list never leaves an instrument
  // half restored, and what was checked is what is sent.
  std::vector<dump::Loaded> files(options.operands.size());
  std::vector<dump::Outgoing> outgoing(options.operands.size());
  std::uint64_t total = 0;
  dump::LoadOptions loading;
  loading.waitMask = interrupts.WaitMask();
  loading.interrupted = [&] { return interrupts.Count() > 0; };
  loading.requireF0 = false;  // the form is told by MakeOutgoing
  for (std::size_t i = 0; i < options.operands.size(); ++i) {
    const std::string& path = options.operands[i];
    StatusRecord status;
    const dump::LoadResult loaded = dump::Load(path, files[i], status, loading);
    if (loaded == dump::LoadResult::Interrupted) {
      io.Error(cli_msg::kInterrupted);
      return InterruptedExit(interrupts);
    }
    if (loaded == dump::LoadResult::Failed) {
      io.Error(path + ": " +
               (files[i].openError ? FileCause(path, files[i].openError, io.language) : StatusText(status, io.language)));
      return kExitFailure;
    }
    // The file's bytes move on: what stays open is what tells a change.
    if (!dump::MakeOutgoing(std::move(files[i].bytes), options.only ? &*options.only : nullptr, outgoing[i], status)) {
      io.Error(path + ": " + StatusText(status, io.language));
      return kExitFailure;
    }
    total += outgoing[i].bytes.size();
  }

  // Checksum errors and framing faults are told before the first byte goes
  // out; with --check such a file stops the send before the port is opened.
  bool damaged = false;
  for (std::size_t i = 0; i < options.operands.size(); ++i)
    if (!TellDamage(options.operands[i], outgoing[i].bytes, options.check ? cli_msg::kDumpRefused : cli_msg::kDumpWarning, io)
             .Sound())
      damaged = true;
  if (damaged && options.check) return kExitFailure;

  std::vector<BadSendSetting> bad;
  const SendSettings settings = ResolveSendSettings(SettingsFilePath(), {options.intervalMs, options.rate}, &bad);
  for (const BadSendSetting& b : bad)
    io.Error(b.key == send_settings::kInterval ? cli_msg::kBadSendInterval : cli_msg::kBadSendRate, {b.value});
  const ScopedSendRate pace(settings);  // for the output opened below

  WORD device = MIDI_DEVICE_NONE;
  if (!ResolvePort(options.out, true, midi, io, device)) return kExitFailure;
  // With no port chosen nothing is opened, and the first block fails as SEND
  // does without an output.
  if (device != MIDI_DEVICE_NONE && !midi.OpenOut(device)) {
    io.Error(midi.m_status);
    return kExitFailure;
  }
  interrupts.Arm();

  ProgressLine line(io.err, StderrIsTerminal(), SteadyClock());
  const Clock clock = SteadyClock();
  const double started = clock();
  std::uint64_t before = 0;  // bytes of the files already sent
  std::uint64_t left = 0;    // bytes that left, over all files
  int code = kExitOk;
  DWORD xrunsBefore = 0;
  for (std::size_t i = 0; i < options.operands.size(); ++i) {
    const std::string& path = options.operands[i];
    const std::uint64_t size = outgoing[i].bytes.size();
    const double fileStarted = clock();
    dump::Hooks hooks;
    // The first Ctrl-C lets the message under way finish, the second ends it at once.
    hooks.stops = [&] { return interrupts.Count(); };
    if (settings.intervalMs) hooks.afterMessage = [&] { WaitUnless(settings.intervalMs, interrupts); };
    hooks.wait = [&](midi::Clock::Duration gap) {
      WaitUnless(static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(gap).count()), interrupts);
    };
    hooks.progress = [&](std::uint64_t done) {
      line.Update([&] { return SendProgressLine(before + done, total, clock() - started, io.language); });
    };
    std::uint64_t sent = 0;
    const dump::Result result = dump::Send(midi, outgoing[i], hooks, &sent);
    left += sent;
    if (result == dump::Result::Failed) {
      line.Clear();
      io.Error(path + ": " + StatusText(midi.m_status, io.language));
      if (device == MIDI_DEVICE_NONE) io.Error(cli_msg::kChooseOut);
      code = kExitFailure;
      break;
    }
    if (result == dump::Result::Stopped) {
      line.Clear();
      io.Error(cli_msg::kNotSentAll, {std::to_string(left), std::to_string(total)});
      code = InterruptedExit(interrupts);
      break;
    }
    if (files[i].ChangedSince()) {
      line.Clear();
      io.Error(path + ": " + RowText(midi_msg::kFileChangedDuringSend, io.language));
      code = kExitFailure;
      break;
    }
    before += size;
    const double took = clock() - fileStarted;
    // The JACK server may have dropped events of a late client without a
    // word: its xruns are the only sign, and then the file's one outcome line
    // says that the instrument may lack bytes, not that all is well.
    const DWORD xruns = midi.GetOutXruns();
    if (xruns > xrunsBefore) {
      line.Clear();
      io.Error(path + ": " + Format(midi_msg::kXruns, io.language, {std::to_string(xruns - xrunsBefore)}));
      xrunsBefore = xruns;
      code = kExitFailure;
    } else {
      // The bytes that left: what lies outside the file's messages stays behind.
      line.Print(Format(cli_msg::kSentLine, io.language,
                        {path, std::to_string(sent), FormatDuration(took, io.language),
                         FormatRate(sent, took, io.language)}));
    }
    // A stop asked for while the file's last message went out ends the list here.
    if (interrupts.Count() > 0 && i + 1 < options.operands.size()) {
      io.Error(cli_msg::kNotSentAll, {std::to_string(left), std::to_string(total)});
      code = InterruptedExit(interrupts);
      break;
    }
  }
  midi.CloseOut();
  return code;
}

}  // namespace vmx::cli
