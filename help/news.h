// The release notes (the file NEWS at the top of the source tree) as the page «Что нового?».
#pragma once

#include <string>
#include <string_view>

namespace fifteen {

// The releases of `news`, newest first as written, as an HTML fragment: a heading per release
// ("Версия 1.1.0, 22.12.2026") over a list of its changes. NEWS opens with a few lines that say
// its format; they are left out. A line that fits no rule of the format throws
// std::invalid_argument naming its number, so that a slip in NEWS stops the build instead of
// reaching the players.
std::string NewsToHtml(std::string_view news);

}  // namespace fifteen
