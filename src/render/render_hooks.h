// What the renderer gives the layers below through their hook tables.
#pragma once

// Fills the object layer's, the command language's and the resource tree's hook tables with the
// renderer's services, each table once; DrawInit calls it.
void RenderInstallHooks();
