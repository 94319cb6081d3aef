// Sending text to a file. The command itself joins later.
#include "viewer/send_file.h"

ShortString<SEND_FILE_NAME_LENGTH> send_file_name;

// The T command.
void send_to_file() {}

// No file name yet.
void reset_send_file_module() { send_file_name = {}; }
