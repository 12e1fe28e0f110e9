// The core reaching up into a backend: a fault, and a cycle of folders.
#include "backends/posix/posix.h"
