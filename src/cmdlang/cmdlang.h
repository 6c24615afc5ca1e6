// Subsystem 3, command language and resources: the module hooks of the start-up and shutdown chains.
#pragma once

int ResInit();
int NBLoadInit();
int ResTreeInit(int arg);
int ResTreeClose();
