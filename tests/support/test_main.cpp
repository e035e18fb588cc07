// Test entry: WinSock for the whole run, then GoogleTest.
#include <gtest/gtest.h>

#include "monitor/win.h"

int main(int argc, char** argv) {
  WSADATA data;
  WSAStartup(MAKEWORD(1, 1), &data);
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  WSACleanup();
  return rc;
}
