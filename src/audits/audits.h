// Subsystem 7, adjustments and audits: the module init and the counts the signal handlers ask for.
#pragma once

int AudInit();
// Count a fatal signal or a trap in its audit counter and save the blocks saved per frame.
void AudCountFatalSignal();
void AudCountTrap();
