/*
 * Builds the panel of one document, ties it to that document and takes it down again. The
 * constructor makes the table and the three widget hosts before the document model, because the
 * model and its adaptor are then handed to them; the destructor therefore lets the model go last.
 * BindDocument swaps in another adaptor and restores the settings stored in its document. The text
 * selected in the group list decides what the table shows: ApplyParameterGroupView splits it into
 * object and group, and GetViewObject reads the same text. Change callbacks set the changed flag,
 * refresh the table or network view, or do both, and SaveIfNeededAndUserAgrees asks its question
 * from that flag and the sound editor's state.
 */
#include "editor/panel/Gemvane_FileEditorComponent.h"

#include <atomic>
#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "editor/dialogs/GemvaneParameterGroupPanelDialog.h"
#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/IGemvanePlayThisFileListener.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/GemvaneNoticeBox.h"
#include "editor/window/Gemvane_Window.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace gemvane_panel
{
// Read by the thread-side notifications, written by the window's constructor and destructor.
std::atomic<Gemvane_Window*> g_mainWindow{nullptr};

// The first occurrence splits a group list entry: "Voice - Basics" is object "Voice" and group
// "Basics". The spaces are part of the separator, so a name with a bare hyphen stays whole.
constexpr const char* kGroupSeparator = " - ";
// The group given to the table when the selected entry names an object alone.
constexpr const char* kAllParameters = "All Parameters";

// Names the encoding because juce::String's plain const char* constructor is meant for ASCII, and
// device names may hold other characters. Null gives an empty string.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

// The value of a parameter of the File object's first instance; null when absent.
const char* FileValue(Gemvane_File* document, int32_t id)
{
    // Each step hands null on, so a missing document, object, instance or parameter ends the same
    // way: the caller gets null and leaves its setting alone.
    Gemvane_File_Object* file = document != nullptr ? document->GetObjectOfType(1) : nullptr;
    Gemvane_File_ObjectInstance* instance = file != nullptr ? file->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value = instance != nullptr ? instance->GetParameterInstanceById(id) : nullptr;
    return value != nullptr ? value->GetValueText() : nullptr;
}
}  // namespace gemvane_panel

void Gemvane_FileEditorComponent::SetMainWindow(Gemvane_Window* window)
{
    gemvane_panel::g_mainWindow.store(window);
}

// Can be null, when no window has been set or the last one was cleared, so a panel made without a
// window may have none at all; users of m_window test it.
Gemvane_Window* Gemvane_FileEditorComponent::GetMainWindow()
{
    return gemvane_panel::g_mainWindow.load();
}

