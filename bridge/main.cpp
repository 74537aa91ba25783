// pelvan: the player-record bridge.
//   pelvan Read|Write <record number> <exchange file> <host player file>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Bridge bridge = MakeBridge(args, std::cout, std::cerr, SystemClock());
  return RunBridge(bridge);
}
