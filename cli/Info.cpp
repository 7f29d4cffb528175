// velmorax info: what a dump holds, message by message: maker, kind,
// checksum verdict and framing faults, then a summary; exit 1 unless sound.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "cli/Signals.h"
#include "dump/Report.h"
#include "dump/DumpLoad.h"
#include "dump/HexText.h"
#include "dump/Outgoing.h"
#include "dump/Smf.h"
#include "platform/Text.h"

namespace vmx::cli {

namespace {

class Out {
 public:
  explicit Out(std::FILE* f) : m_file(f) {}
  void Put(const std::string& s) {
    if (m_failed) return;
    if (std::fwrite(s.data(), 1, s.size(), m_file) != s.size()) m_failed = true;
  }
  // The reader went away (`velmorax info big.syx | head`): it wanted no more.
  bool Gone() const { return m_failed && errno == EPIPE; }
  bool Failed() const { return m_failed; }

 private:
  std::FILE* m_file;
  bool m_failed = false;
};

}  // namespace

int RunInfo(const Options& options, const Io& io) {
  InterruptCounter interrupts;
  interrupts.Arm();
  std::signal(SIGPIPE, SIG_IGN);
  const bool japanese = io.language == Language::Japanese;
  if (std::count(options.operands.begin(), options.operands.end(), dump::kStdin) > 1) {
    io.Error(cli_msg::kStdinTwice);
    return kExitUsage;
  }
  Out out(io.out);
  int code = kExitOk;
  for (const std::string& path : options.operands) {
    dump::Loaded file;
    StatusRecord status;
    dump::LoadOptions loading;
    loading.waitMask = interrupts.WaitMask();
    loading.interrupted = [&] { return interrupts.Count() > 0; };
    loading.requireF0 = false;
    const dump::LoadResult loaded = dump::Load(path, file, status, loading);
    if (loaded == dump::LoadResult::Interrupted) {
      io.Error(cli_msg::kInterrupted);
      return 128 + interrupts.FirstSignal();
    }
    if (loaded == dump::LoadResult::Failed) {
      std::fflush(io.out);
      io.Error(path + ": " + StatusText(status, io.language));
      code = kExitFailure;
      continue;
    }
    // A MIDI file or hex text is looked into as it is sent: its messages back
    // to back, numbered as send --only and convert --only number them.
    const char* form = "raw";
    if (dump::IsSmf(file.bytes) || dump::LooksLikeHexText(file.bytes)) {
      dump::Outgoing outgoing;
      if (!dump::MakeOutgoing(std::move(file.bytes), nullptr, outgoing, status)) {
        std::fflush(io.out);
        io.Error(path + ": " + StatusText(status, io.language));
        code = kExitFailure;
        continue;
      }
      form = outgoing.kind == dump::FileKind::Smf ? "midi" : "hex";
      file.bytes = std::move(outgoing.bytes);
    }
    const std::string shownPath = EscapeControls(path);
    std::string line;
    bool first = true;
    // The form only where it is not a raw dump, so the JSON of one is as it was.
    if (options.json)
      out.Put("{\"file\":" + dump::JsonString(path) + (form[0] == 'r' ? "" : ",\"form\":\"" + std::string(form) + "\"") +
              ",\"size\":" + std::to_string(file.bytes.size()) + ",\"items\":[");
    else if (options.operands.size() > 1) out.Put(shownPath + ":\n");
    if (!options.json && form[0] != 'r')
      out.Put(Format(form[0] == 'm' ? cli_msg::kInfoMidiFile : cli_msg::kInfoHexText, io.language) + "\n");
    const dump::Tally tally = dump::Inspect(file.bytes, [&](std::uint64_t index, const dump::Item& item,
                                                            const dump::Description& d) {
      if (options.json) {
        line = first ? "" : ",";
        line += dump::JsonItem(index, item, d);
      } else {
        line = dump::ItemLine(index, item, d, japanese) + "\n";
        if (options.names) line += dump::NameLines(d);
      }
      first = false;
      out.Put(line);
    });
    if (options.json) out.Put("],\"summary\":" + dump::JsonTally(tally) + "}\n");
    else out.Put(dump::SummaryLine(tally, japanese) + "\n");
    if (!tally.Sound()) code = kExitFailure;
    if (out.Gone()) return code;
  }
  if (std::fflush(io.out) != 0 && errno == EPIPE) return code;
  const int flushed = io.FlushOut();
  return code != kExitOk ? code : flushed;
}

}  // namespace vmx::cli
