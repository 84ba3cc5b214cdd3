#pragma once
#include <cstdint>

#include "mixer/grid/CellVariableData.h"

// One cell of the mixer grid: its kind (the skin's cell type), advanced kind,
// rectangle and user and mix data. Message thread.
struct mm_cellinfo
{
    mm_cellinfo() = default;
    virtual ~mm_cellinfo() = default;
    // Kind, advanced kind and rectangle 0; the variable data reset.
    void Reset();

    int32_t kind = 0;
    int32_t advancedKind = 0;
    int32_t x = 0;  // first x
    int32_t lastX = 0;
    int32_t w = 0;
    int32_t y = 0;  // first y
    int32_t lastY = 0;
    int32_t h = 0;
    CellVariableData vars;
};

inline void mm_cellinfo::Reset()
{
    kind = advancedKind = 0;
    x = lastX = w = y = lastY = h = 0;
    vars.Reset();
}

// Cell kinds the application tests for.
enum BrevlinCellKind : int32_t
{
    kCellGlobalFx = 11,
    kCellTrackVolume = 13,
    kCellTrackMuteSolo = 14,
    kCellContent = 15,
    kCellTrackFx = 17,
    kCellGlobal = 18,
};
