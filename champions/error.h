// The one error of the champions file.
#pragma once

#include <stdexcept>

namespace fifteen {

// Any failure of the champions file; what() is Russian UTF-8 and names the file by its full
// path, what failed and why, and whether the file on disk is as it was.
class ChampionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace fifteen
