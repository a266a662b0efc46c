// Decoding speed of method 2 (ACE 2.0), measured on the synthetic archives of
// ../shared/ace2-vectors: no writer of method 2 exists to pack the corpus.
#pragma once

// Prints one line with MB/s (best of several rounds), or why it was skipped.
void report_method2_speed();
