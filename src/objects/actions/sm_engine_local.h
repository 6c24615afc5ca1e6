// Insides of the engine's state-machine set-up shared by its files.
#pragma once
#include "objects/sm.h"
#include "objects/sm/sm_local.h"

// The resource types of classes and programs (the command language's numbering).
enum { RES_STATEMACHINE_T = 24, RES_PROGRAM_T = 25 };

struct SmEngine {
  int ready;
  int ownFolders;  // the folders were made by the default hooks and are freed here
  Res* machines;   // "StateMachines"
  Res* programs;   // "Programs"
  DNDataRegistry registry;
  SM_Machine gp, scene, fx, destruct;
};
SmEngine* SmGetEngine();
