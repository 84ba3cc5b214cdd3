#include "toolkit/gadgets/KxGadgetFactory.h"

void KxRegisterTextGadgets() {}
