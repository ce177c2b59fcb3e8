// Procedures of the main window that other parts of the program own. Until
// those parts are in, they stand here so that their callers can be built and
// tested; each says what it must become. None may stay once its owner lands.
#include "mainwindow/real.h"