Gemvane_FileEditorComponent::Gemvane_FileEditorComponent(KxContext* context, Gemvane_Window* window)
    : juce::FileBasedDocument(".gemvane", "*.gemvane;*.sylbrin", "Choose a Gemvane/Sylbrin file to open",
                              "Choose a Gemvane file to save as..."),
      m_context(context),
      m_window(window != nullptr ? window : GetMainWindow())
{
    // From here on the parameter means the window in use, including the fallback to the main
    // window, so the table and the hosted test below agree with GetWindow().
    window = m_window;

    m_table = std::make_unique<GemvaneTableComponent>(window);
    addAndMakeVisible(*m_table);
    m_table->setExplicitFocusOrder(10);
    m_table->setName("new component");

    // The network host starts without a document, since the model does not exist yet; it gets the
    // adaptor further down. The position given here lasts only until the first resized().
    m_networkHost = std::make_unique<KxWidgetJuceComponentAdaptor_GemvaneNetworkView>(
        this, context, KxWidgetJuceComponentAdaptor_GemvaneNetworkView::kX,
        KxWidgetJuceComponentAdaptor_GemvaneNetworkView::kY, KxWidgetJuceComponentAdaptor_GemvaneNetworkView::kWidth,
        KxWidgetJuceComponentAdaptor_GemvaneNetworkView::kHeight, this);
    m_networkHost->Start();
    m_networkHost->SetVisible(true);

    m_groupHost = std::make_unique<KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog>(this, context, this);
    m_groupHost->Start();
    m_groupHost->SetVisible(true);
    // From here on a choice in the group list arrives at OnParameterGroupChosen, which reapplies
    // the view to the table.
    m_groupHost->SetObserver(this);

    m_transportHost = std::make_unique<KxWidgetJuceComponentAdaptor_GemvaneTransportDialog>(this, context, this);
    m_transportHost->Start();
    m_transportHost->SetVisible(true);
    m_transportHost->SetObserver(this);

    struct ComboSetUp
    {
        juce::ComboBox& box;
        const char* tooltip;
        int focusOrder;
        const char* noChoices;
    };
    // The focus orders 3 and 4 put the output box before the input box, and both before the table,
    // which has 10.
    const ComboSetUp combos[] = {
        {m_outputCombo, "Use this to specify your MIDI output device!", 3, "No MIDI Output Devices Detected"},
        {m_inputCombo,
         "Specify a MIDI input device if you want gemvane to respond to MIDI input data, e.g. to use MIDI Sync.", 4,
         "No MIDI Input Devices Detected"},
    };
    for (const ComboSetUp& c : combos)
    {
        c.box.setName("new combo box");
        addAndMakeVisible(c.box);
        c.box.setTooltip(c.tooltip);
        c.box.setExplicitFocusOrder(c.focusOrder);
        c.box.setEditableText(false);
        c.box.setJustificationType(juce::Justification::centredLeft);
        c.box.setTextWhenNothingSelected("None");
        c.box.setTextWhenNoChoicesAvailable(c.noChoices);
        c.box.addListener(this);
    }

    // Passing this makes the panel the model's observer, the source of OnDocumentChanged and
    // OnStructureChanged. The model may come without an adaptor, hence the test that follows.
    m_model = std::make_unique<GemvaneDocumentModel>(context, this);
    if (Gemvane_FileAdaptor* adaptor = m_model->GetAdaptor())
    {
        adaptor->SetStreamObserver(this);
        adaptor->SetMidiSyncListener(this);
    }
    m_networkHost->SetDocumentAdaptor(m_model->GetAdaptor());
    m_networkHost->Refresh();
    m_groupHost->Refresh();

    // In a hosted window the "play this file" check box takes the place of the Play and Stop
    // buttons; in any other window the buttons stay and the check box is hidden.
    const bool hosted = window != nullptr && window->IsHosted();
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        if (hosted)
        {
            if (transport->GetPlayButton() != nullptr) transport->GetPlayButton()->Hide();
            if (transport->GetStopButton() != nullptr) transport->GetStopButton()->Hide();
            if (KxGadget* box = transport->GetPlayThisFileCheckbox())
            {
                box->Show();
                box->GrabFocus();
            }
        }
        else if (transport->GetPlayThisFileCheckbox() != nullptr)
        {
            transport->GetPlayThisFileCheckbox()->Hide();
        }
    }

    m_table->SetDocumentModel(m_model.get());
    // Calls resized() at once, because the size changes from zero. It must follow the creation of
    // the hosts and the table, or they would be skipped by the null tests there and stay unplaced
    // until the next resize.
    setSize(kDesignWidth, kDesignHeight);
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        transport->SetPercent(0);
        transport->SetTimeText(kTimeAtStart);
        if (transport->GetRecordingLabel() != nullptr) transport->GetRecordingLabel()->Hide();
    }
    m_documentPath.Assign("");
    m_documentTitle = {};
    // Set-up calls above may have marked the document changed through the observers; an empty
    // panel must not ask to be saved.
    setChangedFlag(false);

    // Keys pressed in these three components and not used there reach keyPressed() with the
    // component as origin, which is how the Ctrl shortcuts work from each of them.
    m_transportHost->GetComponent()->addKeyListener(this);
    m_groupHost->GetComponent()->addKeyListener(this);
    m_table->addKeyListener(this);
    m_transportHost->GetComponent()->grabKeyboardFocus();
    // Registered last, so that globalFocusChanged() first runs when all the hosts it repaints
    // exist.
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

