// The process entry.
#include "app/app.h"

int main(int argc, char** argv) { return AppMain(argc, argv); }
