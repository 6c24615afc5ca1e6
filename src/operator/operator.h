// Subsystem 10, operator menus: what start-up asks of them.
#pragma once

// Picks the client certificate files of the region under "/q7/ordwyndata/ssl" for the online client.
int NetFindCertPaths();
