/*
 * Keeps the mixer's cell records in one flat array, with a global record beside it. Making a table
 * drops the old one first, and the counts change only once the new array exists, so lookups test
 * the pointer as well.
 */
#include "mixer/skin/AudioGrid.h"

#include <new>

#include "mixer/skin/BrevlinSkinLimits.h"

AudioGrid::~AudioGrid()
{
    DeleteTable();
}

void AudioGrid::DeleteTable()
{
    delete[] m_table;
    m_table = nullptr;
}

bool AudioGrid::CreateTable(int32_t visibleColumns, int32_t rows)
{
    DeleteTable();
    // Compared before adding: a column count from a skin may be the largest integer.
    if (visibleColumns < 0 || visibleColumns >= kBrevlinSkinMaxBounds || rows < 1 || rows > kBrevlinSkinMaxBounds)
        return false;
    // With 7 visible columns and 4 rows this makes 8 * 4 = 32 records.
    m_table = new (std::nothrow) mm_cellinfo[static_cast<size_t>(visibleColumns + 1) * static_cast<size_t>(rows)];
    if (!m_table)
        return false;
    m_visibleColumns = visibleColumns;
    m_columns = visibleColumns + 1;
    m_columnsAgain = m_columns;
    m_rows = rows;
    return true;
}

mm_cellinfo* AudioGrid::GetCell(int32_t column, int32_t row)
{
    if (row == kSpecialRow)
        return &m_global;
    if (column < 0)
        column = 1;
    if (row < 0)
        row = 0;
    if (!m_table || row >= m_rows || column >= m_columns)
        return nullptr;
    // With 8 columns, column 3 of row 2 is record 19.
    return &m_table[row * m_columns + column];
}
