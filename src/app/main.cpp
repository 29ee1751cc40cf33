/*
 * Hands argc and argv to ProgramEntry and returns its result as the exit status.
 */
#include "app/ui/programentry.h"

int main(int argc, char **argv) {
    return ProgramEntry(argc, argv);
}
