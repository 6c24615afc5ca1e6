// Subsystem 5, scenes, particles and effects: the module hooks of the start-up chain.
#pragma once

#include "scene/postfx.h"
#include "scene/tagtext.h"
#include "scene/trig.h"

int TriggersInit();
int particle_init(int arg);
