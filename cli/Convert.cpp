// velmorax convert: a dump between its three forms, raw bytes, a MIDI file
// and hex text, whole or message by message.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "cli/FileCause.h"
#include "cli/FinalSave.h"
#include "cli/Signals.h"
#include "dump/DumpCatalogue.h"
#include "dump/DumpLoad.h"
#include "dump/HexText.h"
#include "dump/Outgoing.h"
#include "dump/Reader.h"
#include "dump/Smf.h"
#include "files/Recording.h"
#include "midi/SendSettings.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace vmx::cli {

namespace {

using FileKind = Options::FileKind;

// What a name says a file is; nothing for a name that says none of them.
std::optional<FileKind> KindOfName(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".syx" || ext == ".blk" || ext == ".dmp") return FileKind::Raw;
  if (ext == ".mid" || ext == ".midi" || ext == ".smf") return FileKind::Midi;
  if (ext == ".txt" || ext == ".hex") return FileKind::Hex;
  return std::nullopt;
}

// One item of the input as the reader tiles it: a message or a run of bytes
// that is none; when the input is a MIDI file, with its time.
struct Piece {
  std::span<const BYTE> bytes;
  std::uint64_t micros = 0;
  std::size_t index = 0;  // its number in velmorax info; 0: no whole message
};

// The input's messages, whatever its form. decoded holds the bytes the
// pieces point into.
struct Input {
  dump::Outgoing decoded;
  bool midi = false;
  std::vector<Piece> pieces;
  std::size_t messages = 0;
};

void Tile(std::span<const BYTE> bytes, std::uint64_t micros, Input& in) {
  for (const dump::Item& item : dump::ReadAll(bytes)) {
    Piece p{bytes.subspan(item.offset, item.length), micros, 0};
    if (item.fault == dump::Fault::None) p.index = ++in.messages;
    in.pieces.push_back(p);
  }
}

// Told by content as a send tells it: a MIDI file ("MThd"), hex text, or a
// raw dump beginning with F0. A MIDI file's messages keep their times from
// its first one.
bool Decode(const std::string& path, std::vector<BYTE> file, Input& in, const Io& io) {
  StatusRecord status;
  if (!dump::MakeOutgoing(std::move(file), nullptr, in.decoded, status)) {
    io.Error(EscapeControls(path) + ": " + StatusText(status, io.language));
    return false;
  }
  in.midi = in.decoded.kind == dump::FileKind::Smf;
  const std::span<const BYTE> bytes(in.decoded.bytes);
  const auto& parts = in.decoded.parts;
  std::uint64_t micros = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    micros += parts[i].gapMicros;
    const std::size_t end = i + 1 < parts.size() ? parts[i + 1].offset : bytes.size();
    Tile(bytes.subspan(parts[i].offset, end - parts[i].offset), micros, in);
  }
  return true;
}

// The pieces as OUT's kind has them. A MIDI file made from a raw dump or hex
// text is timed as a send would go: each piece at the pace, and the interval
// after each message.
std::vector<BYTE> Render(std::span<const Piece> pieces, FileKind kind, bool timed, const SendSettings& pace) {
  if (kind == FileKind::Midi) {
    std::vector<dump::TimedMessage> messages;
    messages.reserve(pieces.size());
    std::uint64_t micros = 0;
    for (const Piece& p : pieces) {
      messages.push_back({timed ? p.micros : micros, {p.bytes.begin(), p.bytes.end()}});
      if (pace.bytesPerSecond)
        micros += (p.bytes.size() * 1000000ull + pace.bytesPerSecond - 1) / pace.bytesPerSecond;
      if (!p.bytes.empty() && p.bytes.back() == 0xF7) micros += pace.intervalMs * 1000ull;
    }
    return dump::WriteSmf(messages);
  }
  std::vector<BYTE> bytes;
  for (const Piece& p : pieces) bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
  if (kind == FileKind::Raw) return bytes;
  const std::string text = dump::WriteHexText(bytes);
  return {text.begin(), text.end()};
}

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// target written whole under a temporary name beside it, then renamed into
// place, so it is never seen half-written; standard output for "-".
bool WriteTarget(const std::string& target, std::span<const BYTE> data, bool force, const Io& io) {
  if (target == dump::kStdin) {
    const bool written = std::fwrite(data.data(), 1, data.size(), io.out) == data.size();
    return io.FlushOut() == kExitOk && written;
  }
  std::string dir;
  if (!CheckTarget(target, force, io, dir)) return false;
  CRecording part;
  if (!part.Create(dir)) {
    io.Error(part.m_status);
    return false;
  }
  auto fail = [&](int err) {
    part.Discard();
    if (err == EEXIST) io.Error(cli_msg::kTargetExists, {EscapeControls(target)});
    else io.Error(EscapeControls(target) + ": " + FileCause(target, err, io.language));
    return false;
  };
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(part.File().Handle(), data.data() + done, std::min<std::size_t>(data.size() - done, 1 << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    done += static_cast<std::size_t>(n);
  }
  if (const int err = part.RenameTo(target, force)) return fail(err);
  return true;
}

// OUT with the message's number before its extension: bank.syx, 3 of 120: bank-003.syx.
std::string NumberedName(const std::string& out, std::size_t index, std::size_t last) {
  const std::filesystem::path path(out);
  const int width = std::max<int>(3, static_cast<int>(std::to_string(last).size()));
  char number[32];
  std::snprintf(number, sizeof number, "-%0*zu", width, index);
  return (path.parent_path() / (path.stem().string() + number + path.extension().string())).string();
}

}  // namespace

