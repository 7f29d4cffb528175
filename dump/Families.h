// The message families whose layout and checksum rule are published, each
// recognised only when the whole structure fits (a byte count that does not
// match means "not this family", never a checksum error), and what a message
// is, by maker, device, model or command, and the patch names it holds.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dump/Makers.h"
#include "dump/Reader.h"

namespace vmx::dump {

enum class Rule {
  None,
  RolandSum,     // DT1/RQ1: address, data and check byte add up to 0 modulo 128
  YamahaSum,     // bulk dump 0n ff bh bl: data and check byte add up to 0 modulo 128
  TuningXor,     // MIDI Tuning bulk dump: check byte = XOR of the bytes from 7E on
  SampleXor,     // Sample Dump data packet: the same rule
  SynthSum,      // the Velmorax Virtual Synth's voice dump: as Yamaha's, over its 128 bytes
};

struct Check {
  Rule rule = Rule::None;
  bool valid = false;
  BYTE found = 0, expected = 0;
};

struct Description {
  MakerId maker;
  std::optional<unsigned> device;  // where the format defines it
  // What the message is: a row and the values it is filled with.
  const MessageRecord* what = nullptr;
  std::vector<std::string> whatValues;
  std::optional<unsigned> packet;  // a Sample Dump data packet's number
  Check check;
  std::vector<std::string> names;  // patch names, in order, as they are held
};

// Only for items that begin with F0; a fault is described but never checked.
Description Describe(const Item& item);
// Describe(item).check alone, without the texts: what counting needs.
Check CheckOf(const Item& item);
// The same for a whole message given as its bytes, F0 to F7 with data bytes
// only between (as a Reader's WholeSink gets it); its bytes are added up only
// where a rule asks for them.
Check CheckOfMessage(std::span<const BYTE> message);

// Which names a message holds, judged from its head (the reader asks).
NameLayout NameLayoutFor(std::span<const BYTE> head);

// "3A", "00 20 32": bytes as the catalogue texts show them.
std::string Hex(std::span<const BYTE> bytes);
const MessageRecord& RuleRow(Rule rule);
// The rule's name for scripts ("roland-sum").
const char* RuleKey(Rule rule);

}  // namespace vmx::dump
