// NEWS to HTML: "Version X.Y.Z, YYYY-MM-DD" opens a release, "- " an item, two blanks continue it.
#include "help/news.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace fifteen {

namespace {

// Reads the release notes line by line into a list of releases, then writes that list as HTML.
// NewsToHtml tries each line as a heading first, through ReleaseHeading and Digits, and otherwise
// takes it as a blank line, a new item or the continuation of the last item. HTML is built only
// after the whole text has parsed, with Escape applied at that point, so the stored headings and
// items are plain text.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool Digits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    // std::isdigit is undefined for negative values, which a plain char can hold for bytes of
    // UTF-8 text; hence the cast.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
  }
  return true;
}

// "1.1.0, 2026-12-22" as "1.1.0, 22.12.2026"; false when the line is no release heading.
bool ReleaseHeading(std::string_view line, std::string& heading) {
  constexpr std::string_view kVersion = "Version ";
  if (line.substr(0, kVersion.size()) != kVersion) {
    return false;
  }
  // The view is a copy, so the caller still has its whole line to test against the other rules
  // when this returns false.
  line.remove_prefix(kVersion.size());
  const std::size_t comma = line.find(", ");
  if (comma == std::string_view::npos) {
    return false;
  }
  const std::string_view version = line.substr(0, comma);
  const std::string_view date = line.substr(comma + 2);
  std::size_t dots = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = version.find('.', start);
    // For the last part `dot` is npos, and substr takes the rest. "1.1.0" gives three parts and
    // two dots; "1.1." fails on its empty last part, since Digits refuses empty text.
    if (!Digits(version.substr(start, dot == std::string_view::npos ? dot : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) {
      break;
    }
    ++dots;
    start = dot + 1;
  }
  // The length is tested before the dashes are indexed, so a short date is refused without reading
  // past its end.
  if (dots != 2 || date.size() != 10 || date[4] != '-' || date[7] != '-' ||
      !Digits(date.substr(0, 4)) || !Digits(date.substr(5, 2)) || !Digits(date.substr(8, 2))) {
    return false;
  }
  heading = std::string(version) + ", " + std::string(date.substr(8, 2)) + "." +
            std::string(date.substr(5, 2)) + "." + std::string(date.substr(0, 4));
  return true;
}

struct Release {
  std::string Heading;
  std::vector<std::string> Items;
};

}  // namespace

std::string NewsToHtml(std::string_view news) {
  std::vector<Release> releases;
  std::size_t number = 0;
  // Also true after a heading; false only while the last item may still be continued.
  bool betweenItems = true;  // after a blank line an item cannot go on
  while (!news.empty()) {
    const std::size_t end = news.find('\n');
    std::string_view line = news.substr(0, end);
    news = end == std::string_view::npos ? std::string_view() : news.substr(end + 1);
    ++number;
    // Files with CR LF line ends read the same as those with LF alone.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const auto fail = [number](const char* why) {
      throw std::invalid_argument("NEWS, line " + std::to_string(number) + ": " + why);
    };
    std::string heading;
    // Headings are tested before the check for an empty list, as the first one ends the opening
    // lines that are skipped.
    if (ReleaseHeading(line, heading)) {
      releases.push_back({heading, {}});
      betweenItems = true;
    } else if (releases.empty()) {
      continue;  // the opening lines about the format
    } else if (line.find_first_not_of(' ') == std::string_view::npos) {
      betweenItems = true;
    } else if (line.substr(0, 2) == "- " && line.size() > 2) {
      releases.back().Items.emplace_back(line.substr(2));
      betweenItems = false;
    } else if (line.substr(0, 2) == "  " && line[2] != ' ') {
      if (betweenItems || releases.back().Items.empty()) {
        fail("a continued line with no item above it");
      }
      // The line break becomes one blank: "- Faster" followed by "  start" is kept as "Faster
      // start".
      releases.back().Items.back() += " ";
      releases.back().Items.back() += line.substr(2);
    } else {
      fail("neither a release, an item starting with \"- \" nor a line indented by two blanks");
    }
  }
  if (releases.empty()) {
    throw std::invalid_argument("NEWS: no release (a line \"Version X.Y.Z, YYYY-MM-DD\")");
  }
  std::string html;
  for (const Release& release : releases) {
    if (release.Items.empty()) {
      throw std::invalid_argument("NEWS: the release " + release.Heading + " lists no change");
    }
    html += "<h3>Версия " + Escape(release.Heading) + "</h3>\n<ul>\n";
    for (const std::string& item : release.Items) {
      html += "<li>" + Escape(item) + "</li>\n";
    }
    html += "</ul>\n";
  }
  return html;
}

}  // namespace fifteen
