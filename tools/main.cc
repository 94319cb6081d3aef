// bookpack: packs a book source into book data or into a finished viewer.
#include <iostream>
#include <string>
#include <vector>

#include "tools/bookpack.h"

int main(int argc, char** argv) {
  return run_bookpack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
