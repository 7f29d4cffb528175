/*
 * Carries out the midiOut* and midiIn* calls by turning device numbers and handles into calls on
 * connections that the drivers open. One Backends object, guarded by its mutex, holds the system
 * and built-in drivers and the maps of open handles. Opening a port stores its connection under a
 * new handle and, for an input, also publishes a raw pointer in g_inputs. Output calls look their
 * connection up under the mutex and share its ownership, while calls that use an input pin its
 * slot instead. Headers pass through Prepare, Queue_ and Unprepare, whose dwFlags checks refuse
 * one that is still queued. A close removes the handle under the mutex, but lets the connection go
 * only after releasing it.
 */
#include "platform/midi/MmSystem.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#include "platform/Text.h"
#include "platform/midi/BuiltinDevices.h"
#include "platform/midi/Driver.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/ServerWait.h"
#include "platform/midi/SystemDriver.h"

namespace vmx::midi {
namespace {

// Inputs are found by handle without the lock: midiInAddBuffer comes once a
// block is taken, and a map's walk, the lock and a shared count's traffic
// cost more than a short message's bytes. A call pins its handle's slot
// while it uses the connection; a close empties the slot, then waits for the
// pins to go before the connection is let go.
struct InputSlot {
  // Not an owner: the connection belongs to Backends::ins, or to whoever is closing it. Null
  // whenever the handle is not open.
  std::atomic<InputConnection*> conn{nullptr};
  // How many PinnedInput objects exist for this slot, including those that found it empty.
  std::atomic<std::uint32_t> pins{0};
};
// One slot for each WORD value, so a wrong handle still indexes inside the array and merely finds
// null. Slot 0 stays empty because NewHandleLocked never gives out 0.
constinit InputSlot g_inputs[std::size_t{1} << 16];  // by handle

class PinnedInput {
 public:
  explicit PinnedInput(HMIDIIN h) : m_slot(g_inputs[h]) {
    // Sequentially consistent, as the close's store and its wait are: either
    // this sees the slot emptied, or the close sees the pin.
    m_slot.pins.fetch_add(1);
    // Must come after the pin. Loaded first, the pointer could be let go by a close that still saw
    // a pin count of zero.
    m_conn = m_slot.conn.load();
  }
  // The release pairs with the load in AwaitUnpinned, so what this call did to the connection
  // happens before the closing thread destroys it.
  ~PinnedInput() { m_slot.pins.fetch_sub(1, std::memory_order_release); }
  // A copy would release the same pin twice and let a close finish too early.
  PinnedInput(const PinnedInput&) = delete;
  PinnedInput& operator=(const PinnedInput&) = delete;
  InputConnection* get() const { return m_conn; }
  InputConnection* operator->() const { return m_conn; }
  explicit operator bool() const { return m_conn != nullptr; }

 private:
  InputSlot& m_slot;
  InputConnection* m_conn;
};

// After the slot was emptied: every call that found the connection has
// returned. Such calls never wait themselves.
void AwaitUnpinned(WORD h) {
  while (g_inputs[h].pins.load() != 0) std::this_thread::yield();
}

// The mutex guards every member, so Locate and Count need it held too, although their names do not
// say so.
struct Backends {
  std::mutex mutex;
  bool chosen = false;
  std::unique_ptr<Driver> system;
  std::unique_ptr<Driver> builtin;
  std::vector<UnreachedMidi> unreached;
  std::map<WORD, std::shared_ptr<OutputConnection>> outs;
  std::map<WORD, std::shared_ptr<InputConnection>> ins;
  WORD lastHandle = 0;

  // Sets chosen before trying, so the outcome stands, even with no system driver, until
  // CloseAllAndForget clears it. Only the exact value "0" leaves the built-in devices out; an
  // unset or different value keeps them.
  void ChooseLocked() {
    if (chosen) return;
    chosen = true;
    unreached.clear();
    system = CreateSystemDriver(unreached);
    const char* b = std::getenv("VELMORAX_BUILTIN_MIDI");
    if (!(b && std::string_view(b) == "0")) builtin = CreateBuiltinDriver();
  }

