/*
 * Hands the arguments after the program name to RunCli and turns an escaping standard exception
 * into status 1.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return rtfreport::cli::RunCli(args, stdout, stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rtfreport: internal error: %s\n", e.what());
    return 1;
  }
}
