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

// The lines of a text one at a time, so that a caller need not index them all
// to ask; each comes with the number it is to be answered by.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // False after the last line.
  virtual bool Next(std::string_view& line, std::size_t& id) = 0;
};

// The same over lines from a source: the id of the first line holding each
// name, or none when no line does.
std::vector<std::size_t> FirstLinesContaining(std::span<const std::string_view> names, LineSource& lines,
                                              std::size_t none);

}  // namespace vmx
