// Reads one expression per line from stdin and prints its value as a hexadecimal float, or
// "error: " and the message. The environment holds pi.
#include <cstdio>
#include <iostream>
#include <string>

#include "brq_st1/driver.hpp"
#include "brq_st1/expr.hpp"

int main() {
  using namespace brq_st1;
  expr::Env env;
  env.set_scalar("pi", 3.141592653589793);
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      const auto fe = driver::front_end(line, ".", driver::St1Par{});
      std::printf("%a\n", expr::eval(fe->toks(), env));
    } catch (const std::exception& e) {
      std::printf("error: %s\n", e.what());
    }
    std::fflush(stdout);
  }
}
