// The runtime's command line, exit-procedure chain and the ways the
// program ends: halt, runtime error and immediate termination.
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/image.h"
#include "platform/memory.h"

namespace {

// The runtime's state and its start values: an empty chain, exit code 0,
// no hook, no parameters.
struct RuntimeState {
  ExitProc exit_proc = nullptr;
  Word exit_code = 0;
  HaltHook halt_hook = nullptr;
  bool runtime_error_pending = false;
  std::string after_halt_text;
  std::string program_name = "BOOKVIEW.EXE";
  std::vector<std::string> parameters;
};

RuntimeState state;

}  // namespace

ExitProc& exit_proc = state.exit_proc;
Word& exit_code = state.exit_code;

namespace {

HaltHook& halt_hook = state.halt_hook;
bool& runtime_error_pending = state.runtime_error_pending;
std::string& after_halt_text = state.after_halt_text;
std::string& program_name = state.program_name;
std::vector<std::string>& parameters = state.parameters;

// DOS keeps at most 126 characters of command tail.
constexpr std::size_t COMMAND_TAIL_LIMIT = 126;
constexpr Word PSP_COMMAND_TAIL = 0x80;

// Puts the terminal back and ends the process (or returns to the test).
[[noreturn]] void end_process(Word code) {
  if (halt_hook) halt_hook(code);
  std::exit(code & 0xFF);
}

// Keeps the tail in the PSP as DOS does and splits it into parameters at
// blanks and control characters, as the runtime reads them.
void set_command_tail(std::string tail) {
  if (tail.size() > COMMAND_TAIL_LIMIT) tail.resize(COMMAND_TAIL_LIMIT);
  FarPointer psp_tail{PSP_SEGMENT, PSP_COMMAND_TAIL};
  write_byte(psp_tail, static_cast<Byte>(tail.size()));
  copy_to_memory(psp_tail + 1, tail.data(), tail.size());
  write_byte(psp_tail + 1 + static_cast<std::uint32_t>(tail.size()), '\r');
  parameters.clear();
  std::string word;
  for (char c : tail) {
    if (static_cast<unsigned char>(c) <= ' ') {
      if (!word.empty()) parameters.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) parameters.push_back(word);
}

std::string join_parameters(const char* const* first, const char* const* last) {
  std::string tail;
  for (const char* const* p = first; p != last; ++p) {
    if (!tail.empty()) tail += ' ';
    tail += *p;
  }
  return tail;
}

}  // namespace

Word param_count() { return static_cast<Word>(parameters.size()); }

String param_string(Word index) {
  if (index == 0) return String(program_name);
  if (index > parameters.size()) return String();
  return String(parameters[index - 1]);
}

void set_command_line(int argc, char** argv) {
  program_name = argc > 0 && argv[0] ? argv[0] : "";
  set_command_tail(argc > 1 ? join_parameters(argv + 1, argv + argc) : std::string());
}

void set_command_line(std::initializer_list<const char*> params) {
  set_command_tail(join_parameters(params.begin(), params.end()));
}

// The chain, newest first, then the terminal back, the error line, the end.
void halt_program(Word code) {
  exit_code = code;
  while (exit_proc != nullptr) {
    ExitProc next = exit_proc;
    exit_proc = nullptr;
    next();
  }
  front_end().shutdown();
  if (!after_halt_text.empty()) {
    front_end().write_plain(after_halt_text);
    after_halt_text.clear();
  }
  if (runtime_error_pending) {
    runtime_error_pending = false;
    front_end().write_plain("Runtime error " + std::to_string(exit_code) + ".\n");
  }
  end_process(exit_code);
}

void show_after_halt(std::string_view text) { after_halt_text = text; }

void run_error(Word code) {
  runtime_error_pending = true;
  halt_program(code);
}

void terminate_process(Word code) {
  exit_code = code;
  front_end().shutdown();
  end_process(code);
}

void set_halt_hook(HaltHook hook) { halt_hook = hook; }

// A fresh record; the PSP gets the empty command tail.
void reset_runtime() {
  state = {};
  set_command_tail(std::string());
}