  // The backend and its port index for a device number: the system's ports first.
  Driver* Locate(UINT device, bool output, std::size_t& index) {
    // With 3 system outputs and 2 built-in ones, device 4 fails 4 < 3, becomes 1 and yields index
    // 1 of the built-in driver. Device 5 becomes 2, fails again and ends in null.
    for (Driver* d : {system.get(), builtin.get()}) {
      if (!d) continue;
      const std::size_t n = output ? d->OutputNames().size() : d->InputNames().size();
      if (device < n) {
        index = device;
        return d;
      }
      // Cannot wrap below zero, since device >= n here.
      device -= static_cast<UINT>(n);
    }
    return nullptr;
  }

  UINT Count(bool output) {
    std::size_t n = 0;
    for (Driver* d : {system.get(), builtin.get()})
      if (d) n += output ? d->OutputNames().size() : d->InputNames().size();
    return static_cast<UINT>(n);
  }

  // Counts on from the last handle instead of taking the lowest free one, so a stale handle is not
  // soon valid again. After 65535 the increment wraps to 0, which is skipped because it means no
  // handle. Both maps are searched, so an input and an output never share a number.
  WORD NewHandleLocked() {
    for (;;) {
      ++lastHandle;
      if (lastHandle != 0 && !outs.count(lastHandle) && !ins.count(lastHandle)) return lastHandle;
    }
  }
};

Backends& B() {
  // Never destroyed: ports left open at exit must not be torn down while
  // other static objects their threads use are already gone.
  static Backends* b = new Backends;
  return *b;
}

// Connections are closed outside the lock: closing joins driver threads.
void CloseAllAndForget(std::unique_ptr<Driver>* replacement) {
  std::map<WORD, std::shared_ptr<OutputConnection>> outs;
  std::map<WORD, std::shared_ptr<InputConnection>> ins;
  std::unique_ptr<Driver> oldSystem, oldBuiltin;
  {
    Backends& b = B();
    std::lock_guard lock(b.mutex);
    outs.swap(b.outs);
    ins.swap(b.ins);
    // Emptied while the mutex is held, so a later pin finds null; the wait for earlier pins
    // follows once the mutex is free.
    for (const auto& [h, conn] : ins) g_inputs[h].conn.store(nullptr);
    oldSystem = std::move(b.system);
    oldBuiltin = std::move(b.builtin);
    b.chosen = false;
    // A null replacement leaves the choice to the next call. A pointer to an empty unique_ptr is
    // different: it installs "no system driver". ChooseLocked runs first to create the built-in
    // driver and set chosen; then the system driver it made is replaced, and the unreached list,
    // which described that one, is cleared.
    if (replacement) {
      b.ChooseLocked();
      b.system = std::move(*replacement);
      b.unreached.clear();
    }
  }
  // The maps are emptied explicitly so that connections go before their drivers: left to scope
  // exit, oldBuiltin and oldSystem, declared last, would be destroyed first.
  outs.clear();
  for (const auto& [h, conn] : ins) AwaitUnpinned(h);
  ins.clear();
}

template <typename Conn>
constexpr bool kIsOutput = std::is_same_v<Conn, OutputConnection>;

template <typename Conn>
std::map<WORD, std::shared_ptr<Conn>>& HandlesLocked(Backends& b) {
  if constexpr (kIsOutput<Conn>)
    return b.outs;
  else
    return b.ins;
}

// Returns a shared owner, not a bare pointer: if another thread closes the handle meanwhile, the
// connection lives on until this caller drops its copy.
template <typename Conn>
std::shared_ptr<Conn> Find(WORD h) {
  Backends& b = B();
  std::lock_guard lock(b.mutex);
  auto& open = HandlesLocked<Conn>(b);
  auto it = open.find(h);
  return it == open.end() ? nullptr : it->second;
}

std::shared_ptr<OutputConnection> Out(HMIDIOUT h) { return Find<OutputConnection>(h); }
PinnedInput In(HMIDIIN h) { return PinnedInput(h); }

// Two overloads, so that Open can be written once and the type of conn selects the driver call.
MMRESULT OpenPort(Driver& d, std::size_t index, std::unique_ptr<OutputConnection>& conn) {
  return d.OpenOutput(index, conn);
}
MMRESULT OpenPort(Driver& d, std::size_t index, std::unique_ptr<InputConnection>& conn) {
  return d.OpenInput(index, conn);
}

// Shared by both directions. The handle is set to 0 right after its null check, so every later
// failure leaves it at 0. The mutex is held through the driver's open, which keeps the drivers in
// place and the device numbering consistent with the lookup.
template <typename Conn>
MMRESULT Open(WORD* handle, UINT device, DWORD callback, DWORD instance, DWORD flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = 0;
  if (callback || instance || flags) return MMSYSERR_INVALFLAG;
  Backends& b = B();
  std::lock_guard lock(b.mutex);
  b.ChooseLocked();
  std::size_t index = 0;
  Driver* d = b.Locate(device, kIsOutput<Conn>, index);
  if (!d) return MMSYSERR_BADDEVICEID;
  std::unique_ptr<Conn> conn;
  if (MMRESULT r = OpenPort(*d, index, conn)) return r;
  // Covers a driver that reports success without giving a connection; storing null would produce a
  // handle that looks closed.
  if (!conn) return MMSYSERR_ERROR;
  const WORD h = b.NewHandleLocked();
  // Has to precede the emplace, which moves conn and leaves it null. The raw pointer stays good
  // because the map's shared_ptr takes over the same object.
  if constexpr (!kIsOutput<Conn>) g_inputs[h].conn.store(conn.get());
  HandlesLocked<Conn>(b).emplace(h, std::move(conn));
  *handle = h;
  return MMSYSERR_NOERROR;
}

// Forgets the handle and gives its connection to the caller, who lets it go
// outside the lock: closing joins driver threads.
template <typename Conn>
std::shared_ptr<Conn> Take(WORD h) {
  Backends& b = B();
  std::unique_lock lock(b.mutex);
  auto& open = HandlesLocked<Conn>(b);
  auto it = open.find(h);
  if (it == open.end()) return nullptr;
  std::shared_ptr<Conn> conn = std::move(it->second);
  open.erase(it);
  if constexpr (!kIsOutput<Conn>) {
    g_inputs[h].conn.store(nullptr);
    // Released before waiting, so calls on other handles are not held up by a pinned input. The
    // slot is already empty, so new pins cannot reach the connection.
    lock.unlock();
    AwaitUnpinned(h);
  }
  return conn;
}

bool ValidHeader(const MIDIHDR* header, UINT size) { return header && size == sizeof(MIDIHDR); }

// Preparing a header twice succeeds without calling the connection again. The flag is set only
// after the connection accepts the header, and with fetch_or, so the other flag bits survive.
template <typename Conn>
MMRESULT Prepare(Conn* conn, MIDIHDR* header, UINT size) {
  if (!conn) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, size) || !header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  if (header->dwFlags.load(std::memory_order_acquire) & MHDR_PREPARED) return MMSYSERR_NOERROR;
  if (MMRESULT r = conn->Prepare(header)) return r;
  header->dwFlags.fetch_or(MHDR_PREPARED, std::memory_order_acq_rel);
  return MMSYSERR_NOERROR;
}

// The connection only proves that the handle is open; it is not told. A header that was never
// prepared also succeeds, and bits such as MHDR_DONE are left as they were.
template <typename Conn>
MMRESULT Unprepare(Conn* conn, MIDIHDR* header, UINT size) {
  if (!conn) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, size)) return MMSYSERR_INVALPARAM;
  const DWORD flags = header->dwFlags.load(std::memory_order_acquire);
  if (flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags.fetch_and(~MHDR_PREPARED, std::memory_order_acq_rel);
  return MMSYSERR_NOERROR;
}

