#include "platform/midi/alsa/AlsaEvents.h"

#include <algorithm>

#include "platform/midi/SystemDriverNames.h"

namespace vmx::midi {

std::size_t NextSysExEvent(std::span<const BYTE> bytes) {
  const std::size_t limit = std::min(bytes.size(), kAlsaSysExEventBytes);
  for (std::size_t i = 0; i < limit; ++i) {
    if (bytes[i] == 0xF7) return i + 1;
    if (bytes[i] == 0xF0 && i > 0) return i;
  }
  return limit;
}

bool EncodeShortMessage(std::span<const BYTE> m, snd_seq_event_t& ev) {
  if (m.empty()) return false;
  const BYTE status = m[0];
  const BYTE channel = status & 0x0F;
  const BYTE d1 = m.size() > 1 ? m[1] & 0x7F : 0;
  const BYTE d2 = m.size() > 2 ? m[2] & 0x7F : 0;
  switch (status & 0xF0) {
    case 0x80:
      snd_seq_ev_set_noteoff(&ev, channel, d1, d2);
      return true;
    case 0x90:
      snd_seq_ev_set_noteon(&ev, channel, d1, d2);
      return true;
    case 0xA0:
      snd_seq_ev_set_keypress(&ev, channel, d1, d2);
      return true;
    case 0xB0:
      snd_seq_ev_set_controller(&ev, channel, d1, d2);
      return true;
    case 0xC0:
      snd_seq_ev_set_pgmchange(&ev, channel, d1);
      return true;
    case 0xD0:
      snd_seq_ev_set_chanpress(&ev, channel, d1);
      return true;
    case 0xE0:
      snd_seq_ev_set_pitchbend(&ev, channel, ((d2 << 7) | d1) - 8192);
      return true;
    default:
      break;
  }
  snd_seq_ev_set_fixed(&ev);
  switch (status) {
    case 0xF1:
      ev.type = SND_SEQ_EVENT_QFRAME;
      ev.data.control.value = d1;
      return true;
    case 0xF2:
      ev.type = SND_SEQ_EVENT_SONGPOS;
      ev.data.control.value = (d2 << 7) | d1;
      return true;
    case 0xF3:
      ev.type = SND_SEQ_EVENT_SONGSEL;
      ev.data.control.value = d1;
      return true;
    case 0xF6:
      ev.type = SND_SEQ_EVENT_TUNE_REQUEST;
      return true;
    case 0xF8:
      ev.type = SND_SEQ_EVENT_CLOCK;
      return true;
    case 0xF9:
      ev.type = SND_SEQ_EVENT_TICK;
      return true;
    case 0xFA:
      ev.type = SND_SEQ_EVENT_START;
      return true;
    case 0xFB:
      ev.type = SND_SEQ_EVENT_CONTINUE;
      return true;
    case 0xFC:
      ev.type = SND_SEQ_EVENT_STOP;
      return true;
    case 0xFE:
      ev.type = SND_SEQ_EVENT_SENSING;
      return true;
    case 0xFF:
      ev.type = SND_SEQ_EVENT_RESET;
      return true;
    default:
      return false;
  }
}

InputMeaning ClassifyInput(const snd_seq_event_t& ev) {
  switch (ev.type) {
    case SND_SEQ_EVENT_SYSEX:
      return (ev.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE ? InputMeaning::SysEx
                                                                                     : InputMeaning::Ignore;
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS:
    case SND_SEQ_EVENT_CONTROLLER:
    case SND_SEQ_EVENT_CONTROL14:
    case SND_SEQ_EVENT_NONREGPARAM:
    case SND_SEQ_EVENT_REGPARAM:
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
    case SND_SEQ_EVENT_PITCHBEND:
    case SND_SEQ_EVENT_QFRAME:
    case SND_SEQ_EVENT_SONGPOS:
    case SND_SEQ_EVENT_SONGSEL:
    case SND_SEQ_EVENT_TUNE_REQUEST:
      return InputMeaning::EndsSysEx;
    default:
      return InputMeaning::Ignore;
  }
}

std::vector<SeqPortInfo> SelectPorts(const std::vector<SeqPortInfo>& all, int ourClient, bool outputs) {
  const unsigned need = outputs ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  std::vector<SeqPortInfo> ports;
  for (const SeqPortInfo& p : all) {
    if (p.address.client == ourClient || p.address.client == SND_SEQ_CLIENT_SYSTEM) continue;
    if ((p.capability & need) != need || (p.capability & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
    ports.push_back(p);
  }
  std::stable_sort(ports.begin(), ports.end(), [](const SeqPortInfo& a, const SeqPortInfo& b) {
    return a.address.client != b.address.client ? a.address.client < b.address.client
                                                : a.address.port < b.address.port;
  });
  return ports;
}

std::string AlsaPortName(const SeqPortInfo& port) {
  if (port.portName.empty()) return port.clientName;
  if (port.portName.rfind(port.clientName, 0) == 0) return port.portName;
  return port.clientName + ":" + port.portName;
}

std::vector<std::vector<std::string>> AlsaPortAliases(const std::vector<SeqPortInfo>& ports) {
  std::vector<std::vector<std::string>> out;
  out.reserve(ports.size());
  for (const SeqPortInfo& p : ports) {
    const std::string client = std::to_string(p.address.client);
    // As aconnect and amidi write them: "24:0", "Client:Port", "Client:0".
    out.push_back({client + ":" + std::to_string(p.address.port), p.clientName + ":" + p.portName,
                   p.clientName + ":" + std::to_string(p.address.port), AlsaPortName(p)});
  }
  return out;
}

std::vector<std::string> AlsaDeviceNames(const std::vector<SeqPortInfo>& ports) {
  std::vector<PortLabel> labels;
  labels.reserve(ports.size());
  for (const SeqPortInfo& p : ports)
    labels.push_back({AlsaPortName(p), std::to_string(p.address.client) + ":" + std::to_string(p.address.port)});
  return ShortPortNames(labels);
}

}  // namespace vmx::midi
