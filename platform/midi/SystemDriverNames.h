// Device names for the system's ports, shared by the ALSA and JACK drivers.
//
// A port keeps the name its system gives it while that fits the 31 characters
// of a product name. A longer one keeps its start and its end around "…"
// ("a2j:Scarlett 2i4…2i4 USB MIDI 1"): the start names the client, the end
// tells its ports apart. Long names that come out equal have their cut moved
// towards one end until they read apart ("Focusr… Port 1 Playback Main Out"),
// so a user can tell the ports of one client by what they are called. Names
// that still read the same (two identical interfaces) each get their port's
// tag, " [20:0]" for an ALSA address, so that no two entries of a list do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vmx::midi {

constexpr std::size_t kPortNameChars = 31;

struct PortLabel {
  std::string name;  // as the system names the port (UTF-8)
  std::string tag;   // short and unique in its list; shown only to tell equal names apart
};

// Cuts name to at most maxChars characters, keeping its start and end.
std::string ShortenName(std::string_view name, std::size_t maxChars = kPortNameChars);

// One distinct name of at most maxChars characters per port, in the same order.
std::vector<std::string> ShortPortNames(const std::vector<PortLabel>& ports, std::size_t maxChars = kPortNameChars);

// Order in which people read numbered names: "port 2" before "port 10".
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace vmx::midi