// Hands a prepared header to the driver through queue(header).
template <typename Queue>
MMRESULT Queue_(MIDIHDR* header, UINT size, Queue queue) {
  if (!ValidHeader(header, size)) return MMSYSERR_INVALPARAM;
  const DWORD flags = header->dwFlags.load(std::memory_order_acquire);
  if (!(flags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  // Cleared before the hand-over, because the header belongs to the driver once queue has it.
  header->dwBytesRecorded = 0;
  // MHDR_INQUEUE is set before queue runs, since the driver's thread may complete the header
  // before queue returns, and a later store would wipe out its MHDR_DONE. For a finished header,
  // flags go from 3 (done, prepared) to 6 (prepared, in queue).
  header->dwFlags.store((flags & ~(MHDR_DONE | MHDR_FAILED)) | MHDR_INQUEUE, std::memory_order_release);
  const MMRESULT r = queue(header);
  // A refused header gets its earlier flags back, 3 in that example, so it can be queued again or
  // unprepared. dwBytesRecorded stays 0.
  if (r) header->dwFlags.store(flags & ~MHDR_INQUEUE, std::memory_order_release);
  return r;
}

// Accepts a size larger than the record but fills only the record. On any error caps is left
// untouched, since the name is fetched first.
template <typename Caps>
MMRESULT GetCaps(UINT device, Caps* caps, UINT size, bool output) {
  if (!caps || size < sizeof(Caps)) return MMSYSERR_INVALPARAM;
  std::string name;
  {
    Backends& b = B();
    std::lock_guard lock(b.mutex);
    b.ChooseLocked();
    std::size_t index = 0;
    Driver* d = b.Locate(device, output, index);
    if (!d) return MMSYSERR_BADDEVICEID;
    if (MMRESULT r = output ? d->OutputCaps(index, name) : d->InputCaps(index, name)) return r;
  }
  *caps = Caps{};
  caps->vDriverVersion = 0x0100;
  // At most 31 characters of up to 4 bytes make 124 bytes, and the terminator brings that to 125,
  // exactly kPnameBytes.
  const std::string_view cut = vmx::Utf8Prefix(name, MAXPNAMELEN - 1);
  std::memcpy(caps->szPname, cut.data(), cut.size());
  caps->szPname[cut.size()] = '\0';
  return MMSYSERR_NOERROR;
}

// Our own words, one per code the functions and drivers return, with the
// English twins the terminal commands print in other locales.
struct ErrorWords {
  MMRESULT code;
  const char* ja;
  const char* en;
};
// MIDIERR_NOANSWER is absent because NoAnswerText builds its text at run time. The
// MMSYSERR_BADERRNUM row must stay: both lookups fall back on it, and EnglishErrorText would
// recurse without end if it were gone.
constexpr ErrorWords kErrorWords[] = {
    {MMSYSERR_NOERROR, "エラーはありません。",
     "No error."},
    {MMSYSERR_ERROR, "MIDIデバイスで原因不明のエラーが発生しました。",
     "An unknown error occurred in the MIDI device."},
    {MMSYSERR_BADDEVICEID, "指定されたMIDIデバイス番号は存在しません。",
     "The MIDI device number given does not exist."},
    {MMSYSERR_NOTENABLED, "MIDIドライバーが有効になっていません。",
     "The MIDI driver is not enabled."},
    {MMSYSERR_ALLOCATED, "MIDIデバイスは他のアプリケーションが使用中です。",
     "The MIDI device is in use by another application."},
    {MMSYSERR_INVALHANDLE, "MIDIデバイスのハンドルが無効です。",
     "The MIDI device handle is not valid."},
    {MMSYSERR_NODRIVER, "MIDIデバイスのドライバーが見つかりません。",
     "No driver was found for the MIDI device."},
    {MMSYSERR_NOMEM, "MIDIドライバーのメモリーが足りません。",
     "The MIDI driver is out of memory."},
    {MMSYSERR_NOTSUPPORTED, "MIDIデバイスはこの機能に対応していません。",
     "The MIDI device does not support this function."},
    {MMSYSERR_BADERRNUM, "不明なエラー番号です。",
     "Unknown error number."},
    {MMSYSERR_INVALFLAG, "無効なフラグが指定されました。",
     "An invalid flag was given."},
    {MMSYSERR_INVALPARAM, "MIDI関数に無効な引数が渡されました。",
     "An invalid argument was passed to a MIDI function."},
    {MIDIERR_UNPREPARED, "MIDIヘッダーが準備されていません。",
     "The MIDI header has not been prepared."},
    {MIDIERR_STILLPLAYING, "MIDIデバイスはまだバッファーを使用中です。",
     "The MIDI device is still using the buffer."},
    {MIDIERR_NOTREADY, "MIDIデバイスの準備ができていません。",
     "The MIDI device is not ready."},
    {MIDIERR_BADOPENMODE, "このオープンモードでは実行できない操作です。",
     "This operation cannot be done in this open mode."},
    {MIDIERR_DISCONNECTED, "MIDIデバイスとの接続が切れました。ケーブルと電源を確かめてください。",
     "The connection to the MIDI device was lost. Check the cable and the power."},
};

// The server's name and the bound are the process's own, fixed at the first use.
const std::string& NoAnswerText(bool english) {
  struct Texts {
    std::string ja, en;
  };
  // Static, because callers keep only the c_str() pointer, which must outlive the call. The
  // initialization runs once even when threads race for it.
  static const Texts texts = [] {
    const std::string server = vmx::EscapeControls(JackServerName());
    // Rounded up to whole seconds: a bound of 1500 ms would read as 2, never as less than the real
    // wait.
    const std::string seconds = std::to_string(std::chrono::ceil<std::chrono::seconds>(ServerAnswerBound()).count());
    return Texts{"JACKサーバー（" + server + "）が" + seconds + "秒以内に応答しませんでした。",
                 "The JACK server (" + server + ") did not answer within " + seconds + " s."};
  }();
  return english ? texts.en : texts.ja;
}

// Returns null for an unknown code, so the caller can tell it from a known one.
const char* ErrorText(MMRESULT r) {
  if (r == MIDIERR_NOANSWER) return NoAnswerText(false).c_str();
  for (const ErrorWords& w : kErrorWords)
    if (w.code == r) return w.ja;
  return nullptr;
}

}  // namespace

void ResetMidiSystem() { CloseAllAndForget(nullptr); }

void InstallSystemDriver(std::unique_ptr<Driver> d) { CloseAllAndForget(&d); }

}  // namespace vmx::midi

