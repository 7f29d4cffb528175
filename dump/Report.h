// How a dump's items are told: one line per message or fault, the summary
// line, and the same as JSON for scripts. Shared by velmorax info, the checks
// before a send and after a reception, and the panel's STOP.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dump/Families.h"

namespace vmx::dump {

// A row's text in one language, its "{}" and "{N}" filled in.
std::string Fill(const MessageRecord& row, bool japanese, std::initializer_list<std::string_view> values = {});

struct Tally {
  std::uint64_t messages = 0;  // whole messages
  std::uint64_t valid = 0;     // of them, checksums that hold
  std::uint64_t errors = 0;    // of them, checksums that fail
  std::uint64_t faults = 0;    // framing faults
  std::array<std::uint64_t, 6> errorsByRule{};
  // Counts the item; returns its message number (from 1), 0 for a fault.
  std::uint64_t Add(const Item& item, const Description& d) { return Add(item, d.check); }
  // The same from the check alone (CheckOf), where no text is wanted.
  std::uint64_t Add(const Item& item, const Check& check) {
    if (item.fault == Fault::None) return AddMessage(check);
    ++faults;
    return 0;
  }
  // A whole message by its check.
  std::uint64_t AddMessage(const Check& check) {
    ++messages;
    if (check.rule != Rule::None) {
      if (check.valid) ++valid;
      else {
        ++errors;
        ++errorsByRule[static_cast<std::size_t>(check.rule)];
      }
    }
    return messages;
  }
  bool Sound() const { return errors == 0 && faults == 0; }
  // The rule most errors broke (the only one, mostly).
  Rule MainErrorRule() const;
};

// Reads a whole buffer, calling told with each item, its description and
// its message number (0 for a fault); returns the counts. Without told no
// item is described, only checked.
using Told = std::function<void(std::uint64_t index, const Item& item, const Description& d)>;
Tally Inspect(std::span<const BYTE> bytes, const Told& told = {});
// The same, told only of the faults and of the messages whose checksum
// fails: the others are counted from their bytes, none described.
Tally InspectProblems(std::span<const BYTE> bytes, const Told& told);

// "#3  0x00001008  4104 bytes  Yamaha (43)  DX7 32-voice bank, device 0  checksum valid (...)";
// a fault: "fault  0x...  12 bytes  bytes outside any message". index is the
// message number Tally::Add gave.
std::string ItemLine(std::uint64_t index, const Item& item, const Description& d, bool japanese);
// The patch names, one line each: "      1  \"E.PIANO 1 \"".
std::string NameLines(const Description& d);
// "64 messages, 64 checksums valid, 0 faults" (checksum errors named when there are any).
std::string SummaryLine(const Tally& t, bool japanese);

// One item as a JSON object (English texts, numbers as numbers).
std::string JsonItem(std::uint64_t index, const Item& item, const Description& d);
std::string JsonTally(const Tally& t);
// A string as a JSON string literal, quotes included.
std::string JsonString(std::string_view s);

// What a maker is called: "Roland (41)", "Behringer (00 20 32)", "unknown maker (00 7F 01)".
std::string MakerText(const Description& d, bool japanese);
std::string WhatText(const Description& d, bool japanese);
std::string CheckText(const Check& c, bool japanese);
std::string FaultText(const Item& item, bool japanese);

}  // namespace vmx::dump
