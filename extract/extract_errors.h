// Values of extract_error (state.h), the extraction's one error code.
#pragma once

#ifndef EXTRACT_NO_MEMORY
#define EXTRACT_NO_MEMORY 1     // buffer not allocated; dictionary larger than the window
#define EXTRACT_READ_ERROR 6    // reading the archive failed
#define EXTRACT_WRITE_ERROR 7   // writing a destination file failed
#define EXTRACT_UNSUPPORTED 10  // encrypted member, unknown method
#define EXTRACT_USER_BREAK 255  // the user cancelled
#endif
