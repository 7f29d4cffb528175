// The multimedia MIDI functions the program calls, by their old names, over
// the drivers of this folder: the system's ports (ALSA sequencer or JACK) first,
// then the built-in devices ("Velmorax Loopback", "Velmorax Virtual Synth";
// VELMORAX_BUILTIN_MIDI=0 leaves them out). Which system backend is used is
// decided once, at the first call. All functions are thread safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

using HMIDIOUT = WORD;  // 0 = none
using HMIDIIN = WORD;
using MMRESULT = UINT;

// Result codes. Every code a driver returns has its own text (midiOutGetErrorText).
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;   // held by another program
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;  // midiOutGetErrorText: no such code
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NOTREADY = 67;
constexpr MMRESULT MIDIERR_BADOPENMODE = 70;
constexpr MMRESULT MIDIERR_DISCONNECTED = 71;  // the port went away: every later call on the handle
// Ours: the MIDI server did not answer within its bound (ServerWait.h); its
// text names the server and the bound.
constexpr MMRESULT MIDIERR_NOANSWER = 72;

constexpr DWORD MHDR_DONE = 0x00000001;
constexpr DWORD MHDR_PREPARED = 0x00000002;
constexpr DWORD MHDR_INQUEUE = 0x00000004;
// Ours: set together with MHDR_DONE when a long message did not reach the port
// whole (the port went away, or the output was closed first); dwBytesRecorded
// then holds how many of its bytes were handed on. This is how a sender
// learns that a block it waited for failed; later calls on the handle return
// MIDIERR_DISCONNECTED.
constexpr DWORD MHDR_FAILED = 0x80000000;

// The header of one data block handed to a driver. The driver sets
// dwBytesRecorded and then MHDR_DONE (release order, with a notify); readers
// load dwFlags with acquire order on every test. From midi*AddBuffer or
// midiOutLongMsg until MHDR_DONE the header and its block are the driver's.
struct MIDIHDR {
  char* lpData = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBytesRecorded = 0;
  DWORD dwUser = 0;
  std::atomic<DWORD> dwFlags{0};
  MIDIHDR* lpNext = nullptr;
  DWORD reserved = 0;
};

// A product name holds at most 31 characters, cut at a character boundary;
// UTF-8 needs up to 4 bytes each. The size passed to midi*GetDevCaps must be
// at least sizeof the record.
constexpr UINT MAXPNAMELEN = 32;
constexpr UINT kPnameBytes = 4 * (MAXPNAMELEN - 1) + 1;

struct MIDIOUTCAPS {
  WORD wMid = 0;
  WORD wPid = 0;
  DWORD vDriverVersion = 0;
  char szPname[kPnameBytes] = {};
  WORD wTechnology = 0;
  WORD wVoices = 0;
  WORD wNotes = 0;
  WORD wChannelMask = 0;
  DWORD dwSupport = 0;
};

struct MIDIINCAPS {
  WORD wMid = 0;
  WORD wPid = 0;
  DWORD vDriverVersion = 0;
  char szPname[kPnameBytes] = {};
};

UINT midiOutGetNumDevs();
UINT midiInGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT device, MIDIOUTCAPS* caps, UINT size);
MMRESULT midiInGetDevCaps(UINT device, MIDIINCAPS* caps, UINT size);

// Opened with no callback: callback, instance and flags must be 0.
MMRESULT midiOutOpen(HMIDIOUT* handle, UINT device, DWORD callback, DWORD instance, DWORD flags);
// Always closes; blocks still queued complete at once with MHDR_FAILED.
MMRESULT midiOutClose(HMIDIOUT handle);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size);
// Queues one block; MHDR_DONE is set when its last byte has left at the cable's pace.
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT size);
// One channel message, byte 0 the status byte; accepted or refused before it returns.
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
// The text for a result code, cut at a character boundary to fit size bytes.
MMRESULT midiOutGetErrorText(MMRESULT result, char* text, UINT size);

