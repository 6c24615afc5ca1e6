// Stand-in operator layer: NetFindCertPaths finds no certificate files and succeeds.
#include "operator/operator.h"

int NetFindCertPaths() { return 0; }
