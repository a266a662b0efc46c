// The product-specific checks of the welcome and destination pages: is the
// product's display driver already loaded, and is the display adapter one
// the product supports.
#pragma once

#include <cstdint>

#define DRIVER_MODULE_NAME "QRXPMI.DLL"
#define DRIVER_TABLE_NAME "driver.tab"

#define NO_PCI_DISPLAY_MESSAGE                                                                                   \
  "No PCI display device has been detected in your system. Non-PCI display devices cannot be automatically "     \
  "detected during the installation process.  Veltrona Brightline supports most non-PCI devices, but you will "  \
  "need to complete the Veltrona Brightline installation to determine if your graphics chip is fully "           \
  "supported. If your chip is not supported directly, Veltrona Brightline will not be hardware accelerated, but " \
  "it should still be able to display high resolution modes using your graphics chip's built-in VESA BIOS."
#define UNSUPPORTED_DISPLAY_MESSAGE                                                                              \
  "Unsupported PCI display device detected. Veltrona Brightline does not currently support your graphics chip "  \
  "in hardware accelerated mode. If you choose to continue installation, Veltrona Brightline will not be "        \
  "hardware accelerated, but it should still be able to display high resolution modes using your graphics "      \
  "chip's built-in VESA BIOS."

// 1 when the product's display-driver module is loaded in the system.
int driver_module_loaded();

// Looks the display adapter up in the product's driver table and tells the
// person when it is not a supported PCI device. Never blocks the wizard.
void check_display_adapter();
