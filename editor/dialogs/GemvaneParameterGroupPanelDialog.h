#pragma once
// The document panel's left column: the list of parameter-group views
// ("Voice - Basics" ... "File", kGemvaneParameterGroupItems). Choosing an
// item tells the observer; a selection moved or made by code tells nobody.
// Hosted by KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.
// Message thread.
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog.h"

class IGemvaneParameterGroupPanelDialog_Observer;
class KxFont;
class KxGadget_List;
struct KxListPaintInfo;

// A view name as it fits `room` pixels: whole, or its start and its end
// with "..." between (the start says what the view is, the end tells
// "Voice - Micro User Envelope 1" from "... 2"), cut on character boundaries.
std::string GemvaneFitGroupName(KxFont* font, const char* text, int32_t room);

class GemvaneParameterGroupPanelDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gemvane/parametergrouppaneldialog/gui.xml";
    static constexpr int32_t kDesignWidth = 184;
    static constexpr int32_t kDesignHeight = 504;

    GemvaneParameterGroupPanelDialog(KxHostSurface* surface, KxWidget* parent);

    // Creates the dialog on parent's surface, builds it and opens it on
    // parent; null (the dialog released) when the layout cannot be built.
    static GemvaneParameterGroupPanelDialog* Create(KxWidget* parent);
    // The layout, the list and its 33 items (the first selected); the list's
    // font keeps its size when the list grows. False without the layout or list.
    bool Build();

    const char* GetName() const override { return "GemvaneParameterGroupPanelDialog"; }
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    // Escape is consumed and does nothing; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    void OnGadgetGone(KxWidget* gadget) override;

    void SetObserver(IGemvaneParameterGroupPanelDialog_Observer* newObserver) { observer = newObserver; }
    KxGadget_List* GetGroupList() const { return groupList; }
    KxGadget* GetGroupLabel() const { return groupLabel; }
    // The selected item's text, or null.
    const char* GetSelectedText() const;
    // Selects the item whose text equals text exactly (no notification):
    // its index, or -1 when there is none.
    int32_t SelectText(const char* text);

private:
    // The list's display text of a row: the name fitted to the row.
    static const char* RowText(KxListPaintInfo* info, void* dialog);

    KxWidget* parentWidget;
    std::string m_rowText;
    KxGadget* groupLabel = nullptr;
    KxGadget_List* groupList = nullptr;
    IGemvaneParameterGroupPanelDialog_Observer* observer = nullptr;
};
