/*
 * Flushes every stream, then ends at once with kExitPayloadDamaged.
 */
#include "payload_exit.h"

#include <cstdio>
#include <cstdlib>

void end_payload_process() {
  std::fflush(nullptr);
  std::_Exit(kExitPayloadDamaged);
}
