#include "request/RequestFile.h"

#include <string_view>

#include "platform/Text.h"
#include "request/RequestCatalogue.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankLine(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Length of s without a multi-byte sequence cut off at its end, so a file can
// be checked in blocks.
std::size_t CompleteUtf8Length(std::string_view s) {
  for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    return vmx::Utf8SequenceLength(b) > back ? s.size() - back : s.size();
  }
  return s.size();
}

bool WholeFileIsUtf8(CStdioFile& f, bool& bom) {
  f.SeekToBegin();
  std::string pending;
  char block[16384];
  bool first = true;
  for (;;) {
    const UINT n = f.Read(block, sizeof block);
    if (n == 0) break;
    pending.append(block, n);
    if (first && pending.size() >= kByteOrderMark.size()) {
      bom = std::string_view(pending).starts_with(kByteOrderMark);
      first = false;
    }
    const std::size_t complete = CompleteUtf8Length(pending);
    if (!vmx::IsValidUtf8(std::string_view(pending).substr(0, complete))) return false;
    pending.erase(0, complete);
  }
  return pending.empty();
}

// Leading spaces and tabs, an optional sign, then digits of the base up to the
// first other character; no digits gives 0. The value wraps instead of
// overflowing: callers keep only its low bits.
std::uint32_t ReadNumber(std::string_view s, unsigned base) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint32_t v = 0;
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
  }
  return negative ? 0u - v : v;
}

std::int16_t Low16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

CRequestFile::CRequestFile() : m_pLine(std::make_unique<std::string>()) { m_pLine->reserve(kLineChars); }

BOOL CRequestFile::Open(const char* path) {
  m_status.Reset();
  m_lNextDevicePos = 0;
  m_lNextKindPos = 0;
  m_lTextStart = 0;
  m_bKindFound = FALSE;
  CFileException error;
  bool opened = m_file.Open(path ? path : "", CFile::modeRead | CFile::typeText, &error);
  if (opened) {
    try {
      bool bom = false;
      const bool utf8 = WholeFileIsUtf8(m_file, bom);
      m_file.SetEncoding(utf8 ? CStdioFile::Encoding::Utf8 : CStdioFile::Encoding::Cp932);
      m_lTextStart = utf8 && bom ? static_cast<std::int64_t>(kByteOrderMark.size()) : 0;
      SeekTo(0);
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
  return TRUE;
}

void CRequestFile::SeekTo(std::int64_t pos) {
  if (m_file.IsOpen()) m_file.Seek(pos < m_lTextStart ? m_lTextStart : pos, CFile::begin);
}

std::int64_t CRequestFile::Position() const { return m_file.IsOpen() ? m_file.GetPosition() : 0; }

// One read of at most 249 characters into the line, without its LF and
// without anything from a NUL on. False at the end of the file (or with no
// file open).
bool CRequestFile::ReadLine() {
  std::string& line = *m_pLine;
  line.clear();
  if (!m_file.IsOpen() || !m_file.ReadString(line, kLineChars)) return false;
  const auto nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return true;
}

const char* CRequestFile::NextDevice() {
  m_status.Reset();
  SeekTo(m_lNextDevicePos);
  std::string& line = *m_pLine;
  for (;;) {
    if (!ReadLine()) {
      m_lNextDevicePos = 0;
      return nullptr;
    }
    if (!line.empty() && line[0] == '[') break;
  }
  m_lNextDevicePos = Position();
  while (line.back() == ']') line.pop_back();  // stops at the '['
  line.resize(1 + vmx::Utf8Prefix(std::string_view(line).substr(1), kNameChars).size());
  return line.c_str() + 1;
}

const char* CRequestFile::NextKind(const char* device) {
  m_status.Reset();
  std::string& line = *m_pLine;
  bool inSection = true;
  if (m_lNextKindPos == 0) {
    m_bKindFound = FALSE;
    SeekTo(0);
    bool found = false;
    while (!found && device && ReadLine()) found = line.find(device) != std::string::npos;
    m_lNextKindPos = Position();
    inSection = found;
  } else {
    SeekTo(m_lNextKindPos);
  }
  while (inSection && ReadLine()) {
    if (!line.empty() && line[0] == '[') break;
    if (IsBlankLine(line) || line[0] == '!') continue;
    m_bKindFound = TRUE;
    m_lNextKindPos = Position();
    const std::string_view label = std::string_view(line).substr(0, line.find(';'));
    m_szKind.assign(vmx::Utf8Prefix(label, kNameChars));
    return m_szKind.c_str();
  }
  if (!m_bKindFound) m_status.Set(request_msg::kNoDefinition);
  m_lNextKindPos = 0;
  return nullptr;
}

const BYTE* CRequestFile::Assemble(const char* device, const char* kind, BYTE deviceNumber) {
  using request_msg::kNoLabel, request_msg::kNoLabelEnd, request_msg::kNoParamKey, request_msg::kNoRangeDelimiter,
      request_msg::kNoTerminator, request_msg::kTooLong;
  m_status.Reset();
  SeekTo(0);
  m_request.fill(0);
  std::string& line = *m_pLine;

  // The definition line: the first line below the device line that begins
  // with the label, wherever it stands.
  std::string def;
  bool found = false;
  while (!found && device && ReadLine()) found = line.find(device) != std::string::npos;
  if (found && kind) {
    const std::string_view label = kind;
    while (ReadLine()) {
      if (std::string_view(line).starts_with(label)) {
        def = line;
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
      q.min = Low16(ReadNumber(text.substr(0, dash), 10));
      q.max = Low16(ReadNumber(text.substr(dash + 1, colon - dash - 1), 10));
      q.label.assign(vmx::Utf8Prefix(text.substr(colon + 1, semi - colon - 1), kParamLabelChars));
      q.pageStep = vmx::PageStepFor(q.min, q.max);
      const std::optional<std::int16_t> answer = m_pPrompt ? m_pPrompt->Ask(q) : std::nullopt;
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
