#pragma once
#include <cstdint>

#include "mixer/grid/mm_cellinfo.h"

// The grid part of the mixer skin: the table of cell records (rows stored one
// after the other, index row × columns + column), the grid counts and the
// global cell outside the table. Track t is row firstTrackCellY + t; its
// content cell c is column firstTrackCellX + c. Message thread.
class AudioGrid
{
public:
    AudioGrid() = default;
    virtual ~AudioGrid();
    AudioGrid(const AudioGrid&) = delete;
    AudioGrid& operator=(const AudioGrid&) = delete;

    // The row number that looks up the global cell.
    static constexpr int32_t kSpecialRow = -1;

    // Row -1: the global cell, whatever the column. Otherwise a negative
    // column is read as 1 and a negative row as 0; a row or column past the
    // table gives null.
    mm_cellinfo* GetCell(int32_t column, int32_t row);
    mm_cellinfo* GetGlobalCell() { return &m_global; }

    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetVisibleColumns() const { return m_visibleColumns; }
    int32_t GetRowCount() const { return m_rows; }
    int32_t GetTrackCount() const { return m_tracks; }
    int32_t GetCellsPerTrack() const { return m_cellsPerTrack; }
    int32_t GetFirstTrackCellX() const { return m_firstTrackCellX; }
    int32_t GetFirstTrackCellY() const { return m_firstTrackCellY; }
    bool HasTable() const { return m_table != nullptr; }

protected:
    // Makes the table of (visibleColumns + 1) × rows reset records; false
    // (no table) for counts outside 1..the skin limits.
    bool CreateTable(int32_t visibleColumns, int32_t rows);
    void DeleteTable();

    mm_cellinfo* m_table = nullptr;
    int32_t m_columns = 0;         // viscellsx + 1
    int32_t m_visibleColumns = 0;  // viscellsx
    int32_t m_columnsAgain = 0;
    int32_t m_cellsPerTrackCopy = 0;
    int32_t m_rows = 0;            // cellsy
    int32_t m_tracks = 0;          // trackcount
    int32_t m_cellsPerTrack = 0;   // cellsintrack
    int32_t m_cellsPerTrackPlus1 = 0;
    int32_t m_firstTrackCellX = 0;
    int32_t m_firstTrackCellY = 0;
    mm_cellinfo m_global;
};
