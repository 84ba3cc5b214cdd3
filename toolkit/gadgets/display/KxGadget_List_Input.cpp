/*
 * Turns pointer, wheel and key events into scrolling, selection and notifications. A press records
 * where it began, a move scrolls by the distance since the last event and gives up the tap once it
 * strays beyond m_tapThreshold, and the release chooses a row if the tap survived. Keys move the
 * selection through MoveBy or choose through Choose, and an unused key goes on to NotifyListener.
 * As a drop-list, a press or a select key calls OpenDropList instead, and the choice comes back
 * through OnItemSelected.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

bool KxGadget_List::OnMouseDown(KxMouseEvent* event)
{
    m_pressed = true;
    m_tapCandidate = false;
    // The height test opens the selector even before m_dropList is set: with 400 available, a
    // height of 199 opens it and 200 does not. Clearing m_pressed keeps the matching release from
    // choosing a row.
    if (IsDropList()
        || (m_dropListAllowed && !m_fileList && GetHeight() < AvailableHeight() / 2))
    {
        m_pressed = false;
        OpenDropList();
        return true;
    }
    GrabFocus();
    // m_tapCandidate stays false here, so the release of a double click does not choose a second
    // time.
    if (event->isDoubleClick)
    {
        Repaint();
        return true;
    }
    const int32_t row = ItemAt(event->localY);
    if (row < 0) return true;
    Item& item = m_items[static_cast<size_t>(row)];
    if (item.check != kCheckNone && event->localX < m_tapThreshold)
    {
        // On the check image: toggles (dimmed states stay) without choosing.
        if (item.check == kChecked)
            item.check = kUnchecked;
        else if (item.check == kUnchecked)
            item.check = kChecked;
        m_selected = row;
        if (m_highlightFollows) m_highlighted = row;
        Repaint();
        return true;
    }
    m_tapCandidate = true;
    m_pressY = event->localY;
    m_lastY = event->localY;
    return true;
}

bool KxGadget_List::OnMouseMove(KxMouseEvent* event)
{
    if (!m_pressed || IsDropList()) return false;
    // Content follows the pointer: at offset 40, moving from y 100 to 85 gives 40 - (85 - 100) =
    // 55. The sum is 64-bit and is clamped before it is narrowed.
    const int64_t offset = int64_t(m_offset) - (int64_t(event->localY) - m_lastY);
    m_offset = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, m_maxOffset));
    m_lastY = event->localY;
    PlaceThumb();
    PlaceRows();
    // Measured from the press, not from the last event, and not set back: a drag that returns to
    // its start chooses nothing.
    if (std::abs(int64_t(event->localY) - m_pressY) > m_tapThreshold) m_tapCandidate = false;
    RepaintUnlessSuppressed();
    return true;
}

bool KxGadget_List::OnMouseUp(KxMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (!wasPressed || !m_tapCandidate) return wasPressed;
    m_tapCandidate = false;
    const int32_t row = ItemAt(event->localY);
    if (row < 0) return true;
    m_selected = row;
    const bool selectOnly = HasSetting(kSetTapSelectsOnly);
    if (!selectOnly) m_highlighted = row;
    Repaint();
    Notify(KX_NOTIFY_LIST_MOVED);
    if (selectOnly) return true;
    // The receiver may have changed the rows: read the row again.
    const int32_t w = std::max(1, GetWidth());
    // With a width of 200, x 99 reports -1 and x 100 reports 1.
    m_tapSide = event->localX < w / 2 ? -1 : 1;
    m_tapValue = 0;
    if (row < GetCount())
    {
        const Item& item = m_items[static_cast<size_t>(row)];
        // valueArea is the left edge the row painter reported at the last paint, or -1 for none. A
        // tap at or left of it reports 0.
        if (item.valueArea >= 0 && event->localX > item.valueArea) m_tapValue = item.value;
    }
    m_tapX = event->localX;
    m_tapFraction = static_cast<float>(event->localX) / static_cast<float>(w);
    m_tapped = true;
    Notify(KX_NOTIFY_LIST_CHOSEN);
    return true;
}

bool KxGadget_List::OnMouseWheel(KxMouseEvent* event)
{
    const int32_t step = m_tapThreshold ? m_tapThreshold : 10;
    const double offset = double(m_offset) - double(event->wheel) * step;
    m_offset = static_cast<int32_t>(std::clamp<double>(offset, 0, m_maxOffset));
    PlaceRows();
    PlaceThumb();
    RepaintUnlessSuppressed();
    return true;
}

void KxGadget_List::OnFocusLost() { RepaintUnlessSuppressed(); }

bool KxGadget_List::MoveBy(int32_t n)
{
    const int32_t count = GetCount();
    if (count == 0) return false;
    const bool one = n == 1 || n == -1;
    // Page moves stop at the ends even with wrap on: from row 15 of 20, 12 further is 27, which
    // becomes 19. Only single steps wrap or, by answering false, pass the key on; wrap wins when
    // both are set.
    int64_t target = (m_selected < 0 && n == 1) ? 0 : int64_t(m_selected) + n;
    if (target > count - 1)
    {
        if (one && HasSetting(kSetWrap))
            target = 0;
        else if (one && HasSetting(kSetPassEnds))
            return false;
        else
            target = count - 1;
    }
    else if (target < 0)
    {
        if (one && HasSetting(kSetWrap))
            target = count - 1;
        else if (one && HasSetting(kSetPassEnds))
            return false;
        else
            target = 0;
    }
    // Already at the end: the key counts as used, but nothing is notified.
    if (target == m_selected) return true;
    m_selected = static_cast<int32_t>(target);
    if (m_highlightFollows) m_highlighted = m_selected;
    ScrollIntoView(m_selected);
    RepaintUnlessSuppressed();
    Notify(KX_NOTIFY_LIST_MOVED);
    return true;
}

void KxGadget_List::Choose(bool byTap, int32_t)
{
    if (!byTap) m_tapSide = 0;
    Notify(KX_NOTIFY_LIST_CHOSEN);
}

bool KxGadget_List::OnKey(KxKeyEvent* event)
{
    if (m_keyObserver && m_keyObserver(this, event, m_keyObserverContext)) return true;
    // Cleared before the key acts, so that a choice by key does not report the value of an earlier
    // tap.
    m_tapped = false;
    m_tapValue = 0;
    const int32_t code = event->code;
    const bool select = code == ' ' || code == '5' || code == KX_KEY_SELECT;
    if (IsDropList())
    {
        if (select)
        {
            OpenDropList();
            return true;
        }
        return NotifyListener(this, event);
    }
    bool used = false;
    switch (code)
    {
    case KX_KEY_UP: used = MoveBy(-1); break;
    case KX_KEY_DOWN: used = MoveBy(1); break;
    case KX_KEY_PAGEUP: used = MoveBy(-kPageRows); break;
    case KX_KEY_PAGEDOWN: used = MoveBy(kPageRows); break;
    case '#':
    case KX_KEY_HASH:
        // Hash, Home and End use SetSelectedIndex, so they send no moved notification as MoveBy
        // does. Hash is consumed even when it selects nothing.
        if (HasSetting(kSetHashSelectsFirst)) SetSelectedIndex(0);
        used = true;
        break;
    case KX_KEY_HOME:
        SetSelectedIndex(0);
        used = true;
        break;
    case KX_KEY_END:
        SetSelectedIndex(0);
        SetSelectedIndex(GetCount() - 1);
        used = true;
        break;
    default:
        if (select && (code != '5' || HasSetting(kSetFiveChooses)))
        {
            Choose(false, 0);
            used = true;
        }
        break;
    }
    return used ? true : NotifyListener(this, event);
}

void KxGadget_List::OpenDropList()
{
    if (m_items.empty()) return;
    std::vector<std::string> rows;
    rows.reserve(m_items.size());
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const char* raw = m_items[static_cast<size_t>(i)].Text();
        // Rows with colour markup go out raw, so the selector receives the colour too. A row
        // without text becomes an empty string, which keeps the selector's indexes equal to the
        // list's.
        const char* text = (raw && std::strstr(raw, ";c=0x")) ? raw : GetDisplayText(i);
        rows.emplace_back(text ? text : "");
    }
    KxWidget* parent = GetOwnerDialog();
    if (m_popup)
        m_popup(m_popupContext, this, rows, m_selected, this, parent, m_showTextEnd);
    else if (GetItemSelectorHook())
        GetItemSelectorHook()(nullptr, this, rows, m_selected, this, parent, m_showTextEnd);
    else
        std::fprintf(stderr, "KxGadget_List: the drop-list \"%s\" has no item selector to open (%s)\n", GetName(),
                     kKxToolkitSetUpHint);
}

void KxGadget_List::OnItemSelected(int32_t, int32_t index, const char*)
{
    // A cancelled choice (-1) or a refused index ends here without notification. Otherwise moved
    // goes out before chosen, as after a tap.
    if (index < 0 || SetSelectedIndex(index) != 0) return;
    Repaint();
    Notify(KX_NOTIFY_LIST_MOVED);
    Notify(KX_NOTIFY_LIST_CHOSEN);
}
