// Code page 437, the PC's character set, as Unicode: how the terminal
// shows each byte of video memory, with plain ASCII stand-ins for
// terminals that cannot show Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode code point that shows byte b (0 and FFh show as blanks).
char32_t cp437_to_unicode(std::uint8_t b);
// An ASCII character that stands for byte b.
char cp437_to_ascii(std::uint8_t b);
// UTF-8 text of a run of code page 437 bytes.
std::string cp437_to_utf8(const std::uint8_t* bytes, std::size_t count);
// The byte that shows code point c, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t c);
