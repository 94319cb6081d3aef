// The type-ahead buffer and the Ctrl-Break flag behind it.
#include "platform/keyboard.h"

#include <deque>

#include "platform/runtime.h"

namespace {

// An empty buffer, no break.
struct KeyboardBufferState {
  std::deque<PcKey> buffer;
  bool break_pending = false;
};

KeyboardBufferState state;
std::deque<PcKey>& buffer = state.buffer;
bool& break_pending = state.break_pending;

}  // namespace

// One event from the front end into the buffer or the break flag.
bool poll_keyboard(int timeout_ms) {
  std::optional<InputEvent> event = front_end().poll_input(timeout_ms);
  if (!event) return false;
  switch (event->kind) {
    case InputEvent::Kind::key: keyboard_push_key(event->key); break;
    case InputEvent::Kind::ctrl_break: break_pending = true; break;
    case InputEvent::Kind::terminate:
      // The host asked the program to end: the exit chain still runs.
      halt_program(static_cast<Word>(128 + event->signal));
  }
  return true;
}

// Queues a key unless the buffer is full.
bool keyboard_push_key(PcKey key) {
  if (buffer.size() >= KEYBOARD_BUFFER_KEYS) return false;
  buffer.push_back(key);
  return true;
}

bool keyboard_key_waiting() { return !buffer.empty(); }

// Removes and returns the oldest key.
PcKey keyboard_take_key() {
  if (buffer.empty()) return {};
  PcKey key = buffer.front();
  buffer.pop_front();
  return key;
}

bool ctrl_break_pending() { return break_pending; }

void clear_ctrl_break() { break_pending = false; }

// A fresh record.
void reset_keyboard() { state = {}; }
