#include "editor/table/ComponentCell.h"

#include "editor/document/IGemvaneTableBase.h"

bool ComponentCell::HandleNavigationKey(const juce::KeyPress& key)
{
    // Ctrl keys belong to the panel's and the window's shortcuts.
    if (key.getModifiers().isCtrlDown() || GetOwner() == nullptr) return false;
    if (key.getKeyCode() == juce::KeyPress::upKey) return GetOwner()->MoveRow(-1);
    if (key.getKeyCode() == juce::KeyPress::downKey) return GetOwner()->MoveRow(+1);
    return false;
}