int RunConvert(const Options& options, const Io& io) {
  const std::string& inPath = options.operands[0];
  const std::string& outPath = options.operands[1];
  const std::optional<FileKind> kind = options.to ? options.to : KindOfName(outPath);
  if (!kind) {
    io.Error(cli_msg::kConvertKind, {EscapeControls(outPath)});
    return kExitUsage;
  }
  if (options.each && outPath == dump::kStdin) {
    io.Error(cli_msg::kConvertEachStdout);
    return kExitUsage;
  }

  InterruptCounter interrupts;
  dump::Loaded file;
  StatusRecord status;
  dump::LoadOptions loading;
  loading.waitMask = interrupts.WaitMask();
  loading.interrupted = [&] { return interrupts.Count() > 0; };
  loading.requireF0 = false;  // hex text and MIDI files are told below
  const dump::LoadResult loaded = dump::Load(inPath, file, status, loading);
  if (loaded == dump::LoadResult::Interrupted) {
    io.Error(cli_msg::kInterrupted);
    return 128 + interrupts.FirstSignal();
  }
  if (loaded == dump::LoadResult::Failed) {
    io.Error(EscapeControls(inPath) + ": " +
             (file.openError ? FileCause(inPath, file.openError, io.language) : StatusText(status, io.language)));
    return kExitFailure;
  }
  struct stat inStat{};
  const bool inIsFile = inPath != dump::kStdin && ::fstat(file.fd, &inStat) == 0;

  Input in;
  if (!Decode(inPath, std::move(file.bytes), in, io)) return kExitFailure;

  std::vector<Piece> chosen;
  if (options.only) {
    if (const std::size_t beyond = options.only->FirstBeyond(in.messages)) {
      io.Error(EscapeControls(inPath) + ": " +
               Format(dump_msg::kSelectionBeyond, io.language, {std::to_string(beyond), std::to_string(in.messages)}));
      return kExitFailure;
    }
    for (const Piece& p : in.pieces)
      if (p.index && options.only->Contains(p.index)) chosen.push_back(p);
  } else if (options.each) {
    // Bytes outside any message belong to no message's file.
    for (const Piece& p : in.pieces)
      if (p.index) chosen.push_back(p);
  } else {
    chosen = in.pieces;
  }
  if (chosen.empty() && (options.each || in.messages == 0)) {
    io.Error(cli_msg::kConvertNoMessages, {EscapeControls(inPath)});
    return kExitFailure;
  }

  SendSettings pace;
  if (*kind == FileKind::Midi && !in.midi) {
    std::vector<BadSendSetting> bad;
    pace = ResolveSendSettings(SettingsFilePath(), {options.intervalMs, options.rate}, &bad);
    for (const BadSendSetting& b : bad)
      io.Error(b.key == send_settings::kInterval ? cli_msg::kBadSendInterval : cli_msg::kBadSendRate, {b.value});
  }

  // Every name is checked before the first file is written, so a --each that
  // meets an existing file leaves nothing half done.
  std::vector<std::pair<std::string, std::span<const Piece>>> targets;
  if (options.each) {
    for (std::size_t i = 0; i < chosen.size(); ++i)
      targets.emplace_back(NumberedName(outPath, chosen[i].index, chosen.back().index), std::span(chosen).subspan(i, 1));
  } else {
    targets.emplace_back(outPath, std::span(chosen));
  }
  for (const auto& [target, pieces] : targets) {
    if (target == dump::kStdin) continue;
    if (inIsFile && SameFile(inStat, target)) {
      io.Error(cli_msg::kConvertSameFile, {EscapeControls(target)});
      return kExitFailure;
    }
    std::string dir;
    if (!CheckTarget(target, options.force, io, dir)) return kExitFailure;
  }
  for (const auto& [target, pieces] : targets) {
    // A file of one message, written apart, starts at its own beginning.
    if (!WriteTarget(target, Render(pieces, *kind, in.midi && !options.each, pace), options.force, io))
      return kExitFailure;
  }
  return kExitOk;
}

}  // namespace vmx::cli
