#include "text_import.h"

void import_text(HWND mle, FILE* file) {
  char buffer[IMPORT_BUFFER_SIZE];
  IPT import_point = -1;
  WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(sizeof buffer));
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    WinSendMsg(mle, MLM_IMPORT, MPFROMP(&import_point), MPFROMLONG(got));
  // The MLE must not keep the address of a buffer that is about to go away.
  WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPVOID, MPFROMLONG(0));
}