// The order matters: focus callbacks end first, then playback stops while the model and widgets
// still exist, then waiting recordings are written, and only then do the parts go. The table and
// hosts hold pointers to the model or its adaptor, so they go before it.
Gemvane_FileEditorComponent::~Gemvane_FileEditorComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (m_model != nullptr && m_model->GetAdaptor() != nullptr)
        if (Gemvane_Window* window = GetWindow()) window->StopPanel(this);
    // The window's current panel must never point at a panel that went.
    if (Gemvane_Window* window = GetWindow()) window->ForgetPanel(this);
    // Recordings that finished before the stop are still written.
    cancelPendingUpdate();
    // Called directly because the posted update, just cancelled, would come too late: the queue is
    // a member and goes with the panel.
    handleAsyncUpdate();

    removeChildComponent(&m_outputCombo);
    removeChildComponent(&m_inputCombo);
    m_table.reset();
    m_groupHost.reset();
    m_transportHost.reset();
    m_networkHost.reset();
    m_playing = false;
    // The listener may keep the adaptor, for instance to go on playing it. When it answers true,
    // the model must release the adaptor first, or m_model.reset() would delete an object that now
    // belongs to the listener.
    if (m_playThisFileListener != nullptr && GetDocumentAdaptor() != nullptr &&
        m_playThisFileListener->OnPanelClosing(this, GetDocumentAdaptor()))
    {
        // Taken over: it may have ended a recording for this panel just now.
        m_model->ReleaseAdaptor();
        handleAsyncUpdate();
    }
    m_model.reset();
}

// Null once the host is gone, which happens midway through the destructor, so callers test the
// result.
GemvaneTransportPanelDialog* Gemvane_FileEditorComponent::GetTransport() const
{
    return m_transportHost != nullptr ? m_transportHost->GetHosted() : nullptr;
}

Gemvane_FileAdaptor* Gemvane_FileEditorComponent::GetDocumentAdaptor() const
{
    return m_model != nullptr ? m_model->GetAdaptor() : nullptr;
}

Gemvane_File* Gemvane_FileEditorComponent::GetGemvaneFile() const
{
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    return adaptor != nullptr ? adaptor->GetDocument() : nullptr;
}

void Gemvane_FileEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

// Transport and group list have a fixed height and width; the network view and table share the
// rest, each taking half of the height beyond the design's 600. At 800 by 700, d is 50: the
// network view starts at 96 and is 350 high, so it ends at 446, exactly where the table starts (50
// + 396).
void Gemvane_FileEditorComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w == 0 || h == 0) return;
    const double d = (h - kDesignHeight) / 2.0;
    if (m_transportHost != nullptr) m_transportHost->SetBounds(0, 0, w, kTransportHeight);
    if (m_groupHost != nullptr) m_groupHost->SetBounds(0, kTransportHeight, kGroupListWidth, h - kTransportHeight);
    if (m_networkHost != nullptr)
        m_networkHost->SetBounds(kGroupListWidth, kTransportHeight, w - kGroupListWidth, static_cast<int>(d + 300));
    if (m_table != nullptr)
        m_table->setBounds(kGroupListWidth, static_cast<int>(d + 396), w - kGroupListWidth, static_cast<int>(d + 205));
    // The combo boxes are children of the panel, not of the transport, so they must be placed
    // again over the transport's device lists after the transport has its new bounds.
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        m_outputCombo.setBounds(GadgetBounds(transport->GetMidiOutputList()));
        m_inputCombo.setBounds(GadgetBounds(transport->GetMidiInputList()));
    }
}

