#include "dump/Families.h"

#include <algorithm>
#include <cstdio>

#include "dump/DumpCatalogue.h"

namespace vmx::dump {

namespace {

constexpr BYTE kRoland = 0x41;
constexpr BYTE kYamaha = 0x43;
constexpr BYTE kRolandRq1 = 0x11;
constexpr BYTE kRolandDt1 = 0x12;
constexpr BYTE kSynthModel = 0x56;
constexpr BYTE kSynthVoiceDump = 0x20;

// Message lengths, F0 and F7 included.
constexpr std::uint64_t kTuningDumpBytes = 408;  // F0 7E dd 08 01 pp, name 16, 128 x 3, cs, F7
constexpr std::uint64_t kSamplePacketBytes = 127;  // F0 7E dd 02 kk, 120 data, cs, F7
constexpr std::uint64_t kSynthVoiceBytes = 136;  // F0 7D 56 dd 20 vv, 128 data, cs, F7
constexpr std::size_t kYamahaHead = 6;  // F0 43 0n ff bh bl
constexpr std::uint64_t kDx7VoiceData = 155, kDx7BankData = 4096;
constexpr std::size_t kDx7NameBytes = 10;

// A sum rule: total is the sum of the bytes it covers, the check byte last
// among them.
Check SumCheck(Rule rule, std::uint64_t total, BYTE last) {
  const unsigned sum = static_cast<unsigned>(total & 0x7F);
  const unsigned withoutCheck = (sum - last) & 0x7F;
  return {rule, sum == 0, last, static_cast<BYTE>((0x80 - withoutCheck) & 0x7F)};
}

// An XOR rule: all is the XOR of every byte between F0 and the check byte,
// the check byte included.
Check XorCheck(Rule rule, BYTE all, BYTE last) {
  const BYTE expected = static_cast<BYTE>((all ^ last) & 0x7F);
  return {rule, expected == last, last, expected};
}

// The sums a rule needs, from a message's summary...
struct SummarySums {
  const Summary& s;
  // Of the data bytes from message offset `from` to the check byte.
  std::uint64_t From(std::size_t from) const {
    std::uint64_t head = 0;  // what the summary's sum holds before them
    for (std::size_t i = 1; i < from; ++i) head += s.head[i];
    return s.sum - head;
  }
  BYTE Xor() const { return s.xorAll; }
  BYTE Last() const { return s.last; }
};

// ... or from its bytes, F0 to F7, added up only when a rule asks.
struct ByteSums {
  std::span<const BYTE> m;
  std::uint64_t From(std::size_t from) const {
    std::uint64_t sum = 0;
    for (std::size_t i = from; i + 1 < m.size(); ++i) sum += m[i];
    return sum;
  }
  BYTE Xor() const {
    BYTE x = 0;
    for (std::size_t i = 1; i + 1 < m.size(); ++i) x ^= m[i];
    return x;
  }
  BYTE Last() const { return m[m.size() - 2]; }
};

// A Yamaha bulk dump's header, when the byte count matches the data.
struct YamahaBulk {
  BYTE format = 0;
  std::uint64_t count = 0;
};

std::optional<YamahaBulk> YamahaBulkOf(std::span<const BYTE> head, std::uint64_t length) {
  if (head.size() < kYamahaHead || head[1] != kYamaha || (head[2] & 0xF0) != 0) return std::nullopt;
  const std::uint64_t count = static_cast<std::uint64_t>(head[4]) << 7 | head[5];
  if (length != kYamahaHead + count + 2) return std::nullopt;
  return YamahaBulk{head[3], count};
}

// A Roland DT1 or RQ1: F0 41 dd model cmd body cs F7, the model ID one
// non-zero byte after up to three zero bytes. Returns the index of cmd.
std::optional<std::size_t> RolandCommandAt(std::span<const BYTE> head, std::uint64_t length) {
  if (head.size() < 5 || head[1] != kRoland) return std::nullopt;
  std::size_t i = 3;
  while (i < head.size() && i < 6 && head[i] == 0x00) ++i;
  if (i >= head.size() - 1 || head[i] == 0x00) return std::nullopt;
  const std::size_t cmd = i + 1;
  if (head[cmd] != kRolandDt1 && head[cmd] != kRolandRq1) return std::nullopt;
  // Address and data (or size) between the command and the check byte: an
  // RQ1 asks with an address and a size of 3 or 4 bytes each, a DT1 carries
  // an address and at least one byte.
  if (length < cmd + 3) return std::nullopt;
  const std::uint64_t body = length - cmd - 3;
  if (head[cmd] == kRolandRq1 ? (body != 6 && body != 8) : body < 4) return std::nullopt;
  return cmd;
}

bool IsSynthVoice(std::span<const BYTE> head, std::uint64_t length) {
  return head.size() >= 6 && head[2] == kSynthModel && head[4] == kSynthVoiceDump && length == kSynthVoiceBytes;
}

bool IsTuningDump(std::span<const BYTE> head, std::uint64_t length) {
  return head.size() > 4 && head[3] == 0x08 && head[4] == 0x01 && length == kTuningDumpBytes;
}

bool IsSamplePacket(std::span<const BYTE> head, std::uint64_t length) {
  return head.size() >= 4 && head[3] == 0x02 && length == kSamplePacketBytes;
}

}  // namespace

std::string Hex(std::span<const BYTE> bytes) {
  std::string out;
  char buf[4];
  for (BYTE b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

const MessageRecord& RuleRow(Rule rule) {
  switch (rule) {
    case Rule::RolandSum: return dump_msg::kRuleRoland;
    case Rule::YamahaSum: return dump_msg::kRuleYamaha;
    case Rule::TuningXor: return dump_msg::kRuleTuning;
    case Rule::SampleXor: return dump_msg::kRuleSample;
    case Rule::SynthSum: return dump_msg::kRuleSynth;
    case Rule::None: break;
  }
  return dump_msg::kNoChecksumRule;
}

const char* RuleKey(Rule rule) {
  switch (rule) {
    case Rule::RolandSum: return "roland-sum";
    case Rule::YamahaSum: return "yamaha-bulk-sum";
    case Rule::TuningXor: return "tuning-xor";
    case Rule::SampleXor: return "sample-dump-xor";
    case Rule::SynthSum: return "velmorax-synth-sum";
    case Rule::None: break;
  }
  return "none";
}

NameLayout NameLayoutFor(std::span<const BYTE> head) {
  if (head.size() >= kYamahaHead && head[1] == kYamaha && (head[2] & 0xF0) == 0) {
    const std::uint64_t count = static_cast<std::uint64_t>(head[4]) << 7 | head[5];
    // Each DX7 voice ends with its 10-character name: at 145 of the 155
    // bytes of a single voice, at 118 of each of the bank's 32 packed 128-byte voices.
    if (head[3] == 0x00 && count == kDx7VoiceData) return {kYamahaHead + 145, kDx7NameBytes, 0, 1};
    if (head[3] == 0x09 && count == kDx7BankData) return {kYamahaHead + 118, kDx7NameBytes, 128, 32};
  }
  if (head.size() >= 5 && head[1] == kUniversalNonRealTime && head[3] == 0x08 && head[4] == 0x01)
    return {6, 16, 0, 1};  // the tuning's name
  if (head.size() >= 5 && head[1] == kNonCommercial && head[2] == kSynthModel && head[4] == kSynthVoiceDump)
    return {6, 10, 0, 1};  // the voice's name leads its data
  return {};
}

namespace {

// The check of a whole message with data after its F0 (head.size() >= 2):
// the family its head and length make it, by that family's rule.
template <typename Sums>
Check CheckFor(std::span<const BYTE> head, std::uint64_t length, const Sums& sums) {
  // Only one-byte maker IDs have rules.
  switch (head[1]) {
    case kRoland:
      if (const auto cmd = RolandCommandAt(head, length)) return SumCheck(Rule::RolandSum, sums.From(*cmd + 1), sums.Last());
      break;
    case kYamaha:
      if (YamahaBulkOf(head, length)) return SumCheck(Rule::YamahaSum, sums.From(kYamahaHead), sums.Last());
      break;
    case kNonCommercial:
      if (IsSynthVoice(head, length)) return SumCheck(Rule::SynthSum, sums.From(6), sums.Last());
      break;
    case kUniversalNonRealTime:
      if (IsTuningDump(head, length)) return XorCheck(Rule::TuningXor, sums.Xor(), sums.Last());
      if (IsSamplePacket(head, length)) return XorCheck(Rule::SampleXor, sums.Xor(), sums.Last());
      break;
    default: break;
  }
  return {};
}

}  // namespace

Check CheckOf(const Item& item) {
  // A fault is never checked, nor a message without data.
  if (item.fault != Fault::None || item.length < 3) return {};
  return CheckFor(item.summary.Head(), item.length, SummarySums{item.summary});
}

Check CheckOfMessage(std::span<const BYTE> message) {
  if (message.size() < 3) return {};
  return CheckFor(message.first(std::min<std::size_t>(message.size() - 1, Summary::kHeadBytes)), message.size(),
                  ByteSums{message});
}

Description Describe(const Item& item) {
  Description d;
  if (!item.StartsWithF0()) return d;
  const Summary& s = item.summary;
  const std::span<const BYTE> head = s.Head();
  const std::uint64_t length = item.length;
  const bool whole = item.fault == Fault::None;
  d.maker = MakerIdOf(head);
  auto what = [&](const MessageRecord& row, std::vector<std::string> values = {}) {
    d.what = &row;
    d.whatValues = std::move(values);
  };
  auto names = [&](std::size_t count, std::size_t width) {
    if (!whole) return;
    for (std::size_t i = 0; i < count; ++i) d.names.push_back(s.names.substr(i * width, width));
  };
  if (item.Body() == 0) {
    what(dump_msg::kWhatEmpty);
    return d;
  }
  if (d.maker.bytes != 1) return d;
  d.check = CheckOf(item);

  switch (d.maker.value) {
    case kRoland: {
      if (head.size() > 2) d.device = head[2];
      const auto cmd = RolandCommandAt(head, length);
      if (!cmd) break;
      what(head[*cmd] == kRolandDt1 ? dump_msg::kWhatRolandDt1 : dump_msg::kWhatRolandRq1,
           {Hex(head.subspan(3, *cmd - 3))});
      break;
    }
    case kYamaha: {
      if (head.size() > 2) d.device = head[2] & 0x0F;
      const auto bulk = YamahaBulkOf(head, length);
      if (!bulk) break;
      if (bulk->format == 0x00 && bulk->count == kDx7VoiceData) {
        what(dump_msg::kWhatDx7Voice);
        names(1, kDx7NameBytes);
      } else if (bulk->format == 0x09 && bulk->count == kDx7BankData) {
        what(dump_msg::kWhatDx7Bank);
        names(32, kDx7NameBytes);
      } else if (bulk->format == 0x7E && bulk->count >= 10 && head.size() >= 16) {
        // The universal bulk format names its contents in 10 ASCII bytes ("LM  8976AE").
        what(dump_msg::kWhatYamahaNamed, {std::string(reinterpret_cast<const char*>(&head[6]), 10)});
      } else {
        what(dump_msg::kWhatYamahaBulk, {Hex(head.subspan(3, 1)), std::to_string(bulk->count)});
      }
      break;
    }
    case kNonCommercial:
      if (head.size() >= 4 && head[2] == kSynthModel) {
        d.device = head[3];
        if (IsSynthVoice(head, length)) {
          what(dump_msg::kWhatSynthVoice, {std::to_string(head[5] + 1)});
          names(1, 10);
        }
      }
      break;
    case kUniversalNonRealTime:
    case kUniversalRealTime: {
      if (head.size() > 2) d.device = head[2];
      if (head.size() < 4) break;
      const bool hasSub2 = head.size() > 4;
      const MessageRecord* row = UniversalRow(head[1], head[3], hasSub2 ? head[4] : 0, hasSub2);
      if (!row) {
        what(dump_msg::kWhatSubIds, {Hex(head.subspan(3, hasSub2 ? 2 : 1))});
        break;
      }
      what(*row);
      if (head[1] != kUniversalNonRealTime) break;
      if (IsTuningDump(head, length)) names(1, 16);
      else if (IsSamplePacket(head, length)) d.packet = head[4];
      break;
    }
    default: break;
  }
  return d;
}

}  // namespace vmx::dump
