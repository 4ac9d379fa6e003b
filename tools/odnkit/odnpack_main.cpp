/*
 * Hands the process arguments to RunOdnpack and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/odnkit/odnpack.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return odnkit::RunOdnpack(args, std::cout, std::cerr);
}