// Runs as key listener of the transport, the group list and the table. True means the key was
// used; false lets JUCE offer it further.
bool Gemvane_FileEditorComponent::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    // Space no cell took (it starts no value) is the transport's Play or Stop,
    // as when the keyboard was on the transport's button.
    if (key == juce::KeyPress(juce::KeyPress::spaceKey) && origin == m_table.get())
    {
        juce::ApplicationCommandManager* commands = m_window != nullptr ? m_window->GetCommandManager() : nullptr;
        // The false asks for a synchronous call, so the result tells whether the command was
        // really carried out and the key used.
        return commands != nullptr && commands->invokeDirectly(GemvaneCommand::kPlay, false);
    }
    if (!key.getModifiers().isCtrlDown()) return false;
    switch (key.getKeyCode())
    {
    case '1': FocusTransport(); return true;
    case '2':
        if (m_groupHost != nullptr) m_groupHost->GrabFocus();
        return true;
    case '3':
        // Brings the table in line with the group list before the cell is selected again, since a
        // change of object type changes what the rows and columns mean.
        ApplyParameterGroupView();
        if (m_table != nullptr)
        {
            m_table->SelectCell(m_table->GetSelectedColumn(), m_table->GetSelectedRow());
            // The true counts children as well: when a part inside the table already has the
            // keyboard, grabbing it for the table would take it away.
            if (!m_table->hasKeyboardFocus(true)) m_table->grabKeyboardFocus();
        }
        return true;
    default: return false;
    }
}

// A null adaptor leaves the panel as it was. Otherwise the order is: read the stored settings,
// fill the device lists, swap the adaptor, restore the settings, and only then note the
// selections, show the view and clear the changed flag.
void Gemvane_FileEditorComponent::BindDocument(const juce::String& path, Gemvane_FileAdaptor* adaptor,
                                               juce::RecentlyOpenedFilesList* recentFiles)
{
    if (adaptor == nullptr) return;
    Gemvane_Window* window = GetWindow();
    // The default for a document that stores no value for parameter 329; a stored value overrides
    // it below.
    SetSylbrinChecked(true);

    Gemvane_File* document = adaptor->GetDocument();
    // Parameters 308 and 309 hold the names of the output and input device. They are read before
    // the lists are filled, because the filling needs them, and used again for the selection
    // below.
    const KxString rememberedOutput(gemvane_panel::FileValue(document, 308));
    const KxString rememberedInput(gemvane_panel::FileValue(document, 309));
    FillDeviceLists(rememberedOutput.GetText(), rememberedInput.GetText());

    m_documentPath.Assign(path.toRawUTF8());
    // A path that is not absolute, such as the empty one of a new document, gives an empty file
    // and so an empty title. "/music/Tune.gemvane" gives the title "Tune".
    const juce::File file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
    setFile(file);
    m_documentTitle = file.getFileNameWithoutExtension();

    // Binding the adaptor already held skips this block, so its playback goes on and the model is
    // not asked to replace an object with itself.
    if (m_model->GetAdaptor() != adaptor)
    {
        // The adaptor held goes with its player: stop it first when it plays.
        if (window != nullptr && window->GetPlayingPanel() == this) window->StopPanel(this);
        m_model->SetAdaptor(adaptor);
    }
    adaptor->SetStreamObserver(this);
    adaptor->SetMidiSyncListener(this);
    // Lets each undo or redo step report its value to OnUndoManagerChange.
    if (document != nullptr) document->SetUndoChangeListener(this);
    m_recentFiles = recentFiles;
    m_networkHost->SetDocumentAdaptor(adaptor);
    m_networkHost->Refresh();
    m_groupHost->Refresh();

    if (document != nullptr && document->GetObjectOfType(1) != nullptr)
    {
        if (rememberedOutput.IsNotEmpty()) SelectMidiOutput(gemvane_panel::Utf8(rememberedOutput.GetText()));
        if (rememberedInput.IsNotEmpty()) SelectMidiInput(gemvane_panel::Utf8(rememberedInput.GetText()));
        if (const char* sylbrin = gemvane_panel::FileValue(document, 329))
        {
            // Only the exact text "Yes" switches the setting on; "No", "yes" or an empty text
            // switches it off. An absent value is a third case and leaves the check box alone.
            const bool on = std::strcmp(sylbrin, "Yes") == 0;
            SetSylbrinChecked(on);
            adaptor->SetSylbrinSounds(on);
        }
        if (const char* sync = gemvane_panel::FileValue(document, 310)) SetSyncChecked(std::strcmp(sync, "Yes") == 0);
        if (const char* listen = gemvane_panel::FileValue(document, 323))
        {
            const bool on = std::strcmp(listen, "Yes") == 0;
            SetListenChecked(on);
            // The check box only shows the setting, so the adaptor is told separately.
            adaptor->SetListenToMidiInput(on);
        }
    }

    // Must follow the restored selections above: taken earlier, a selection made by the binding
    // itself would look like the user's choice.
    m_boundOutputSelection = GetMidiOutputName();
    m_boundInputSelection = GetMidiInputName();
    // The table gets the document before the view is applied, so that object type and group are
    // looked up in the new document.
    m_table->SetDocument(document);
    ApplyParameterGroupView();
    SetNetworkSylbrin(IsSylbrinChecked());
    // JUCE's setFile() marks the document changed when the file differs, and the restored settings
    // may do so too. Cleared last, so that a document just opened does not count as edited.
    setChangedFlag(false);
}