namespace vmx::midi {
// Every name each output (or input) is known by on the system, by device
// number: the full names and addresses behind the listed, shortened ones.
std::vector<std::vector<std::string>> PortAliases(bool output);
// The English twin of the text midiOutGetErrorText gives for result.
const char* EnglishErrorText(MMRESULT result);
// A system MIDI that was tried and could not be reached, for a front end to tell.
struct UnreachedMidi {
  enum class Api { Alsa, Jack };
  Api api;
  // ALSA: the errno of the sequencer's open (ENOENT: there is no /dev/snd/seq).
  // JACK: ECONNREFUSED when no server runs, ETIMEDOUT when it did not answer
  // within its bound (told with the text of MIDIERR_NOANSWER), otherwise EIO.
  int error;
};

// The system MIDI APIs that were tried and could not be reached, and why;
// empty when the system's ports are there (or none was asked for).
std::vector<UnreachedMidi> UnreachedSystemMidi();
}  // namespace vmx::midi

MMRESULT midiInOpen(HMIDIIN* handle, UINT device, DWORD callback, DWORD instance, DWORD flags);
// Always closes; headers still queued are handed back as midiInReset does.
MMRESULT midiInClose(HMIDIIN handle);
// Prepare: size must be sizeof(MIDIHDR), the block non-empty. Unprepare of a
// header still queued returns MIDIERR_STILLPLAYING.
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size);
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size);
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT size);
MMRESULT midiInStart(HMIDIIN handle);
// Ends recording; a partly filled header is handed back, empty ones stay queued.
MMRESULT midiInStop(HMIDIIN handle);
// Hands back every queued header, a partly filled one with its dwBytesRecorded.
MMRESULT midiInReset(HMIDIIN handle);

// Extensions of ours.
// Blocks (C++20 atomic wait, no spinning) until MHDR_DONE is set in header.
void midiWaitHeaderDone(const MIDIHDR* header);
// notify (null: none) is called on the driver's thread after every header it
// completes, for a front end that waits in its own event loop instead of
// midiWaitHeaderDone. It must be quick and safe to call from any thread.
void midiSetDoneNotify(void (*notify)());
// System-Exclusive bytes the input could not keep since it was opened: its
// staging buffer was full, or the system dropped them (saturates at 0xFFFFFFFF).
DWORD midiInGetLostBytes(HMIDIIN handle);
// Overruns the system reported since the input was opened, each costing an
// unknown number of bytes (ALSA's kernel does not say how many).
DWORD midiInGetOverruns(HMIDIIN handle);
// Xruns the system (a JACK server) reported since the port was opened: events
// of a late client may have been dropped without a word. 0 on other systems.
DWORD midiInGetXruns(HMIDIIN handle);
DWORD midiOutGetXruns(HMIDIOUT handle);
// Pieces of System-Exclusive messages whose F0 never came (recording began
// inside one, or its start went missing), dropped since the input was opened:
// how many and their bytes; and where the first since the last midiInStart
// came, in the System-Exclusive bytes delivered since then (kNoPartial: none).
struct MidiPartials {
  static constexpr std::uint64_t kNoPartial = ~std::uint64_t{0};
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  std::uint64_t firstAt = kNoPartial;
};
MidiPartials midiInGetPartials(HMIDIIN handle);
// While no header of the input is queued, what waits for one is taken at
// once, cut into the blocks that headers of blockSize bytes would have been
// handed back with: their bytes appended to bytes, their sizes to sizes, in
// order, until at least most bytes are taken (the last block may go beyond
// it) or no completed block is left; a message still arriving stays to fill
// the next header. With a header queued, nothing: what arrives goes into it
// first. The same bytes as handing headers back one by one, without a round
// trip per message.
struct MidiWaiting {
  std::size_t bytes = 0;
  std::size_t blocks = 0;
};
MidiWaiting midiInTakeWaiting(HMIDIIN handle, std::vector<BYTE>& bytes, std::vector<DWORD>& sizes, std::size_t most,
                              DWORD blockSize);