using vmx::midi::B;

UINT midiOutGetNumDevs() {
  auto& b = B();
  std::lock_guard lock(b.mutex);
  b.ChooseLocked();
  return b.Count(true);
}

UINT midiInGetNumDevs() {
  auto& b = B();
  std::lock_guard lock(b.mutex);
  b.ChooseLocked();
  return b.Count(false);
}

MMRESULT midiOutGetDevCaps(UINT device, MIDIOUTCAPS* caps, UINT size) {
  const MMRESULT r = vmx::midi::GetCaps(device, caps, size, true);
  // Set after GetCaps, which resets the whole record; the remaining capability fields stay 0.
  if (r == MMSYSERR_NOERROR) caps->wTechnology = 1;  // a MIDI port
  return r;
}

MMRESULT midiInGetDevCaps(UINT device, MIDIINCAPS* caps, UINT size) {
  return vmx::midi::GetCaps(device, caps, size, false);
}

MMRESULT midiOutOpen(HMIDIOUT* handle, UINT device, DWORD callback, DWORD instance, DWORD flags) {
  return vmx::midi::Open<vmx::midi::OutputConnection>(handle, device, callback, instance, flags);
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  // The connection goes at the end of this statement, outside the lock.
  return vmx::midi::Take<vmx::midi::OutputConnection>(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) {
  // The temporary owner returned by Out lives to the end of the statement, so the bare pointer
  // stays valid throughout Prepare.
  return vmx::midi::Prepare(vmx::midi::Out(handle).get(), header, size);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) {
  return vmx::midi::Unprepare(vmx::midi::Out(handle).get(), header, size);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT size) {
  auto conn = vmx::midi::Out(handle);
  if (!conn) return MMSYSERR_INVALHANDLE;
  // conn is held in a local so that a midiOutClose on another thread cannot destroy the connection
  // during SendLong.
  return vmx::midi::Queue_(header, size, [&](MIDIHDR* h) { return conn->SendLong(h); });
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  auto conn = vmx::midi::Out(handle);
  if (!conn) return MMSYSERR_INVALHANDLE;
  return conn->SendShort(message);
}

// An unknown code still fills text, with the words for MMSYSERR_BADERRNUM, and returns that code
// as well.
MMRESULT midiOutGetErrorText(MMRESULT result, char* text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const char* t = vmx::midi::ErrorText(result);
  const MMRESULT r = t ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
  if (!t) t = vmx::midi::ErrorText(MMSYSERR_BADERRNUM);
  // One byte is kept for the terminator; size is at least 1 here, so the subtraction cannot wrap.
  // With size 11 and the Japanese "no error" text, 10 bytes hold three 3-byte characters, so 9 are
  // copied and the terminator lands at index 9.
  const std::string_view fit = vmx::Utf8PrefixBytes(t, size - 1);
  std::memcpy(text, fit.data(), fit.size());
  text[fit.size()] = '\0';
  return r;
}

MMRESULT midiInOpen(HMIDIIN* handle, UINT device, DWORD callback, DWORD instance, DWORD flags) {
  return vmx::midi::Open<vmx::midi::InputConnection>(handle, device, callback, instance, flags);
}

MMRESULT midiInClose(HMIDIIN handle) {
  const auto conn = vmx::midi::Take<vmx::midi::InputConnection>(handle);
  if (!conn) return MMSYSERR_INVALHANDLE;
  // Take has already waited for the pins, so no other call is inside the connection when Reset
  // hands the queued headers back. The connection itself goes when conn leaves scope, with the
  // mutex free.
  conn->Reset();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) {
  return vmx::midi::Prepare(vmx::midi::In(handle).get(), header, size);
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) {
  return vmx::midi::Unprepare(vmx::midi::In(handle).get(), header, size);
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT size) {
  // Keeps the slot pinned until AddBuffer has returned. A bad handle is reported before the header
  // is looked at.
  const auto conn = vmx::midi::In(handle);
  if (!conn) return MMSYSERR_INVALHANDLE;
  return vmx::midi::Queue_(header, size, [&](MIDIHDR* h) { return conn->AddBuffer(h); });
}

MMRESULT midiInStart(HMIDIIN handle) {
  const auto conn = vmx::midi::In(handle);
  return conn ? conn->Start() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInStop(HMIDIIN handle) {
  const auto conn = vmx::midi::In(handle);
  return conn ? conn->Stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInReset(HMIDIIN handle) {
  const auto conn = vmx::midi::In(handle);
  return conn ? conn->Reset() : MMSYSERR_INVALHANDLE;
}

namespace {
// A connection's count, saturated to 32 bits; 0 for a handle that is not open.
template <typename Conn>
DWORD Count(const Conn* conn, std::uint64_t (Conn::*count)() const) {
  if (!conn) return 0;
  // A count of 5,000,000,000 comes out as 4,294,967,295; a plain cast would give 705,032,704 and
  // could make a growing count appear to fall.
  const std::uint64_t n = ((*conn).*count)();
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(n);
}
}  // namespace

using vmx::midi::InputConnection;
using vmx::midi::OutputConnection;

DWORD midiInGetLostBytes(HMIDIIN handle) { return Count(vmx::midi::In(handle).get(), &InputConnection::LostBytes); }
DWORD midiInGetOverruns(HMIDIIN handle) { return Count(vmx::midi::In(handle).get(), &InputConnection::Overruns); }
DWORD midiInGetXruns(HMIDIIN handle) { return Count(vmx::midi::In(handle).get(), &InputConnection::Xruns); }
DWORD midiOutGetXruns(HMIDIOUT handle) { return Count(vmx::midi::Out(handle).get(), &OutputConnection::Xruns); }
MidiWaiting midiInTakeWaiting(HMIDIIN handle, std::vector<BYTE>& bytes, std::vector<DWORD>& sizes, std::size_t most,
                              DWORD blockSize) {
  const auto in = vmx::midi::In(handle);
  // For a handle that is not open, bytes and sizes are left as they are and both results are 0.
  return in ? in->TakeWaiting(bytes, sizes, most, blockSize) : MidiWaiting{};
}

MidiPartials midiInGetPartials(HMIDIIN handle) {
  const auto in = vmx::midi::In(handle);
  // The default value has firstAt at kNoPartial, so a closed handle reads as having no pieces.
  return in ? in->Partials() : MidiPartials{};
}

namespace vmx::midi {

// May itself make the choice of backends. It returns a copy, as the list can be cleared once the
// mutex is released.
std::vector<UnreachedMidi> UnreachedSystemMidi() {
  Backends& b = B();
  std::lock_guard lock(b.mutex);
  b.ChooseLocked();
  return b.unreached;
}

std::vector<std::vector<std::string>> PortAliases(bool output) {
  auto& b = B();
  std::lock_guard lock(b.mutex);
  b.ChooseLocked();
  std::vector<std::vector<std::string>> all;
  // Same order as in Locate, system first, so positions in the joined list line up with device
  // numbers.
  for (Driver* d : {b.system.get(), b.builtin.get()}) {
    if (!d) continue;
    auto some = output ? d->OutputAliases() : d->InputAliases();
    for (auto& a : some) all.push_back(std::move(a));
  }
  return all;
}

const char* EnglishErrorText(MMRESULT result) {
  if (result == MIDIERR_NOANSWER) return NoAnswerText(true).c_str();
  for (const ErrorWords& w : kErrorWords)
    if (w.code == result) return w.en;
  // Recurses once at most, since the table has a row for this code; the result is therefore never
  // null, unlike that of ErrorText.
  return EnglishErrorText(MMSYSERR_BADERRNUM);
}

}  // namespace vmx::midi
