// The least this subsystem offers to the chains until its package builds it.
#include "audits/audits.h"

int AudInit() { return 0; }
void AudCountFatalSignal() {}
void AudCountTrap() {}
