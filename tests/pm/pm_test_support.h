// Helpers of the PM tests: the bare window model (no renderer), a small
// dialog template, and waiting for a condition another thread brings about.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "os2pm.h"

// Template 100: a test dialog with one control of each kind the installer uses.
enum : ULONG {
  kTestDialog = 100,
  kOk = DID_OK,
  kCancel = DID_CANCEL,
  kText = 10,
  kEntry = 11,
  kCheck = 12,
  kRadioA = 13,
  kRadioB = 14,
  kRadioC = 15,  // a second group after a group box
  kRadioD = 16,
  kGroup = 17,
  kCombo = 18,
  kCnr = 19,
  kSlider = 20,
  kMle = 21,
  kDisabled = 22,
};

void register_test_dialog();

// Polls cond every millisecond for at most five seconds; tests only.
inline bool eventually(const std::function<bool()>& cond) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

// A thread with its own anchor block and queue for the duration of fn.
inline void with_queue(const std::function<void(HAB)>& fn) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  fn(hab);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}
