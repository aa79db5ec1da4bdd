// The atomic writer lives in base, so that the platform layer writes through it too; this name
// stays for writers still including it from here.
#pragma once

#include "base/atomic_file.h"