// Binds before adding, so the panel has its name and content when it appears. The path joins the
// recent files only after the document area has accepted the panel.
bool Gemvane_FileEditorComponent::OpenDocument(const juce::String& path, Gemvane_FileAdaptor* adaptor)
{
    Gemvane_Window* window = GetWindow();
    BindDocument(path, adaptor, window != nullptr ? &window->GetRecentFiles() : nullptr);
    setName(m_documentTitle);
    // The document area owns the panel once it is added; a refusal leaves it to the caller.
    if (window == nullptr || window->GetMultiDocumentPanel() == nullptr ||
        !window->GetMultiDocumentPanel()->addDocument(this, juce::Colour(kDocumentAreaBackground), true))
        return false;
    if (m_recentFiles != nullptr && juce::File::isAbsolutePath(path)) m_recentFiles->addFile(juce::File(path));
    return true;
}

Gemvane_FileAdaptor* Gemvane_FileEditorComponent::LoadDocumentAdaptor(const juce::String& path)
{
    Gemvane_Window* window = GetWindow();
    return window != nullptr ? window->LoadFile(path) : nullptr;
}

// The part of the selected entry before the separator: "Voice - Basics" gives "Voice", and an
// entry without separator is returned whole. Empty when nothing is selected.
KxString Gemvane_FileEditorComponent::GetViewObjectName()
{
    const char* selected = m_groupHost != nullptr ? m_groupHost->GetSelectedText() : nullptr;
    if (selected == nullptr) return KxString("");
    if (const char* separator = std::strstr(selected, gemvane_panel::kGroupSeparator))
        return KxString(selected, static_cast<int32_t>(separator - selected));
    return KxString(selected);
}

// Does nothing without a selected entry. "Voice - Basics" becomes object "Voice" and group
// "Basics"; an entry without separator becomes that object with all its parameters.
void Gemvane_FileEditorComponent::ApplyParameterGroupView()
{
    const char* selected = m_groupHost != nullptr ? m_groupHost->GetSelectedText() : nullptr;
    if (selected == nullptr || m_table == nullptr) return;
    KxString object(selected);
    KxString group(gemvane_panel::kAllParameters);
    if (const char* separator = std::strstr(selected, gemvane_panel::kGroupSeparator))
    {
        object.Assign(selected, static_cast<int32_t>(separator - selected));
        group.Assign(separator + std::strlen(gemvane_panel::kGroupSeparator));
    }
    // Choosing another group of the same object skips the change of type, the network refresh and
    // the menu update; only the group is set. The type must come first, as the group belongs to
    // it.
    if (std::strcmp(object.GetText(), m_table->GetObjectTypeName().GetText()) != 0)
    {
        m_table->SetObjectType(object, true);
        RefreshNetworkView();
        // The menu bar's names depend on the object type shown.
        if (Gemvane_Window* window = GetWindow())
            if (window->GetContentComp() != nullptr) window->GetContentComp()->menuItemsChanged();
    }
    m_table->SetView(group);
}

