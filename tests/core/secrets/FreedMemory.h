// What the program's freed memory held: while a text is watched, every block
// released through operator delete or delete[] is looked through for it
// before it goes, and counted when it still holds it. So a test tells a
// secret that was wiped before its memory went from one that was not,
// without reading memory after it is freed (sound under the sanitizers).
//
// The program's operator new and delete (single and array, plain, sized and
// non-throwing; FreedMemory.cpp) are replaced by ones over malloc and free,
// which look at a block before they free it: only this test program's.
#pragma once

#include <string>

// Starts watching for text (a marker of a test's own, at least 16 bytes, so
// no short-string copy hides it from the heap): the count starts at 0.
void zqWatchFreedMemory(const std::string& text);
// Stops watching; the blocks freed while watching that still held the text.
int zqFreedHolding();
