// CMidi: the program's one owner of MIDI ports. It holds at most one open
// output and one open input, remembers the device numbers they were opened
// with, lists devices by number and name, and carries what System-Exclusive
// sending (MidiSend.cpp), reception (MidiReceive.cpp) and channel messages
// (MidiShort.cpp) need. It never shows anything: every operation that can
// fail leaves its reason in m_status and returns a failure value; the caller
// decides whether to Report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "status/StatusRecord.h"
#include "framework/core/Arrays.h"
#include "framework/core/File.h"
#include "midi/GlobalBuffer.h"
#include "platform/Types.h"
#include "platform/midi/MmSystem.h"

// No device chosen, in the settings and in CMidi.
constexpr WORD MIDI_DEVICE_NONE = 999;

class CMidi {
 public:
  static constexpr int kInBufferCount = 40;
  static constexpr std::size_t kTransferBytes = 1024;

  CMidi();
  // Releases what the caller left behind (a running reception, open ports),
  // so no driver is left writing into a destroyed object; the panel normally
  // does all of it before.
  ~CMidi();
  CMidi(const CMidi&) = delete;
  CMidi& operator=(const CMidi&) = delete;

  // Ports. OpenOut/OpenIn and the name queries begin with Reset of m_status.
  HMIDIOUT OpenOut(WORD device);  // the new handle, or 0 (m_status says why)
  HMIDIIN OpenIn(WORD device);
  void CloseOut();  // no result, no status change
  void CloseIn();
  HMIDIOUT GetOutHandle() const { return m_hMidiOut; }
  HMIDIIN GetInHandle() const { return m_hMidiIn; }
  WORD GetOutDevice() const { return m_nOutDevice; }
  WORD GetInDevice() const { return m_nInDevice; }
  UINT GetOutDeviceCount() const;
  UINT GetInDeviceCount() const;
  // m_szDeviceName holding the product name, or null (record 14 / 16); both share the buffer.
  const char* GetOutDeviceName(WORD device);
  const char* GetInDeviceName(WORD device);

  // FALSE with m_status set (record 26 with the driver's text) when the
  // system's MIDI server did not answer within its bound, so that its ports
  // are missing from the lists; TRUE otherwise.
  BOOL CheckSystemAnswered();

  // Fills status's midiErrorText with the MIDI system's text for result and returns it.
  static TwinText SetMidiErrorText(StatusRecord& status, WORD result);

  // System-Exclusive sending (midi/MidiSend.cpp).
  BOOL SendExclusive(const BYTE* data, short count);
  static short FindExclusiveEnd(const BYTE* chunk, short count);
  // A dump file as midi/DumpFile.h reads and sends it, pausing
  // m_sendIntervalMs after each message when that is not 0.
  BOOL SendFile(const std::string& path);
  unsigned m_sendIntervalMs = 0;  // the settings' [Send] Interval (midi/SendSettings.h)

  // System-Exclusive reception (midi/MidiReceive.cpp).
  //
  // Nothing that arrived is ever released unwritten. When the port goes away
  // (or refuses a block back), the blocks already completed and what the
  // driver still holds keep coming, one per poll as usual; the poll after
  // the last of them reports the failure once (record 26 with the driver's
  // text; PollReceive returns FALSE, PollReceiveToFile TRUE) and input is
  // stopped. StopReceiveToFile writes everything still waiting and returns
  // FALSE, never the success record, when the reception met a fault; its
  // status then names the first of: a write failure (record 20), the port
  // gone (record 26), an incomplete last message (record 36), lost bytes
  // (38), overruns (40), xruns (42). GetReceiveReport tells all of them;
  // whether the recording is whole is the receive session's to say
  // (receive/ReceiveSession.h).
  // PollReceiveToFile takes the blocks completed by then (up to 64 KiB)
  // together and writes them in one go, then hands them over one per call;
  // a block the write did not get wholly into the file comes with FALSE.
  BOOL StartReceive(DWORD blockSize, short count);
  BOOL PollReceive(DWORD* byteCount, BYTE* destination);
  BOOL StopReceive();
  BOOL StartReceiveToFile(const std::string& path);
  // Into a recording the caller holds open (and keeps after the stop), so the
  // bytes are the caller's whatever happens to the file's name meanwhile.
  BOOL StartReceiveToFile(const CFile& recording);
  BOOL PollReceiveToFile(DWORD* byteCount);
  // After a PollReceiveToFile that handed a block over: the bytes of the
  // blocks of its batch that follow it and are wholly in the file, taken at
  // once (as that many polls would); 0 when there are none.
  DWORD TakeWrittenBlocks();
  BOOL StopReceiveToFile();
  // System-Exclusive bytes the open input's driver could not keep since the
  // port was opened (its staging bound exceeded, or the system dropped a
  // known number); 0 with no input open.
  DWORD GetLostBytes() const;

