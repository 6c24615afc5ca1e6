// Subsystem 6, physics: the module hook of the start-up chain.
#pragma once

int PhysXInit();
