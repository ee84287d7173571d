#include <cstdio>

// Placeholder entry until the development server is built.
int main() {
  std::fputs("qel-devserver: not built yet\n", stderr);
  return 1;
}
