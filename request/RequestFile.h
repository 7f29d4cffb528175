// The bulkreq.ini reader: lists the devices of the file and the kinds of
// request each defines, and builds the bytes of a request.
//
// The file is read as UTF-8 when all of it is valid UTF-8 (a leading byte
// order mark is skipped), otherwise decoded from code page 932; names and
// labels come out as UTF-8 either way, their limits counted in characters.
// Positions are byte offsets in the file. A read error other than the end of
// the file throws CFileException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/status/StatusRecord.h"
#include "framework/core/File.h"
#include "platform/Types.h"
#include "request/ParamPrompt.h"

class CRequestFile {
 public:
  static constexpr UINT kLineChars = 250;  // one read takes 249 characters, the LF included
  static constexpr std::size_t kNameChars = 39;
  static constexpr std::size_t kParamLabelChars = 41;
  static constexpr std::size_t kRequestBytes = 40;

  CRequestFile();
  CRequestFile(const CRequestFile&) = delete;
  CRequestFile& operator=(const CRequestFile&) = delete;

  // Opens the file read-only in text mode. FALSE with message 18, whose text
  // is the file error of the cause, when it cannot be opened or read.
  BOOL Open(const char* path);
  // The next device name in file order (cut to 39 characters), valid until the
  // next read; null when none is left, and the listing starts over.
  const char* NextDevice();
  // The next kind label of the device (cut to 39 characters), or null at the
  // end of its section: message 2 when the listing found none. A new listing
  // begins after a null.
  const char* NextKind(const char* device);
  // Builds the request of the device's kind, asking the prompt for each
  // parameter; m_request, or null on a fault (messages 8, 4, 12, 10, 14, 20)
  // or a cancel (a success). Without a prompt every parameter is cancelled.
  const BYTE* Assemble(const char* device, const char* kind, BYTE deviceNumber);
  // Bytes of the last completed build; 0 when nothing is to be sent.
  WORD GetRequestLength() const { return m_nRequestLength; }
  // The prompt that answers parameters (not owned; null: none).
  void SetParamPrompt(vmx::ParamPrompt* prompt) { m_pPrompt = prompt; }

  StatusRecord m_status;

 private:
  bool ReadLine();
  void SeekTo(std::int64_t pos);
  std::int64_t Position() const;

  CStdioFile m_file;
  std::unique_ptr<std::string> m_pLine;
  std::string m_szKind;
  std::array<BYTE, kRequestBytes> m_request{};
  // 64-bit so that no file, however large, can wrap a position back to an
  // earlier line and make a listing run forever.
  std::int64_t m_lNextDevicePos = 0;
  std::int64_t m_lNextKindPos = 0;  // 0: the next NextKind begins a new listing
  std::int64_t m_lTextStart = 0;    // where the first line begins: after a byte order mark
  BOOL m_bKindFound = FALSE;
  WORD m_nRequestLength = 0;
  vmx::ParamPrompt* m_pPrompt = nullptr;
};
