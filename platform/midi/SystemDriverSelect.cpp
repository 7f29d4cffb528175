// The choice of the system's MIDI: the ALSA sequencer when it opens (the most
// direct path to hardware, through the kernel's own driver), otherwise JACK
// when a server runs. VELMORAX_MIDI_API=alsa|jack|none forces it; any other
// value chooses as if it were unset.
#include <cstdlib>
#include <string_view>

#include "platform/midi/SystemDriver.h"
#include "platform/midi/alsa/AlsaDriver.h"
#include "platform/midi/jack/JackDriver.h"

namespace vmx::midi {

std::unique_ptr<Driver> CreateSystemDriver() {
  const char* env = std::getenv("VELMORAX_MIDI_API");
  const std::string_view api = env ? env : "";
  if (api == "none") return nullptr;
  if (api == "alsa") return OpenAlsaDriver();
  if (api == "jack") return OpenJackDriver();
  if (auto alsa = OpenAlsaDriver()) return alsa;
  return OpenJackDriver();
}

}  // namespace vmx::midi
