/*
 * Hands the process arguments to runCommandLine and returns its result as the exit code.
 */
#include "platform/desktop/CommandLine.h"

int main(int argc, char** argv) {
    return qelt::runCommandLine(argc, argv);
}
