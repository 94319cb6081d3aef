// DOS's error codes and file attributes: what INT 21h and the runtime's
// DOS facilities report and take, shared by every DOS service.
#pragma once

#include "platform/types.h"

// DOS error codes, as AX holds them after a failed call.
constexpr Word DOS_OK = 0;
constexpr Word DOS_INVALID_FUNCTION = 1;
constexpr Word DOS_FILE_NOT_FOUND = 2;
constexpr Word DOS_PATH_NOT_FOUND = 3;
constexpr Word DOS_TOO_MANY_OPEN_FILES = 4;
constexpr Word DOS_ACCESS_DENIED = 5;
constexpr Word DOS_INVALID_HANDLE = 6;
constexpr Word DOS_ARENA_TRASHED = 7;
constexpr Word DOS_NOT_ENOUGH_MEMORY = 8;
constexpr Word DOS_INVALID_BLOCK = 9;
constexpr Word DOS_BAD_ENVIRONMENT = 10;
constexpr Word DOS_BAD_FORMAT = 11;
constexpr Word DOS_INVALID_ACCESS = 12;
constexpr Word DOS_INVALID_DRIVE = 15;
constexpr Word DOS_NO_MORE_FILES = 18;
constexpr Word DOS_SEEK_ERROR = 25;
constexpr Word DOS_WRITE_FAULT = 29;
constexpr Word DOS_READ_FAULT = 30;
constexpr Word DOS_GENERAL_FAILURE = 31;
constexpr Word DOS_FILE_EXISTS = 0x50;

// File attributes.
constexpr Byte ATTR_READ_ONLY = 0x01;
constexpr Byte ATTR_HIDDEN = 0x02;
constexpr Byte ATTR_SYSTEM = 0x04;
constexpr Byte ATTR_VOLUME = 0x08;
constexpr Byte ATTR_DIRECTORY = 0x10;
constexpr Byte ATTR_ARCHIVE = 0x20;
constexpr Byte ATTR_ANY = 0x3F;
