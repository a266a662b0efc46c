#include <cstdio>
#include <cstdlib>

#include "payload_layout.h"

void end_payload_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}
