// Between MIDI bytes and ALSA sequencer events, with no sequencer involved.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/midi/alsa/AlsaSeq.h"

namespace vmx::midi {

// Largest System-Exclusive event we send: the size the kernel's own MIDI
// driver uses, so a hardware port's buffer sees what it is used to.
constexpr std::size_t kAlsaSysExEventBytes = 256;

// Length of the first System-Exclusive event to cut from the front of a
// block's bytes: at most kAlsaSysExEventBytes, ending after an F7 and before
// an F0 that does not come first, so that a block holding the end of one
// message and the start of the next gives each its own events. Bytes
// outside any message travel too, as they are (0 only for no bytes).
std::size_t NextSysExEvent(std::span<const BYTE> bytes);

// A whole short message (1 to 3 bytes) as a sequencer event of its kind.
// False for a status the sequencer has no event for (F4, F5, FD): send its
// bytes as they are then.
bool EncodeShortMessage(std::span<const BYTE> message, snd_seq_event_t& ev);

// What an incoming event means to the input assembler.
enum class InputMeaning {
  SysEx,      // its data bytes are System-Exclusive bytes
  EndsSysEx,  // a channel or system-common message: on the cable it would end
              // an unfinished System-Exclusive message
  Ignore,     // real time, and sequencer events that carry no MIDI
};
InputMeaning ClassifyInput(const snd_seq_event_t& ev);

// The ports a device list holds: other clients' ports, not the system's
// timer and announce ports, with subscription allowed, writable (outputs) or
// readable (inputs), by client and then port number.
std::vector<SeqPortInfo> SelectPorts(const std::vector<SeqPortInfo>& all, int ourClient, bool outputs);

// A port's name as the system gives it: the port's own name when it begins
// with its client's ("Midi Through Port-0"), else "client:port".
std::string AlsaPortName(const SeqPortInfo& port);

// The device names of SelectPorts' list (31 characters, never ambiguous).
std::vector<std::string> AlsaDeviceNames(const std::vector<SeqPortInfo>& ports);
// The names a user may copy from the system's tools for each port, in order:
// its address ("24:0"), "client:port" by names and with the port's number.
std::vector<std::vector<std::string>> AlsaPortAliases(const std::vector<SeqPortInfo>& ports);

}  // namespace vmx::midi
