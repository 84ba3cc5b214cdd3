#pragma once
#include "editor/document/IGemvaneFileEditor.h"
#include "sound/ISylbrinFxmOpen.h"

// The two callback interfaces of the mixer application that the sound-design
// dialogs call back through (the composer-file panel loads documents through
// the first, the effect-network panels resolve and write files through the
// second). Declared below the mixer because those dialogs sit above it; the
// mixer's operations are in VosAppBrevlin_Rules.cpp and
// VosAppBrevlin_Callbacks.cpp. Message thread.


