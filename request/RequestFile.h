// The bulkreq.ini reader: lists the devices of the file and the kinds of
// request each defines, and builds the bytes of a request.
//
// Open takes the whole file into memory and decodes it once; every later call
// answers from memory, so a listing or a build never fails on the file. Lines
// are found as they are read, not indexed, so the file's text is nearly all
// the memory a reader takes. A leading byte order mark is skipped and
// declares UTF-8 (a stray byte then reads as U+FFFD); without one the file is
// UTF-8 when all of it is, otherwise code page 932. Names and labels come out as UTF-8 either
// way, their limits counted in characters. Lines are taken whole, whatever
// their length; positions are the byte offsets where lines begin.
//
// The first line that contains a device name is searched for when the name is
// asked for, up to that line only. A listing, asking for the kinds of each
// device NextDevice gives in turn, instead finds the lines of all the file's
// device names together in one pass, the first time it asks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status/StatusRecord.h"
#include "framework/core/File.h"
#include "platform/Types.h"
#include "request/ParamPrompt.h"

class CRequestFile {
 public:
  static constexpr std::size_t kNameChars = 39;
  static constexpr std::size_t kParamLabelChars = 41;
  static constexpr std::size_t kRequestBytes = 40;

  CRequestFile();
  CRequestFile(const CRequestFile&) = delete;
  CRequestFile& operator=(const CRequestFile&) = delete;

  // Opens and reads the file. FALSE with message 18, whose text is the file
  // error of the cause, when it cannot be opened or read; only a regular file
  // opens (a directory: access denied; a FIFO, socket or device: bad path),
  // and opening one never waits.
  BOOL Open(const char* path);
  // The next device name in file order (cut to 39 characters), valid until the
  // next read; null when none is left, and the listing starts over.
  const char* NextDevice();
  // Whether a header names the device (its name cut as NextDevice gives
  // it); looks no further than that header.
  bool HasDevice(const char* device) const;
  // The next kind label of the device (cut to 39 characters), or null at the
  // end of its section: message 2 when the listing found none. A new listing
  // begins after a null. A definition with an empty label (a line beginning
  // with ';') is not listed.
  const char* NextKind(const char* device);
  // Builds the request of the device's kind, asking the prompt for each
  // parameter; m_request, or null on a fault (messages 8, 4, 12, 10, 14, 6,
  // 16) or a cancel (a success). Without a prompt every parameter is
  // cancelled. An empty label names no definition (message 8); a range whose
  // ends do not fit a signed 16-bit value, or whose minimum is above its
  // maximum, is message 6.
  const BYTE* Assemble(const char* device, const char* kind, BYTE deviceNumber);
  // Bytes of the last completed build; 0 when nothing is to be sent.
  WORD GetRequestLength() const { return m_nRequestLength; }
  // The prompt that answers parameters (not owned; null: none).
  void SetParamPrompt(vmx::ParamPrompt* prompt) { m_prompt = prompt; }

  StatusRecord m_status;

 private:
  // Where the first line containing the device name begins; m_text.size()
  // when none does.
  std::size_t DeviceLine(const char* device);
  std::size_t SearchDeviceLine(std::string_view name) const;

  CFile m_file;
  std::string m_text;  // the whole file, decoded
  bool m_hasNul = false;  // a NUL in it, where a line ends for the reader
  // The device line of each header in file order, made when a listing first
  // asks; m_listedDevice is the header NextDevice gave last (-1: none).
  std::vector<std::size_t> m_deviceLines;
  bool m_deviceLinesMade = false;
  std::ptrdiff_t m_listedDevice = -1;
  std::string m_szDevice;
  std::string m_szKind;
  std::array<BYTE, kRequestBytes> m_request{};
  std::size_t m_lNextDevicePos = 0;
  std::size_t m_lNextKindPos = 0;  // 0: the next NextKind begins a new listing
  BOOL m_bKindFound = FALSE;
  WORD m_nRequestLength = 0;
  vmx::ParamPrompt* m_prompt = nullptr;
};
