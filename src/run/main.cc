// Entry point of vortane.
#include "run/vortane.h"

int main(int argc, char** argv) { vortane::RunVortane(argc, argv); }
