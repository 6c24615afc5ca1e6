// Subsystem 1, the runtime foundation: the module hooks of the start-up and shutdown chains and
// the core services the chains and the frame call. Each module's own header holds the rest.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/root.h"
#include "core/sys.h"
#include "core/wnd.h"

// Region and language tables.
#include "core/loc.h"

// Memory, clocks, the file wrapper and the text utilities.
#include "core/clock.h"
#include "core/fs.h"
#include "core/mem.h"
#include "core/text.h"

// Cooperative processes.
#include "core/proc.h"
