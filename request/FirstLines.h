// For many names at once, the first line of a text that contains each one.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace vmx {

// The index of the first line holding names[i] anywhere in it, for every i,
// or lines.size() when no line does; an empty name is in every line. One pass
// over the lines for all names together (Aho-Corasick), so the work grows with
// the text plus the names, not with their product. No name may span lines.
std::vector<std::size_t> FirstLinesContaining(std::span<const std::string_view> names,
                                              std::span<const std::string_view> lines);

}  // namespace vmx
