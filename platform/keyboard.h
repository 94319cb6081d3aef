// The keyboard BIOS's type-ahead buffer, filled from the front end's input:
// keys are queued, Ctrl-Break raises a flag for the runtime to act on, and
// a request to end the program (a signal) halts it on the spot.
#pragma once

#include <cstddef>

#include "platform/front_end.h"

constexpr std::size_t KEYBOARD_BUFFER_KEYS = 16;

// The longest wait for input that nothing ends. The front end ends a wait
// at once for a key, a signal or a resize, so this only bounds a wait with
// nothing to end it: a reader away for a day costs one wake-up, not one
// every few milliseconds.
constexpr int INPUT_WAIT_MS = 24 * 60 * 60 * 1000;

// Takes at most one input event from the front end, waiting at most
// timeout_ms for it; returns whether an event came. A key that finds the
// buffer full is dropped, as the BIOS drops it.
bool poll_keyboard(int timeout_ms);
// Queues a key; false when the buffer is full.
bool keyboard_push_key(PcKey key);
bool keyboard_key_waiting();
// The oldest waiting key; a zero key when none waits.
PcKey keyboard_take_key();

// Ctrl-Break was pressed and nobody has acted on it yet.
bool ctrl_break_pending();
void clear_ctrl_break();

void reset_keyboard();
