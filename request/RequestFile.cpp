#include "request/RequestFile.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/Text.h"
#include "request/FirstLines.h"
#include "request/RequestCatalogue.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankLine(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// In one read when the file is as long as it says; /proc files say 0.
std::string ReadWhole(CFile& f) {
  const std::size_t length = static_cast<std::size_t>(std::max<std::int64_t>(f.GetLength(), 0)) + 1;
  std::string bytes;
  bytes.reserve(length);
  // A large file fills its buffer a huge page at a time where the system
  // allows it: a fault each 4 KiB costs more than the copy.
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (length >= 4 * kHuge) {
    const auto first = (reinterpret_cast<std::uintptr_t>(bytes.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(bytes.data()) + length) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  bytes.resize(length);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 65536));
    const UINT n = f.Read(bytes.data() + used, static_cast<UINT>(std::min<std::size_t>(bytes.size() - used, 1u << 30)));
    if (n == 0) break;
    used += n;
  }
  bytes.resize(used);
  return bytes;
}

std::string Decode(std::string bytes) {
  if (std::string_view(bytes).starts_with(kByteOrderMark)) {
    const std::string_view body = std::string_view(bytes).substr(kByteOrderMark.size());
    if (!vmx::IsValidUtf8(body)) return vmx::ReplaceInvalidUtf8(body);
    bytes.erase(0, kByteOrderMark.size());
    return bytes;
  }
  return vmx::IsValidUtf8(bytes) ? std::move(bytes) : vmx::Cp932ToUtf8(bytes);
}

// A line of the text: where it begins, where the next begins, and what the
// reader sees of it (without LF, CR LF or anything from a NUL on).
struct Line {
  std::size_t begin, next;
  std::string_view view;
};

// nul: whether the text holds a NUL at all; most never do.
Line LineAt(std::string_view text, std::size_t begin, bool nul) {
  const auto lf = text.find('\n', begin);
  const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
  std::string_view view = text.substr(begin, end - begin);
  if (lf != std::string_view::npos && view.ends_with('\r')) view.remove_suffix(1);
  if (const void* at = nul ? std::memchr(view.data(), '\0', view.size()) : nullptr)
    view = view.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - view.data()));
  return {begin, lf == std::string_view::npos ? text.size() : lf + 1, view};
}

std::size_t NextLine(std::string_view text, std::size_t begin) {
  const auto lf = text.find('\n', begin);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

// Where the first header line at or after from begins; text.size() if none.
// A header's first byte is a '[' at the start of a line.
std::size_t NextHeader(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const auto bracket = text.find('[', from);
    if (bracket == std::string_view::npos) return text.size();
    if (bracket == 0 || text[bracket - 1] == '\n') return bracket;
    from = NextLine(text, bracket);
  }
  return text.size();
}

// The name of a header line: after the '[', without its trailing ']', cut.
std::string_view DeviceName(std::string_view header) {
  std::string_view name = header.substr(1);
  while (name.ends_with(']')) name.remove_suffix(1);
  return vmx::Utf8Prefix(name, CRequestFile::kNameChars);
}

bool IsHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

// Leading spaces and tabs, an optional sign, then digits of the base up to the
// first other character; no digits gives 0. The value wraps instead of
// overflowing: callers keep only its low bits. fits16, when given, tells
// whether the number as written is a signed 16-bit value.
std::uint32_t ReadNumber(std::string_view s, unsigned base, bool* fits16 = nullptr) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint32_t v = 0;
  std::uint32_t magnitude = 0;  // stops growing once past any 16-bit value
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'A' && c <= 'F') {  // the message part is upper case by now
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (d >= base) break;
    v = v * base + d;
    if (magnitude <= 65536) magnitude = magnitude * base + d;
  }
  if (fits16) *fits16 = magnitude <= (negative ? 32768u : 32767u);
  return negative ? 0u - v : v;
}

std::int16_t Low16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

CRequestFile::CRequestFile() = default;

