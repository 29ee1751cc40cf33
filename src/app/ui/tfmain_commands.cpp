#include "app/ui/tfmain.h"

void TFMain::wireCommands() {}
