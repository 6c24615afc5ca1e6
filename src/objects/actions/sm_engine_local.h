// Insides of the engine's state-machine set-up shared by its files.
#pragma once
#include "objects/sm.h"
#include "objects/sm/sm_local.h"

struct SmEngine {
  int ready;
  int ownFolders;  // the folders were made by the default hooks and are freed here
  Res* machines;   // "StateMachines"
  Res* programs;   // "Programs"
  DNDataRegistry registry;
  SM_Machine gp, scene, fx, destruct;
};
SmEngine* SmGetEngine();
