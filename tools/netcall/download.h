#pragma once
// Fetches the server folder through the transfer thread into root's "/downloads" (and the ads
// folder for an ad folder) and lists the files under root. 0 done, 1 failed.
int NetcallDownload(const char* host, int port, const char* caPath, const char* folder,
                    const char* root);
