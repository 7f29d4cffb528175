// What the ALSA driver needs of the sequencer, as a small interface: the real
// one over alsa-lib's snd_seq_t, and a scripted one in the driver's tests, so
// that the driver's logic runs on machines without /dev/snd.
#pragma once

#include <alsa/asoundlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vmx::midi {

struct SeqAddress {
  int client = 0;
  int port = 0;
  bool operator==(const SeqAddress&) const = default;
};

struct SeqPortInfo {
  SeqAddress address;
  std::string clientName;
  std::string portName;
  unsigned capability = 0;  // SND_SEQ_PORT_CAP_*
};

class Seq {
 public:
  virtual ~Seq() = default;
  virtual int ClientId() = 0;
  // Every port of every client, by client and then port number.
  virtual std::vector<SeqPortInfo> Ports() = 0;
  // A port of our own client: its number, or a negative errno.
  virtual int CreatePort(const char* name, unsigned capability) = 0;
  virtual void DeletePort(int port) = 0;
  // 0 or a negative errno (-EBUSY: the port is held exclusively).
  virtual int Subscribe(SeqAddress sender, SeqAddress dest) = 0;
  virtual void Unsubscribe(SeqAddress sender, SeqAddress dest) = 0;
  // Sends at once; -EAGAIN or -ENOMEM while the sequencer or the receiver has
  // no room (the event was not delivered: send it again later).
  virtual int Output(snd_seq_event_t& ev) = 0;
  // The next event for us: 1 with *ev set (valid until the next call), 0 when
  // none came within `wait` or Wake was called, -ENOSPC once after our input
  // pool overflowed (events were lost), another negative errno on failure.
  virtual int Input(snd_seq_event_t** ev, std::chrono::milliseconds wait) = 0;
  // Makes a waiting Input return.
  virtual void Wake() = 0;
};

// Opens our client on the system's sequencer, with the largest input pool
// the kernel allows. Null when there is no sequencer; prints nothing.
std::unique_ptr<Seq> OpenSystemSeq(int* error = nullptr);

}  // namespace vmx::midi