// Finds the object from the list's text, not from the table, so the two agree only once
// ApplyParameterGroupView has run. Null without a document.
Gemvane_File_Object* Gemvane_FileEditorComponent::GetViewObject()
{
    Gemvane_File* document = GetGemvaneFile();
    return document != nullptr ? document->FindObjectByName(GetViewObjectName().GetText()) : nullptr;
}

// The way back from table to list: selects the entry that fits the object the table shows. Voice
// and Piece are listed by group, so their "Basics" entry is taken; other objects are listed under
// their plain name.
void Gemvane_FileEditorComponent::SelectViewForObject()
{
    if (m_table == nullptr || m_groupHost == nullptr) return;
    const char* name = m_table->GetObjectTypeName().GetText();
    if (std::strcmp(name, "Voice") == 0)
        m_groupHost->SelectText("Voice - Basics");
    else if (std::strcmp(name, "Piece") == 0)
        m_groupHost->SelectText("Piece - Basics");
    else
        m_groupHost->SelectText(name);
}

Gemvane_File_ObjectInstance* Gemvane_FileEditorComponent::GetSelectedInstance()
{
    return m_table != nullptr ? m_table->GetSelectedInstance() : nullptr;
}

// Gives an empty name when the table is gone, so the caller never reads an old value left in out.
void Gemvane_FileEditorComponent::GetSelectedInstanceName(KxString& out)
{
    out.Assign(m_table != nullptr ? m_table->GetSelectedInstanceName().GetText() : "");
}

Gemvane_File_ParameterInstance* Gemvane_FileEditorComponent::GetSelectedParameterInstance()
{
    return m_table != nullptr ? m_table->GetSelectedParameterInstance() : nullptr;
}

void Gemvane_FileEditorComponent::GetSelectedParameterName(KxString& out)
{
    out.Assign(m_table != nullptr ? m_table->GetSelectedParameterName().GetText() : "");
}

void Gemvane_FileEditorComponent::RefreshNetworkView()
{
    if (m_networkHost != nullptr) m_networkHost->Refresh();
}

void Gemvane_FileEditorComponent::SetNetworkSylbrin(bool on)
{
    m_networkSylbrin = on;
    // The view repaints when its flag changed.
    if (m_networkHost != nullptr) m_networkHost->SetSylbrin(on);
}

// The component passed in is ignored: focus may have left one host and entered another, so all
// three are repainted to show it. The casts give the differently typed hosts one common type for
// the list.
void Gemvane_FileEditorComponent::globalFocusChanged(juce::Component*)
{
    for (auto* host : {static_cast<IKxWidgetNativeComponentAdaptor*>(m_transportHost.get()),
                       static_cast<IKxWidgetNativeComponentAdaptor*>(m_groupHost.get()),
                       static_cast<IKxWidgetNativeComponentAdaptor*>(m_networkHost.get())})
        if (host != nullptr && host->GetComponent() != nullptr) host->GetComponent()->repaint();
}

// Refreshes the one cell only and does not touch the changed flag.
void Gemvane_FileEditorComponent::OnUndoManagerChange(Gemvane_File_ParameterInstance* value)
{
    if (m_table != nullptr) m_table->RefreshCellForParameterInstance(value);
}

// Rebuilds all cells rather than the one, unlike the undo callback. A null value still marks the
// document changed but leaves the table alone.
void Gemvane_FileEditorComponent::OnParameterInstanceChanged(Gemvane_File_ParameterInstance* value)
{
    changed();
    if (value != nullptr && m_table != nullptr) m_table->RebuildAllCells();
}

