// Build step: writes the page «Что нового?» from NEWS (news_page NEWS template output); the
// template's line "@NEWS@" takes the releases.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "help/news.h"

namespace {

// Joins the release notes and a page template into one output file, reporting failures on stderr
// with exit code 1, or 2 for a wrong number of arguments. Both inputs are read and checked before
// the output is opened, so an error in them leaves an earlier output untouched.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(std::string("cannot read ") + path);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: news_page NEWS template output\n";
    return 2;
  }
  try {
    const std::string releases = fifteen::NewsToHtml(ReadFile(argv[1]));
    std::string page = ReadFile(argv[2]);
    const std::size_t mark = page.find("@NEWS@");
    if (mark == std::string::npos) {
      throw std::runtime_error(std::string(argv[2]) + " has no @NEWS@");
    }
    // 6 is the length of "@NEWS@"; only the first mark is replaced.
    page.replace(mark, 6, releases);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << page;
    // The flush brings out write errors still hidden by buffering, and a failed opening shows here
    // too.
    if (!out.flush()) {
      throw std::runtime_error(std::string("cannot write ") + argv[3]);
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
