// The key decoder under libFuzzer: any input is a script of bytes and gaps
// (see key_decoder_properties.h); a broken property aborts with its name.
#include <cstdio>
#include <cstdlib>

#include "platform/host/key_decoder.h"
#include "tests/host/key_decoder_properties.h"

// Runs every script against the standard sequences.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const KeySequenceTable table = standard_key_sequences();
  std::string broken = check_decoder_properties(std::string_view(reinterpret_cast<const char*>(data), size), table);
  if (!broken.empty()) {
    std::fprintf(stderr, "key decoder: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