  // What the reception under way, or the last one, met: counted from its
  // StartReceive, brought up to date by every poll and by the stop.
  struct ReceiveReport {
    // The port went away or refused a block back: the driver's result (its
    // status is MidiFailure's); MMSYSERR_NOERROR while there is none.
    MMRESULT failure = MMSYSERR_NOERROR;
    // A block could not be written to the file, or the file not closed: the
    // first such record 20, and its file-error cause.
    bool writeFailed = false;
    StatusRecord writeFailure;
    int writeCause = 0;
    // The file ended inside a System-Exclusive message (the port went, STOP
    // or an interrupt came before its F7): its bytes since its F0, all
    // written as they came. 0 when it ended between messages. Set by
    // StopReceiveToFile.
    DWORD incompleteBytes = 0;
    DWORD lostBytes = 0;  // exactly known to be lost
    DWORD overruns = 0;   // the system overran: bytes lost, how many it does not say
    DWORD xruns = 0;      // the JACK server's xruns: bytes may have been dropped
    // Pieces of messages whose F0 never came (the reception began inside
    // one), dropped by the driver: how many, their bytes, and the recording's
    // offset where the first would have been.
    DWORD partials = 0;
    DWORD partialBytes = 0;
    std::uint64_t partialAt = 0;
  };
  const ReceiveReport& GetReceiveReport() const { return m_receiveReport; }
  // Bytes of the recording since its last F0 not yet ended by an F7: 0 while
  // it ends between messages.
  DWORD GetOpenMessageBytes() const { return m_openMessageBytes; }
  // Record 26 with the MIDI system's text for result: a refused call, or a
  // port that went away.
  static StatusRecord MidiFailure(MMRESULT result);
  // Xruns the JACK server reported since the output port was opened (a send
  // may then have lost bytes without an error); 0 on other systems.
  DWORD GetOutXruns() const;

  // Channel messages (midi/MidiShort.cpp).
  BOOL SendShortMessage(short kind, short channel, short data1, short data2);
  BOOL NoteOff(short channel, short note, short velocity);
  BOOL NoteOn(short channel, short note, short velocity);
  BOOL PolyPressure(short channel, short note, short pressure);
  BOOL ControlChange(short channel, short controller, short value);
  BOOL ProgramChange(short channel, short program);
  BOOL ChannelPressure(short channel, short pressure);
  BOOL PitchBend(short channel, short lsb, short msb);

  // The object's data, in the old declaration order; open to its callers as
  // the old class's members were (the panel reports m_status).
  StatusRecord m_status;
  HMIDIOUT m_hMidiOut = 0;
  HMIDIIN m_hMidiIn = 0;
  WORD m_nOutDevice = MIDI_DEVICE_NONE;
  WORD m_nInDevice = MIDI_DEVICE_NONE;
  CWordArray m_inQueue;                     // queued input blocks, oldest (completed next) first
  MIDIHDR m_inHeaders[kInBufferCount];      // header i describes block i
  GlobalBuffer m_inBuffers[kInBufferCount];
  CFile m_recvFile;
  BYTE m_transfer[kTransferBytes] = {};
  CFileException m_recvFileError;
  char m_szDeviceName[kPnameBytes] = {};    // at most 31 characters (UTF-8), zero-terminated
  BYTE m_shortMsg[4] = {};                  // the last channel message composed
  short m_nInBuffers = 0;

  // Sending hooks of ours: what a front end does while a dump goes out. wait
  // stands in for the sleep on the driver's completion of each block (it
  // returns once the header shows MHDR_DONE; the window program keeps
  // painting meanwhile); total hears, once the file is read, how many bytes
  // it sends, and progress, after each chunk SendFile has dealt with, how
  // many of them that makes. Empty: sleep, tell nothing. pause stands in for
  // the sleep of the pause after a message and of a MIDI file's gaps. stops:
  // how many times the send was asked to stop (dump::Hooks::stops).
  struct SendHooks {
    std::function<void(const MIDIHDR&)> wait;
    std::function<void(std::uint64_t)> total;
    std::function<void(std::uint64_t)> progress;
    std::function<void(unsigned ms)> pause;
    std::function<int()> stops;
  };
  SendHooks m_sendHooks;

 private:
  // Reception's steps (MidiReceive.cpp).
  void ResetReception();
  BOOL StartIntoOpenFile();
  void ReleaseInput(int extra = -1);
  void SetMidiFailure(MMRESULT r) { m_status = MidiFailure(r); }
  void ClearBatch();
  void AddBlock(const void* data, DWORD n);
  void NoteOpenMessage(const BYTE* data, DWORD n);
  // PollReceive without bringing the counts up to date: the block's bytes to
  // destination, or appended to *append when that is given. m_status is the
  // success record when it is called (it is left so while it returns TRUE).
  BOOL TakeBlock(DWORD* byteCount, BYTE* destination, std::vector<BYTE>* append);
  bool GatherBlocks(std::size_t most);
  bool WriteBatch();
  void NoteWriteFailure(const CFileException& e);
  BOOL HandNextBlock(DWORD* byteCount);
  void UpdateCounts();
  DWORD TakeForGood(const BYTE** data);
  void FreeBlock(WORD k);
  void SetStopStatus();

  // Reception bookkeeping of ours.
  ReceiveReport m_receiveReport;
  DWORD m_lostAtStart = 0, m_overrunsAtStart = 0, m_xrunsAtStart = 0;
  MidiPartials m_partialsAtStart;
  bool m_failureReported = false;  // the poll has told of m_receiveReport.failure
  DWORD m_openMessageBytes = 0;    // written since the last F0 not yet ended by F7
  // The blocks one poll finds completed: taken from the driver together,
  // written in one go, then handed to the polls one by one.
  struct ReceiveBatch {
    std::vector<BYTE> bytes;
    std::vector<DWORD> sizes;   // of its blocks, in order
    std::size_t next = 0;       // the next block for a poll
    std::size_t handed = 0;     // bytes of the blocks before it
    std::size_t written = 0;    // bytes that reached the file
    StatusRecord failure;       // record 20 when not all did
    bool reportWaits = false;   // the port's failure, told after the blocks
    StatusRecord report;
  } m_recvBatch;
};
