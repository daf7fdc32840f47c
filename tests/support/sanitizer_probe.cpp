// A program with one deliberate fault of each kind the sanitizer build must
// catch, so the tests can check that a fault in a program they start fails them.
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

char* volatile kept = nullptr;

// A read one past the end of a heap block.
int heap_overflow(int at) {
  auto block = std::make_unique<char[]>(8);
  return block[static_cast<std::size_t>(at)];
}

// A signed addition that wraps; volatile, so it is not folded away.
int overflow(int base) {
  volatile int big = 2147483647;
  return base + big;
}

// A block nothing points to any more at exit.
void leak() {
  kept = new char[100];
  kept = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "none";
  if (std::strcmp(fault, "heap") == 0) return heap_overflow(argc + 6);
  if (std::strcmp(fault, "undefined") == 0) std::printf("%d\n", overflow(argc));
  if (std::strcmp(fault, "leak") == 0) leak();
  std::puts("no fault");
  return 0;
}