BOOL CRequestFile::Open(const char* path) {
  m_status.Reset();
  m_text.clear();
  m_hasNul = false;
  m_deviceLines.clear();
  m_deviceLinesMade = false;
  m_listedDevice = -1;
  m_lNextDevicePos = 0;
  m_lNextKindPos = 0;
  m_bKindFound = FALSE;
  CFileException error;
  bool opened = m_file.Open(path ? path : "", CFile::modeRead | CFile::osRegularOnly, &error);
  if (opened) {
    try {
      m_text = Decode(ReadWhole(m_file));
      m_hasNul = std::memchr(m_text.data(), '\0', m_text.size()) != nullptr;
    } catch (const CFileException& e) {
      m_file.Abort();
      error = e;
      opened = false;
    } catch (const std::bad_alloc&) {
      m_file.Abort();
      std::string().swap(m_text);
      m_status.Set(request_msg::kNoMemory);
      return FALSE;
    }
  }
  if (!opened) {
    m_status.Set(request_msg::kOpenFailed, m_status.SetFileErrorText(error, false));
    return FALSE;
  }
  return TRUE;
}

std::size_t CRequestFile::DeviceLine(const char* device) {
  if (!device) return m_text.size();
  const std::string_view name = device;
  if (m_listedDevice < 0 || name != m_szDevice) return SearchDeviceLine(name);
  if (!m_deviceLinesMade) {
    std::vector<std::string_view> names;
    for (std::size_t h = NextHeader(m_text, 0); h < m_text.size(); h = NextHeader(m_text, NextLine(m_text, h)))
      names.push_back(DeviceName(LineAt(m_text, h, m_hasNul).view));
    class Lines final : public vmx::LineSource {
     public:
      Lines(std::string_view text, bool nul) : m_source(text), m_nul(nul) {}
      bool Next(std::string_view& line, std::size_t& id) override {
        if (m_at >= m_source.size()) return false;
        const Line l = LineAt(m_source, m_at, m_nul);
        line = l.view;
        id = l.begin;
        m_at = l.next;
        return true;
      }

     private:
      std::string_view m_source;
      bool m_nul;
      std::size_t m_at = 0;
    } lines(m_text, m_hasNul);
    m_deviceLines = vmx::FirstLinesContaining(names, lines, m_text.size());
    m_deviceLinesMade = true;
  }
  return m_deviceLines[static_cast<std::size_t>(m_listedDevice)];
}

std::size_t CRequestFile::SearchDeviceLine(std::string_view name) const {
  const std::string_view text = m_text;
  if (name.find('\n') != std::string_view::npos) return text.size();  // no line holds one
  for (std::size_t from = 0; from < text.size();) {
    const void* hit = name.empty() ? text.data() + from
                                   : ::memmem(text.data() + from, text.size() - from, name.data(), name.size());
    if (!hit) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    const auto lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const Line line = LineAt(text, lf == std::string_view::npos ? 0 : lf + 1, m_hasNul);
    if (at + name.size() <= line.begin + line.view.size()) return line.begin;
    from = line.next;  // the rest of this line is past what the reader sees of it
  }
  return text.size();
}

bool CRequestFile::HasDevice(const char* device) const {
  if (!device) return false;
  const std::string_view name = device;
  for (std::size_t h = NextHeader(m_text, 0); h < m_text.size(); h = NextHeader(m_text, NextLine(m_text, h)))
    if (DeviceName(LineAt(m_text, h, m_hasNul).view) == name) return true;
  return false;
}

const char* CRequestFile::NextDevice() {
  m_status.Reset();
  const std::size_t h = NextHeader(m_text, m_lNextDevicePos);
  if (h < m_text.size()) {
    const Line line = LineAt(m_text, h, m_hasNul);
    m_lNextDevicePos = line.next;
    m_szDevice.assign(DeviceName(line.view));
    ++m_listedDevice;
    return m_szDevice.c_str();
  }
  m_lNextDevicePos = 0;
  m_listedDevice = -1;
  return nullptr;
}

const char* CRequestFile::NextKind(const char* device) {
  m_status.Reset();
  std::size_t i = m_lNextKindPos;
  if (i == 0) {
    m_bKindFound = FALSE;
    i = NextLine(m_text, DeviceLine(device));
  }
  while (i < m_text.size()) {
    const Line line = LineAt(m_text, i, m_hasNul);
    i = line.next;
    if (IsHeader(line.view)) break;
    // A definition without a label can be neither chosen nor built.
    if (IsBlankLine(line.view) || line.view[0] == '!' || line.view[0] == ';') continue;
    m_bKindFound = TRUE;
    m_lNextKindPos = line.next;
    m_szKind.assign(vmx::Utf8Prefix(line.view.substr(0, line.view.find(';')), kNameChars));
    return m_szKind.c_str();
  }
  if (!m_bKindFound) m_status.Set(request_msg::kNoDefinition);
  m_lNextKindPos = 0;
  return nullptr;
}

