// Subsystem 5, scenes, particles and effects: the module hooks of the start-up chain.
#pragma once

#include "scene/trig.h"

int TriggersInit();
int PostFxInit();
int particle_init(int arg);
