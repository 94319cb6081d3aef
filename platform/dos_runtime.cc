// The runtime's DOS facilities (not filled in yet).
#include "platform/dos_runtime.h"

#include "platform/image.h"

namespace {
struct DosRuntimeState {
  Word last_system_error = 0;
  Word prefix_seg = PSP_SEGMENT;
  bool runtime_vectors = true;
};
DosRuntimeState state;
}  // namespace

Word& last_system_error = state.last_system_error;
Word& prefix_seg = state.prefix_seg;

void find_first_file(const String&, Byte, FileSearchRecord&) { last_system_error = 18; }
String search_path_list(const String&, const String&) { return String(); }
String expand_file_name(const String& name) { return name; }
String get_environment_value(const String&) { return String(); }
String get_current_directory(Byte) { return String("A:\\"); }
void change_directory(const String&) {}
void swap_vectors() { state.runtime_vectors = !state.runtime_vectors; }
bool runtime_vectors_installed() { return state.runtime_vectors; }
void exec_program(const String&, const String&) { last_system_error = 2; }
void reset_dos_runtime() { state = {}; }
