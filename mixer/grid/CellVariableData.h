#pragma once
#include "base/KxString.h"

// The user and mix data of one grid cell. Here only its content text; the
// cell operations add the rest. Message thread.
class CellVariableData
{
public:
    CellVariableData() = default;
    virtual ~CellVariableData() = default;
    // Back to an empty cell.
    virtual void Reset() { content.Clear(); }

    KxString content;  // content path, or an effect text for FX cells
};
