// The machine's plain data types: bytes, 16-bit words and the runtime's
// integer and real types, named as the system's code uses them.
#pragma once

#include <cstdint>

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Integer = std::int16_t;
using LongInt = std::int32_t;
using Real = double;