const BYTE* CRequestFile::Assemble(const char* device, const char* kind, BYTE deviceNumber) {
  using request_msg::kNoLabel, request_msg::kNoLabelEnd, request_msg::kNoParamKey, request_msg::kNoRangeDelimiter,
      request_msg::kNoTerminator, request_msg::kTooLong, request_msg::kBadRange;
  m_status.Reset();
  m_request.fill(0);

  // The definition line: the first line below the device line that begins
  // with the label, wherever it stands. An empty label names none.
  std::string def;
  if (kind && *kind) {
    const std::string_view label = kind;
    for (std::size_t i = NextLine(m_text, DeviceLine(device)); i < m_text.size();) {
      const Line line = LineAt(m_text, i, m_hasNul);
      if (line.view.starts_with(label)) {
        def = line.view;
        break;
      }
      i = line.next;
    }
  }

  const auto last = def.find_last_not_of(" \t\n");
  if (last == std::string::npos || last == 0 || def[last] != ';') {
    m_status.Set(kNoTerminator);
    return nullptr;
  }
  const auto open = def.find(';');
  const auto close = def.find(';', open + 1);
  std::string msg = close == std::string::npos ? std::string() : def.substr(open + 1, close - open);
  vmx::UpperAsciiInPlace(msg);
  vmx::UpperAsciiInPlace(def);
  // Every token gives one byte, so the length is known before anyone is asked.
  if ((msg.size() + 2) / 3 > kRequestBytes) {
    m_status.Set(kTooLong);
    return nullptr;
  }

  const std::string_view message = msg;
  std::size_t count = 0;
  unsigned paramNumber = 0;
  for (std::size_t p = 0; p < message.size(); p += 3) {
    const char c0 = message[p];
    const char c1 = p + 1 < message.size() ? message[p + 1] : '\0';
    std::uint32_t byte;
    if (c0 == 'N') {
      byte = deviceNumber;
    } else if (c0 == 'P' || c1 == 'P') {
      // The definition text begins after the key's colon, so P10: and on read right.
      const std::string key = "P" + std::to_string(++paramNumber) + ":";
      const auto at = def.find(key);
      if (at == std::string::npos) {
        m_status.Set(kNoParamKey);
        return nullptr;
      }
      const std::string_view text = std::string_view(def).substr(at + key.size());
      const auto dash = text.find('-');
      if (dash == std::string_view::npos) {
        m_status.Set(kNoRangeDelimiter);
        return nullptr;
      }
      const auto colon = text.find(':');
      if (colon == std::string_view::npos) {
        m_status.Set(kNoLabel);
        return nullptr;
      }
      if (colon < dash) {  // "P1:5:LABEL-X;" has no range before its label
        m_status.Set(kNoRangeDelimiter);
        return nullptr;
      }
      const auto semi = text.find(';');
      if (semi == std::string_view::npos || semi < colon + 2) {
        m_status.Set(kNoLabelEnd);
        return nullptr;
      }
      vmx::ParamQuestion q;
      bool minFits = false, maxFits = false;
      q.min = Low16(ReadNumber(text.substr(0, dash), 10, &minFits));
      q.max = Low16(ReadNumber(text.substr(dash + 1, colon - dash - 1), 10, &maxFits));
      if (!minFits || !maxFits || q.min > q.max) {  // no value could ever be entered
        m_status.Set(kBadRange);
        return nullptr;
      }
      q.label.assign(vmx::Utf8Prefix(text.substr(colon + 1, semi - colon - 1), kParamLabelChars));
      q.pageStep = vmx::PageStepFor(q.min, q.max);
      const std::optional<std::int16_t> answer = m_prompt ? m_prompt->Ask(q) : std::nullopt;
      if (!answer) return nullptr;  // a cancel is no failure
      const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(*answer));
      if (c0 == 'P' && c1 == 'P') {
        byte = v;
      } else if (c0 == 'P') {
        byte = v * 16 + ReadNumber(message.substr(p + 1), 10);
      } else {
        byte = ReadNumber(message.substr(p), 10) * 16 + v;
      }
    } else {
      byte = ReadNumber(message.substr(p), 16);
    }
    m_request[count++] = static_cast<BYTE>(byte & 0xFF);
  }
  m_nRequestLength = m_request[0] == 0 ? 0 : static_cast<WORD>(count);
  return m_request.data();
}
