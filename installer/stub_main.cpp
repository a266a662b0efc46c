// The installer stub: the program image kxpack puts in front of a payload.
#include "installer_entry.h"
#include "wizard.h"

int main(int argc, char** argv) { return installer_entry(argc, argv, wizard_dialog_proc); }
