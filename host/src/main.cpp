/*
 * Hands the command line to runApplication and returns its exit code.
 */
#include "app/App.h"

int main(int argc, char** argv) { return zentavo::runApplication(argc, argv); }
