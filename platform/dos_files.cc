// DOS file handles (not filled in yet).
#include "platform/dos_files.h"

Word dos_create_file(std::string_view, Byte, bool, Word&) { return 5; }
Word dos_open_file(std::string_view, Byte, Word&) { return 2; }
Word dos_close_file(Word) { return 6; }
Word dos_read_file(Word, Byte*, Word, Word&) { return 6; }
Word dos_write_file(Word, const Byte*, Word, Word&) { return 6; }
Word dos_seek_file(Word, Byte, std::int32_t, std::uint32_t&) { return 6; }
Word dos_duplicate_handle(Word, Word&) { return 6; }
Word dos_get_attributes(std::string_view, Word&) { return 2; }
Word dos_set_attributes(std::string_view, Word) { return 2; }
Word dos_delete_file(std::string_view) { return 2; }
Byte kept_attributes(const std::string&) { return 0; }
int open_file_handles() { return 0; }
void reset_dos_files() {}
