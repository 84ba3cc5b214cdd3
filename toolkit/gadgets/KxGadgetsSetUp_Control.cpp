#include "toolkit/gadgets/KxGadgetFactory.h"

void KxRegisterControlGadgets() {}
