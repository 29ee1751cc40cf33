#include "app/ui/tfmain.h"

void TFMain::wireEntry() {}
