#pragma once
#include "editor/document/IGemvaneFileEditor.h"
#include "sound/ISylbrinFxmOpen.h"

// The two callback interfaces of the mixer application that the sound-design
// dialogs call back through (the composer-file panel loads documents through
// the first, the effect-network panels resolve and write files through the
// second). Declared here because those dialogs sit above the mixer; their
// operations come with the callback issue. Message thread.