void Gemvane_FileEditorComponent::OnParameterGroupChosen(const KxString&)
{
    ApplyParameterGroupView();
}

void Gemvane_FileEditorComponent::OnParameterChangedForAllVoices(int32_t parameterId)
{
    changed();
    // Of the changes made to all voices, only Mute is refreshed in the table here.
    if (parameterId == GemvaneDocumentModel::kMute && m_table != nullptr) m_table->RefreshMuteCells();
}

void Gemvane_FileEditorComponent::OnDocumentChanged()
{
    changed();
}

void Gemvane_FileEditorComponent::OnStructureChanged()
{
    RefreshNetworkView();
}

bool Gemvane_FileEditorComponent::HasUnsavedSoundEdit() const
{
    const KxWidget_GemvaneNetworkView* view = m_networkHost != nullptr ? m_networkHost->GetHosted() : nullptr;
    return view != nullptr && view->HasUnsavedEditorChange();
}

// Clears both things HasUnsavedChanges() looks at. With the flag alone cleared, an open sound
// editor with a pending change would still bring up the save question.
void Gemvane_FileEditorComponent::ClearUnsavedChanges()
{
    setChangedFlag(false);
    if (KxWidget_GemvaneNetworkView* view = m_networkHost != nullptr ? m_networkHost->GetHosted() : nullptr)
        view->ForgetEditorChange();
}

// Answers kSaved when the caller may go on closing: nothing was changed, the save worked, or the
// user discarded the changes. Discarding leaves the changed flag set.
Gemvane_FileEditorComponent::SaveAnswer Gemvane_FileEditorComponent::SaveIfNeededAndUserAgrees()
{
    if (!HasUnsavedChanges()) return SaveAnswer::kSaved;
    // Read once, before the box opens, so that the text shown and the note for the save below
    // speak of the same state.
    const bool soundEdit = HasUnsavedSoundEdit();
    juce::String text;
    if (soundEdit)
        text << "The sound editor in the network view holds changes not yet confirmed with its OK; closing "
                "loses them unless they are saved.\n\n";
    text << "Do you want to save the changes to \"" << getDocumentTitle() << "\"?";
    // The box runs a modal loop in which the panel can be deleted. The safe pointers turn null
    // then, so no member may be touched afterwards without testing alive.
    juce::Component::SafePointer<Gemvane_FileEditorComponent> alive(this);
    juce::Component::SafePointer<juce::Component> focused(juce::Component::getCurrentlyFocusedComponent());
    const int answer = juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon,
                                                             "Closing document...", text, "Save", "Discard changes",
                                                             "Cancel", nullptr, nullptr);
    GemvaneNoticeBox::GiveKeyboardBack(focused);
    // JUCE answers 0 for Cancel, 1 for the first button (Save) and 2 for the second (Discard
    // changes). A panel deleted meanwhile counts as cancelled.
    if (alive == nullptr || answer == 0) return SaveAnswer::kCancelled;
    if (answer == 2) return SaveAnswer::kSaved;
    // The window's own save: a document never saved asks for its name, and a
    // save that would replace another file asks first.
    juce::FileBasedDocument::SaveResult result = juce::FileBasedDocument::failedToWriteToFile;
    m_soundEditorAgreed = soundEdit;
    // Without a window the panel saves under its own file. A document never saved passes true for
    // chosenNow, so any file already there is asked about.
    if (Gemvane_Window* window = GetWindow())
        result = window->Save(this);
    else
        result = SaveWholeDocument(getFile(), !IsSavedToFile());
    // Saving can open further dialogs, so the panel may have gone by now; this must be tested
    // before the member below is reset.
    if (alive == nullptr) return SaveAnswer::kCancelled;
    m_soundEditorAgreed = false;
    switch (result)
    {
    case juce::FileBasedDocument::savedOk: return SaveAnswer::kSaved;
    case juce::FileBasedDocument::userCancelledSave: return SaveAnswer::kCancelled;
    default: return SaveAnswer::kFailed;
    }
}
