#pragma once
// How the effect-network editor has its owner place a network file. One
// declaration for the editor's owners below it (the mixer) and the editor
// above them. User-interface (JUCE message) thread only.

class KxStream;
class VosAppSylbrinDialog_Fxm;

class ISylbrinFxmOpen
{
public:
    virtual ~ISylbrinFxmOpen() = default;
    // A stream open for writing, or null.
    virtual KxStream* OpenStream(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* mode) = 0;
};
