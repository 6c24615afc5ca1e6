// The renderer's services of the command language (installed into RespHooks by DrawInit).
#pragma once

// Installs the GL error report, the GL buffers of the vertex-buffer builds and the fog settings.
void RenderInstallCommandHooks();
// Fog start, end, density, red, green, blue.
void RenderFogSet(const float* values);
void RenderFogGet(float* values);
