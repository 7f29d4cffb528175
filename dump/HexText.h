// Dumps as hex text, the form they take in forum posts and manuals: bytes as
// pairs of hex digits ("F0 43 00 09 ... F7"), separated by white space or
// commas, each with or without "0x"; ';' and '#' begin a comment that runs to
// the line's end. Anything else is refused, naming line and column.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "status/StatusRecord.h"

namespace vmx::dump {

enum class HexExpect {
  Byte,       // a byte: two hex digits, "0x" before them or not
  Digit,      // the byte's second hex digit (or the two after "0x")
  Separator,  // white space, a comma or a comment after a byte
};

struct HexError {
  std::uint64_t line = 0, column = 0;  // from 1
  HexExpect expected = HexExpect::Byte;
};

// How a file is told to be hex text: after a UTF-8 byte-order mark, white
// space, commas and comments, its first character is a hex digit ("0x"
// begins with one). A raw dump begins with the byte F0, which is no
// character, and a MIDI file with "MThd", so neither is ever taken for hex
// text; a file that is none of the three still gets the refusal of a file
// not starting with F0.
bool LooksLikeHexText(std::span<const BYTE> file);

// The bytes, in order. A text with no bytes at all (only comments) reads as
// empty, which the caller refuses as an empty file.
bool ReadHexText(std::span<const BYTE> file, std::vector<BYTE>& out, HexError& error);

// One message per line, "F0 43 ... F7", upper case; a new line also before
// an F0 that follows bytes outside a message, so every message starts one.
std::string WriteHexText(std::span<const BYTE> bytes);

// "hex text, line 3, column 7: expected ..." in either language, and the
// two as a status text.
std::string HexErrorText(const HexError& error, bool japanese);
TwinText HexErrorTwin(const HexError& error);

}  // namespace vmx::dump
