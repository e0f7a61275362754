// windows-1251, the code page of the champions file: the table keeps the file's bytes, the
// windows show UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace fifteen {

// Every one of the 256 bytes decodes, so any file's bytes come back unchanged through
// EncodeCp1251: 0x98, which the code page leaves undefined, becomes U+0098.
std::string DecodeCp1251(std::string_view bytes);

// A character outside the code page, and each byte of malformed UTF-8, becomes "?" (never byte
// 26, which would end the file when it is read back).
std::string EncodeCp1251(std::string_view utf8);

}  // namespace fifteen
