/*
 * Holds the page table in a fixed array and finds a page by its index with a linear search.
 * Indexes 2 to 5, and any other index without a row, yield null.
 */
#include "page_table.h"

#include "wizard_templates.h"

namespace {
// Per row: index, dialog template, side-picture bitmap, title and filler control.
const WizardPage pages[] = {
    {PAGE_BETA_NOTICE, TEMPLATE_BETA_NOTICE, 316, "Beta Software Notice", 372},
    {PAGE_WELCOME, TEMPLATE_WELCOME, 316, WELCOME_TITLE, 357},
    {PAGE_LICENCE, TEMPLATE_LICENCE, 317, "Software Licence Agreement", 360},
    {PAGE_INSTALL_TYPE, TEMPLATE_INSTALL_TYPE, 319, "Select Installation Type", 357},
    {PAGE_DESTINATION, TEMPLATE_DESTINATION, 320, "Select Destination Directory", 366},
    {PAGE_DRIVER_OPTIONS, TEMPLATE_DRIVER_OPTIONS, 318, "OS/2 Driver Options", 358},
    {PAGE_READY, TEMPLATE_READY, 321, "Ready to begin installation", 358},
    {PAGE_PROGRESS, TEMPLATE_PROGRESS, 322, "Installing Veltrona Brightline", 358},
    {PAGE_FINISH, TEMPLATE_FINISH, 323, "Veltrona Brightline Installation Completed", 356},
};
}  // namespace

const WizardPage* find_page(int32_t index) {
  for (const WizardPage& page : pages)
    if (page.index == index) return &page;
  return nullptr;
}
