// The least this subsystem offers to the chains until its package builds it.
#include "operator/operator.h"

int NetFindCertPaths() { return 0; }
