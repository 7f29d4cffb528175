// The choice of the system's MIDI: the ALSA sequencer when it opens (the most
// direct path to hardware, through the kernel's own driver), otherwise JACK
// when a server runs. VELMORAX_MIDI_API=alsa|jack|none forces it; any other
// value chooses as if it were unset.
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/midi/SystemDriver.h"
#include "platform/midi/alsa/AlsaDriver.h"
#include "platform/midi/jack/JackDriver.h"

namespace vmx::midi {

namespace {

std::unique_ptr<Driver> Alsa(std::vector<UnreachedMidi>& unreached) {
  int error = 0;
  auto driver = OpenAlsaDriver(&error);
  if (!driver) unreached.push_back({UnreachedMidi::Api::Alsa, error});
  return driver;
}

std::unique_ptr<Driver> Jack(std::vector<UnreachedMidi>& unreached) {
  int error = 0;
  auto driver = OpenJackDriver(&error);
  if (!driver) unreached.push_back({UnreachedMidi::Api::Jack, error});
  return driver;
}

}  // namespace

std::unique_ptr<Driver> CreateSystemDriver(std::vector<UnreachedMidi>& unreached) {
  const char* env = std::getenv("VELMORAX_MIDI_API");
  const std::string_view api = env ? env : "";
  if (api == "none") return nullptr;
  if (api == "alsa") return Alsa(unreached);
  if (api == "jack") return Jack(unreached);
  std::vector<UnreachedMidi> tried;
  if (auto alsa = Alsa(tried)) return alsa;
  auto jack = Jack(tried);
  // ALSA missing matters only when JACK cannot stand in for it.
  if (!jack) unreached.insert(unreached.end(), tried.begin(), tried.end());
  return jack;
}

}  // namespace vmx::midi
