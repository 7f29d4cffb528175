#include "request/RequestFile.h"

#include <algorithm>
#include <string_view>

#include "platform/Text.h"
#include "request/FirstLines.h"
#include "request/RequestCatalogue.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankLine(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// In one read when the file is as long as it says; /proc files say 0.
std::string ReadWhole(CFile& f) {
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(f.GetLength(), 0)) + 1, '\0');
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

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line.substr(0, line.find('\0')));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return lines;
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
  m_lines.clear();
  m_deviceLines.clear();
  m_deviceLinesMade = false;
  m_lNextDevicePos = 0;
  m_lNextKindPos = 0;
  m_bKindFound = FALSE;
  CFileException error;
  bool opened = m_file.Open(path ? path : "", CFile::modeRead | CFile::osRegularOnly, &error);
  if (opened) {
    try {
      m_text = Decode(ReadWhole(m_file));
    } catch (const CFileException& e) {
      m_file.Abort();
      error = e;
      opened = false;
    }
  }
  if (!opened) {
    m_status.SetFileErrorText(error, false);
    m_status.Set(request_msg::kOpenFailed, m_status.fileErrorText);
    return FALSE;
  }
  m_lines = SplitLines(m_text);
  return TRUE;
}

std::size_t CRequestFile::DeviceLine(const char* device) {
  if (!device) return m_lines.size();
  if (!m_deviceLinesMade) {
    std::vector<std::string_view> names;
    for (std::string_view line : m_lines)
      if (IsHeader(line)) names.push_back(DeviceName(line));
    const std::vector<std::size_t> first = vmx::FirstLinesContaining(names, m_lines);
    m_deviceLines.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) m_deviceLines.emplace(names[i], first[i]);
    m_deviceLinesMade = true;
  }
  if (const auto it = m_deviceLines.find(device); it != m_deviceLines.end()) return it->second;
  // A name the file does not list.
  const std::string_view name = device;
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].find(name) != std::string_view::npos) return i;
  return m_lines.size();
}

const char* CRequestFile::NextDevice() {
  m_status.Reset();
  for (std::size_t i = m_lNextDevicePos; i < m_lines.size(); ++i) {
    if (!IsHeader(m_lines[i])) continue;
    m_lNextDevicePos = i + 1;
    m_szDevice.assign(DeviceName(m_lines[i]));
    return m_szDevice.c_str();
  }
  m_lNextDevicePos = 0;
  return nullptr;
}

const char* CRequestFile::NextKind(const char* device) {
  m_status.Reset();
  std::size_t i = m_lNextKindPos;
  if (i == 0) {
    m_bKindFound = FALSE;
    i = std::min(DeviceLine(device) + 1, m_lines.size());
  }
  for (; i < m_lines.size(); ++i) {
    const std::string_view line = m_lines[i];
    if (IsHeader(line)) break;
    // A definition without a label can be neither chosen nor built.
    if (IsBlankLine(line) || line[0] == '!' || line[0] == ';') continue;
    m_bKindFound = TRUE;
    m_lNextKindPos = i + 1;
    m_szKind.assign(vmx::Utf8Prefix(line.substr(0, line.find(';')), kNameChars));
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
    for (std::size_t i = DeviceLine(device) + 1; i < m_lines.size(); ++i) {
      if (m_lines[i].starts_with(label)) {
        def = m_lines[i];
        break;
      }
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
