// The test program doubles as the program under test: with "--pane FILE"
// it runs the terminal back end in a tmux pane, otherwise the tests.
#include <gtest/gtest.h>

#include <cstring>

#include "pane_program.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pane") == 0) return valtren::run_pane_program(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
