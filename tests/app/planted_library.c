/* A library planted where another copy of the program's libraries once
   were: loading it leaves a mark in the file $QUORVELLA_PLANTED_MARK. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void planted(void)
{
    const char* mark = getenv("QUORVELLA_PLANTED_MARK");
    if (!mark) return;
    FILE* f = fopen(mark, "a");
    if (!f) return;
    fputs("a planted library was loaded\n", f);
    fclose(f);
}
