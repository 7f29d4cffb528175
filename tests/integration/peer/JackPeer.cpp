// A JACK client in a process of its own, for tests that kill it mid-transfer
// or need a client that is late:
//   vmx_jack_peer SERVER NAME send FILE   waits for a line on standard input,
//                                         then sends the file's bytes, and
//                                         says "sending" once 16 KiB are out
//   vmx_jack_peer SERVER NAME sink        only receives, and says "receiving"
//                                         once 16 KiB are in
//   vmx_jack_peer SERVER NAME stall MS    a client whose process callback
//                                         sleeps MS milliseconds every cycle
// It prints "ready" once its ports are there and then runs until it is killed.
#include <jack/jack.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/integration/support/JackInstrument.h"

namespace {

int g_stallMs = 0;
constexpr std::size_t kUnderWay = 16 << 10;  // bytes that show a transfer under way

int Stall(jack_nframes_t, void*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(g_stallMs));
  return 0;
}

[[noreturn]] void Forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vmx_jack_peer SERVER NAME send FILE | sink | stall MS\n");
    return 2;
  }
  const std::string server = argv[1], name = argv[2], mode = argv[3];
  if (mode == "stall" && argc == 5) {
    g_stallMs = std::atoi(argv[4]);
    jack_status_t status{};
    jack_client_t* c = jack_client_open(
        name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName | JackServerName), &status,
        server.c_str());
    if (!c || jack_set_process_callback(c, &Stall, nullptr) != 0 || jack_activate(c) != 0) {
      std::fprintf(stderr, "vmx_jack_peer: cannot open %s on %s\n", name.c_str(), server.c_str());
      return 1;
    }
    std::cout << "ready" << std::endl;
    Forever();
  }
  vmx::test::JackInstrument peer(name, server);
  if (!peer.IsOpen()) {
    std::fprintf(stderr, "vmx_jack_peer: %s\n", peer.Error().c_str());
    return 1;
  }
  if (mode == "send" && argc == 5) {
    std::ifstream in(argv[4], std::ios::binary);
    vmx::test::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    vmx::test::JackInstrument::SendOptions options;
    options.bytesPerCycle = 512;  // about 100 KB a second: a dump that takes a while
    peer.Send(std::move(bytes), options);
    if (peer.WaitSent(kUnderWay, std::chrono::seconds(60))) std::cout << "sending" << std::endl;
    Forever();
  }
  if (mode == "sink") {
    std::cout << "ready" << std::endl;
    if (peer.WaitReceived(kUnderWay, std::chrono::seconds(60))) std::cout << "receiving" << std::endl;
    Forever();
  }
  std::fprintf(stderr, "vmx_jack_peer: unknown mode %s\n", mode.c_str());
  return 2;
}
