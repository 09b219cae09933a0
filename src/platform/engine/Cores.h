#pragma once
// How many cores this process may run on: `taskset` and CPU sets count, not just the machine's.
namespace qelt {

int usableCores();

}  // namespace qelt
