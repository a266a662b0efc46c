// Actions after the extraction that the system carries out: the product's
// setup command file in a child session, and the restart of the machine.
#pragma once

// Runs CMD.EXE with `arguments` (e.g. "/c C:\QRX\disk\setup.cmd qrx ") in an
// invisible background child session and waits for its end. 0 when the
// session ran and its end was received; 1 after an information box naming
// the first failing call's error.
int run_setup_script(const char* arguments);

// Restarts the machine through "\DEV\DOS$"; returns only when that device
// cannot be opened or refuses.
void reboot_system();
