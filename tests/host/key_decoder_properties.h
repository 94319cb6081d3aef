// What the key decoder must hold for any bytes arriving at any times: a
// checker shared by the fuzz target and the seeded random test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/key_decoder.h"

// A script of input: records of one byte (low nibble: how many data bytes
// follow, 0..15; high nibble: the gap before them in 5 ms steps) and the
// data bytes. Whatever the bytes are, they make a valid script.
//
// Checks that decoding always ends and leaves nothing held once every wait
// has passed, that nothing is held past its decision time, that every 03h
// comes out as Ctrl-Break, and that the bytes of each record fed one by one
// decode as the record fed at once. Returns the first broken property, or
// empty when all hold.
std::string check_decoder_properties(std::string_view script, const KeySequenceTable& table);
