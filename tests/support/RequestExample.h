// The eight lines of the request file's documented example, which the request
// reader's tests and the command-line tests both work on.
#pragma once

namespace vmx::test {

inline constexpr const char* kRequestExample =
    "! request definitions\n"
    "[SYNTH-A]\n"
    "All voices;F0 43 20 7F F7;\n"
    "One voice;F0 43 2P 01 F7;P1:0-15:MIDI CHANNEL;\n"
    "Manual;\n"
    "[SYNTH-B]\n"
    "! a comment inside a section\n"
    "Patch;F0 41 NN 42 11 PP 00 F7;P1:0-127:PATCH NUMBER;\n";

}  // namespace vmx::test
