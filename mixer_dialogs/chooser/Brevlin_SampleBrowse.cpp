/*
 * Lists content folders and puts the chosen file into the mix's selected cell. Show creates the
 * dialog and Prepare fills the list and selects a fitting row. List notifications and direct calls
 * then reach Choose, which either changes folder or writes the cell. A written cell or a cancel
 * leads to Finish, which closes the dialog and reports once; m_finished shuts out what comes
 * later. KindOf sorts entries by their first characters, and positioning, choosing, previewing and
 * painting all depend on it.
 */
#include "mixer_dialogs/chooser/Brevlin_SampleBrowse.h"

#include <algorithm>

#include <cstring>
#include <new>
#include <strings.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxHostServices.h"
#include "base/KxStr.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace
{
constexpr int32_t kSelectContentMessage = 53;
constexpr int32_t kSkipMessage = 460;
constexpr int32_t kSilentMessage = 461;
constexpr int32_t kCellImage = 22;
constexpr int32_t kImageRightInset = 22;

bool IsEntrySpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r'; }

// Null passes through as null, so callers that dereference the result must start from real text.
const char* SkipSpace(const char* text)
{
    while (text && IsEntrySpace(*text))
        ++text;
    return text;
}

const char* AfterLastSlash(const char* text)
{
    const char* slash = std::strrchr(text, '/');
    return slash ? slash + 1 : text;
}

// A kind prefix: one of b, c, d, l, u (either case) and "_".
const char* WithoutKindPrefix(const char* name)
{
    // "d_kick.wav" becomes "kick.wav", while "x_kick.wav" stays whole. name[1] is read only after
    // a letter matched, so an empty name is no problem.
    const char c = name[0];
    const bool kind = c == 'b' || c == 'c' || c == 'd' || c == 'l' || c == 'u' || c == 'B' || c == 'C' ||
                      c == 'D' || c == 'L' || c == 'U';
    return kind && name[1] == '_' ? name + 2 : name;
}

// The loader's rule for a cell's content path: relative, inside the content
// tree, no ".." component.
bool IsListableContentPath(const char* path)
{
    // The eight characters include the slash, so a sibling such as "quenvar2/a" fails.
    if (strncasecmp(path, "quenvar/", 8) != 0)
        return false;
    for (const char* p = path; *p;)
    {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Only a component that is exactly ".." is refused: "quenvar/../a" fails, "quenvar/a..b"
        // passes.
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return false;
        if (!end)
            break;
        p = end + 1;
    }
    // The loop splits at "/" alone, so a ".." between backslashes would go unnoticed; any
    // backslash therefore refuses the path.
    return std::strchr(path, '\\') == nullptr;
}

// The weights add up to 100, which keeps the result within 0 to 255. Pure blue gives 28.
int32_t Luma(uint32_t rgb)
{
    return static_cast<int32_t>(((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
}

// Text of one colour stays readable on the other.
bool Contrasts(uint32_t a, uint32_t b)
{
    constexpr int32_t kMinLumaDifference = 96;
    // On white (255), blue (28) differs by 227 and is kept, while yellow (226) differs by only 29
    // and is rejected.
    const int32_t d = Luma(a) - Luma(b);
    return d >= kMinLumaDifference || -d >= kMinLumaDifference;
}

uint32_t SkinColour(VosAppBrevlin* app, const char* attribute, uint32_t def)
{
    const BrevlinSkin* skin = app ? app->GetMixerState().skin : nullptr;
    return BrevlinDrawColour(
        skin ? static_cast<uint32_t>(skin->GetSkinValue("list", attribute, static_cast<int32_t>(def))) : def);
}
}  // namespace

Brevlin_SampleBrowse::EntryKind Brevlin_SampleBrowse::KindOf(const char* text)
{
    // Leading spaces do not affect the kind, and null counts as blank. "+<a" and "-<a" are inline
    // entries, but "+a" is content and "-a" a label, so the second character has to be checked.
    const char* p = SkipSpace(text ? text : "");
    switch (*p)
    {
    case '\0': return kBlankEntry;
    case '(': return kFolderEntry;
    case '[': return kSpecialEntry;
    case '<': return kInlineEntry;
    case '+': return p[1] == '<' ? kInlineEntry : kContentEntry;
    case '-': return p[1] == '<' ? kInlineEntry : kLabelEntry;
    default: return kContentEntry;
    }
}

Brevlin_SampleBrowse::Brevlin_SampleBrowse(KxHostSurface* surface, VosAppBrevlin* app, IDialogItemSelector* listener,
                                           int32_t id)
    : KxDialog(surface), m_app(app), m_listener(listener), m_id(id)
{
}

Brevlin_SampleBrowse::~Brevlin_SampleBrowse()
{
    PopFromDialogStack();
    delete m_model;
    m_model = nullptr;
}

// Null means that nothing was opened, and the listener will not be called.
Brevlin_SampleBrowse* Brevlin_SampleBrowse::Show(VosAppBrevlin* app, IDialogItemSelector* listener, int32_t id,
                                                 KxWidget* parent)
{
    if (!app || !parent || !parent->GetSurface())
        return nullptr;
    auto* chooser = new (std::nothrow) Brevlin_SampleBrowse(parent->GetSurface(), app, listener, id);
    if (!chooser)
        return nullptr;
    if (!chooser->Prepare(parent))
    {
        // Marked finished before the release, so a call to Finish during the teardown reports
        // nothing.
        chooser->m_finished = true;
        chooser->Release();
        return nullptr;
    }
    KxDialog::OpenOn(chooser, parent);
    return chooser;
}

// The order matters: the model needs the list gadget, Refill needs the model, and PositionOnCell
// needs the filled list. On failure Show releases the dialog and the destructor deletes any model
// already made.
bool Brevlin_SampleBrowse::Prepare(KxWidget* parent)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"cancelbutton", &Brevlin_SampleBrowse::OnCancelButton},
        {"itemlist", &Brevlin_SampleBrowse::OnListNotification},
        {nullptr, nullptr},
    };
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks, KX_BUILD_SCALE))
        return false;
    m_cancel = FindButton("cancelbutton");
    m_list = static_cast<KxGadget_List*>(FindList("itemlist"));
    if (!m_list)
        return false;
    m_model = new (std::nothrow) ListList(0, nullptr, this, "[NONE]", "[RANDOM]", "[RECORD]");
    if (!m_model)
        return false;
    m_model->SetListGadget(m_list);
    m_model->Refresh();
    m_list->SetOption(KxGadget_List::kSetPassEnds, 0);
    // PaintEntry is static and gets this object back through info->context.
    m_list->SetRowPainter(&Brevlin_SampleBrowse::PaintEntry, this);

    Refill(nullptr);
    PositionOnCell();

    m_title.Assign(m_app->GetMessageText(kSelectContentMessage));
    if (KxGadget* text = FindText("titletext"))
        text->SetText(m_title.GetText());
    FocusGadget(m_list);
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

const std::string& Brevlin_SampleBrowse::GetFolder() const
{
    // Lets a reference be returned while there is no model yet.
    static const std::string kNone;
    return m_model ? m_model->GetFolder() : kNone;
}

void Brevlin_SampleBrowse::Refill(const char* folder)
{
    // Only a named folder is rescanned; the first fill in Prepare passes null and takes the scan
    // without that flag.
    m_app->ScanContentFolder(m_model, folder, false, folder ? ListList::kScanRescan : 0,
                             &Brevlin_SampleBrowse::CompareEntries);
}

// Compares the whole text without regard to case and takes the first match. On failure the
// selection stays as it was, so PositionOnCell can try its next rule.
bool Brevlin_SampleBrowse::SelectEntry(const char* text)
{
    if (!text || !*text)
        return false;
    const int32_t count = m_list->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const char* item = m_model->GetItem(i);
        if (item && KxStrICmp(item, text) == 0)
        {
            m_list->SetSelectedIndex(i);
            return true;
        }
    }
    return false;
}

// Settles the folder first, then tries the rules for the row in turn until one selects something.
// Only an empty list can be left without a selected row.
void Brevlin_SampleBrowse::PositionOnCell()
{
    KxFileSystem* files = KxFileSystem::ForContext(GetContext());
    const BrevlinMixerState& s = m_app->GetMixerState();
    const mm_cellinfo* cell = m_app->GetCellInfo(s.selX, s.selY);
    // A cell that cannot be found is treated as an empty one in mode 0.
    const int32_t mode = cell ? cell->vars.cellMode.load() : 0;
    const std::string path = cell ? cell->vars.content.GetText() : "";
    // A copy, because Refill can change the string that GetFolder refers to.
    std::string folder = GetFolder();

    // 1-2: the folder of the cell's content when that file exists, else the
    // current folder; the content root when the folder is missing.
    bool exists = false;
    // Only a plain content path inside the tree is looked up on disk. Anything else leaves exists
    // false and is handled below like missing content.
    if (mode == 0 && !path.empty() && KindOf(path.c_str()) == kContentEntry && IsListableContentPath(path.c_str()))
    {
        KxStatRecord record;
        exists = files && files->Stat(path.c_str(), &record) == 0;
        const size_t slash = path.rfind('/');
        if (exists && slash != std::string::npos)
        {
            // "quenvar/drums/kick.wav" gives "quenvar/drums".
            const std::string own = path.substr(0, slash);
            if (KxStrICmp(own.c_str(), folder.c_str()) != 0 && files->Exists(own.c_str(), 2))
                folder = own;
        }
    }
    if (!files || !files->Exists(folder.c_str(), 2))
        folder = kContentRoot;
    // The folder the chooser has just listed is not listed again (a big one costs the screen's thread).
    if (KxStrICmp(folder.c_str(), GetFolder().c_str()) != 0)
        Refill(folder.c_str());

    // 3: skip and silent cells.
    if (mode == 1 || mode == 2)
        if (SelectEntry(m_app->GetMessageText(mode == 1 ? kSkipMessage : kSilentMessage)))
            return;
    // 4: an empty cell (or missing content) takes the row's last entry.
    const int32_t count = m_list->GetCount();
    // This is a bare row number from an earlier choice, perhaps made in another folder, so it is
    // checked against the present count.
    const int32_t remembered = m_app->GetRowListEntry(s.selY);
    if ((path.empty() || !exists) && mode == 0 && remembered >= 0 && remembered < count)
    {
        m_list->SetSelectedIndex(remembered);
        return;
    }
    // 5: the cell's own content, listed once more when the file existed.
    if (SelectEntry(path.c_str()))
        return;
    // The file is on disk but not in the list, which may be older than the file when the folder
    // was not refilled above. Refill with a folder name forces a rescan.
    if (exists)
    {
        Refill(folder.c_str());
        if (SelectEntry(path.c_str()))
            return;
    }
    // 6: the first content entry, else the last entry.
    const int32_t rows = m_list->GetCount();
    for (int32_t i = 0; i < rows; ++i)
        if (KindOf(m_model->GetItem(i)) == kContentEntry)
        {
            m_list->SetSelectedIndex(i);
            return;
        }
    if (rows > 0)
        m_list->SetSelectedIndex(rows - 1);
}

bool Brevlin_SampleBrowse::IsInsideContentTree(const std::string& folder) const
{
    if (KxStrICmp(folder.c_str(), kContentTree) != 0 && strncasecmp(folder.c_str(), "quenvar/", 8) != 0)
        return false;
    // The added slash lets a bare tree name meet the "quenvar/" prefix test.
    return IsListableContentPath((folder + "/").c_str());
}

// Returns 1 only when the cell was written. 0 keeps the dialog open, whether the folder changed,
// the entry was refused or nothing was selected.
int32_t Brevlin_SampleBrowse::Choose()
{
    if (m_finished || !m_list)
        return 0;
    const int32_t index = m_list->GetSelectedIndex();
    const char* item = m_model->GetItem(index);
    if (!item)
        return 0;
    const std::string entry = SkipSpace(item);
    switch (KindOf(entry.c_str()))
    {
    case kSpecialEntry:
    case kInlineEntry:
    case kLabelEntry:
        // The mixer keeps no target for such entries: back to the root.
        Refill(kContentRoot);
        return 0;
    case kFolderEntry:
    {
        const std::string& here = GetFolder();
        const bool atRoot = KxStrICmp(here.c_str(), kContentRoot) == 0 || KxStrICmp(here.c_str(), kContentTree) == 0;
        std::string next;
        // At the root "(..)" does nothing, so browsing cannot climb out of the content.
        if (entry == "(..)" && atRoot)
            return 0;
        // The target is checked before it is stored as the browse folder, so a folder outside the
        // tree is neither remembered nor listed.
        if (!m_model->EnterItem(entry.c_str(), next) || !IsInsideContentTree(next))
            return 0;
        m_app->SetBrowseFolder(next.c_str());
        Refill(next.c_str());
        return 0;
    }
    case kBlankEntry:
        return 0;
    case kContentEntry:
        break;
    }
    // Refused content leaves both the cell and the row's remembered entry untouched.
    if (m_app->CheckContentForMix(entry.c_str(), true) != 0)
        return 0;
    const BrevlinMixerState& s = m_app->GetMixerState();
    // PositionOnCell reads this back when the chooser opens on an empty cell of the same row.
    m_app->SetRowListEntry(s.selY, index);
    m_app->SetCellContentByName(s.selX, s.selY, entry.c_str());
    return 1;
}

// Works as a toggle: if a preview was stopped, this call starts nothing, so hearing another sample
// takes a second call.
void Brevlin_SampleBrowse::Preview()
{
    if (m_finished || m_app->StopSamplePreview())
        return;
    const char* item = m_model->GetItem(m_list->GetSelectedIndex());
    if (item && KindOf(item) == kContentEntry)
        m_app->StartSamplePreview(SkipSpace(item));
}

void Brevlin_SampleBrowse::Finish(int32_t index)
{
    if (m_finished)
        return;
    // Set before anything else, so a second cancel or choice that arrives during closing cannot
    // report again.
    m_finished = true;
    std::string text;
    if (index != -1)
    {
        // The text comes from the list's selection, not from index, so callers pass the selected
        // row. A cancel, -1, reports an empty text.
        const char* item = m_model->GetItem(m_list->GetSelectedIndex());
        text = item ? item : "";
    }
    // Copied to locals because the dialog may be gone when the listener is called. The lambda
    // refers to these locals, so it has to run before Finish returns.
    VosAppBrevlin* app = m_app;
    app->StopSamplePreview();
    IDialogItemSelector* listener = m_listener;
    const int32_t id = m_id;
    KxCloseThenReport(this, [&] {
        if (listener)
            listener->OnItemSelected(id, index, text.c_str());
    });
}

int32_t Brevlin_SampleBrowse::CompareTexts(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    // Folders are compared by their whole text; "(" sorts before digits and letters, which puts
    // them ahead of content paths.
    if (*a == '(' || *b == '(')
        return KxStrICmp(a, b);
    // Content is ordered by bare name: "quenvar/a/d_kick.wav" is compared as "kick.wav", whatever
    // its folder or kind prefix.
    return KxStrICmp(WithoutKindPrefix(AfterLastSlash(a)), WithoutKindPrefix(AfterLastSlash(b)));
}

int32_t Brevlin_SampleBrowse::CompareEntries(const ListListRow* a, const ListListRow* b)
{
    return CompareTexts(a->text.c_str(), b->text.c_str());
}

std::string Brevlin_SampleBrowse::DisplayText(const char* text) const
{
    const char* raw = text ? text : "";
    // Entries other than content keep their brackets and signs on screen, as does every entry when
    // full names are switched on.
    if (KindOf(raw) != kContentEntry || m_app->GetOptions().fullName)
        return raw;
    const char* name = AfterLastSlash(raw);
    int32_t bytes = 0, chars = 0;
    const char* shown = ParseContentFileName(name, &bytes, &chars, 1);
    // The byte count limits the copy to the parsed part; if parsing yields nothing, the whole file
    // name is shown.
    return shown && bytes > 0 ? std::string(shown, static_cast<size_t>(bytes)) : std::string(name);
}

// text must not be null. Folder entries match none of the branches and keep the list's own
// colours.
void Brevlin_SampleBrowse::EntryColours(const char* text, bool selected, uint32_t* fore, uint32_t* back,
                                        bool* filled) const
{
    *fore = SkinColour(m_app, "ltc", 0x000000);
    *back = SkinColour(m_app, "lbc", 0xFFFFFF);
    *filled = false;
    const char* p = SkipSpace(text);
    const bool indented = p != text;
    const EntryKind kind = KindOf(text);
    // Tested first, because the next branch would also catch "-<".
    if (kind == kInlineEntry && (*p == '+' || *p == '-'))
    {
        *fore = SkinColour(m_app, "lstectc", 0x505050);
        *back = SkinColour(m_app, "lstecbc", 0xD2D8D4);
        *filled = true;
    }
    else if (*p == '-' || *p == '[' || *p == '<')
    {
        *fore = SkinColour(m_app, indented ? "lst2tc" : "lsttc", 0x505050);
        *back = SkinColour(m_app, indented ? "lst2bc" : "lstbc", 0xD2D8D4);
        *filled = true;
    }
    else if (kind == kContentEntry)
    {
        // The skin's content colours are made for the dark grid cells: one
        // that would vanish on the list's background gives way to its text colour.
        const char* dot = std::strrchr(text, '.');
        const uint32_t content = BrevlinDrawColour(m_app->GetContentColour(AfterLastSlash(text), dot));
        // *back is still the list's background here, since content entries are not given one of
        // their own.
        if (Contrasts(content, *back))
            *fore = content;
    }
    // Swapped last, so a selected row inverts whatever colours its kind received. It must count as
    // filled, or PaintEntry would use the list's background.
    if (selected)
    {
        std::swap(*fore, *back);
        *filled = true;
    }
}

void Brevlin_SampleBrowse::PaintEntry(KxListPaintInfo* info)
{
    if (!info || !info->ctx || info->part != KxListPaintInfo::kPartRow || !info->context)
        return;
    auto* self = static_cast<Brevlin_SampleBrowse*>(info->context);
    const char* item = self->m_model ? self->m_model->GetItem(info->index) : nullptr;
    const char* text = item ? item : (info->text ? info->text : "");
    const bool selected = (info->state & (KxListPaintInfo::kSelected | KxListPaintInfo::kHighlighted)) != 0;
    uint32_t fore = 0, back = 0;
    bool filled = false;
    self->EntryColours(text, selected, &fore, &back, &filled);
    // The list leaves the rows to the painter: an unfilled row takes the list's background.
    info->ctx->FillRect(info->x, info->y, filled ? back : SkinColour(self->m_app, "lbc", 0xFFFFFF), info->w,
                        info->h);
    // A content entry's preview triangle at the right; the name ends before it.
    const BrevlinSkin* skin = self->m_app->GetMixerState().skin;
    KxImage* image = KindOf(text) == kContentEntry && skin ? skin->GetImage(kCellImage) : nullptr;
    // A zero image height would divide by zero below, and a row of 4 px or less leaves no room for
    // the picture.
    if (image && (image->GetHeight() <= 0 || info->h <= 4))
        image = nullptr;
    // Leaves 2 px above and below and keeps the proportions. In a row 300 wide and 44 high, a 30
    // by 20 image becomes 60 by 40 at x 218, and the name gets 208 px from x 5.
    const int32_t height = info->h - 4;
    const int32_t width = image ? image->GetWidth() * height / image->GetHeight() : 0;
    const int32_t x = info->x + info->w - kImageRightInset - width;
    if (KxFont* font = info->list ? info->list->GetRowFont() : nullptr)
    {
        const std::string shown = self->DisplayText(text);
        const int32_t textWidth = image ? x - 5 - (info->x + 5) : info->w - 10;
        info->ctx->DrawTextInBox(font, info->x + 5, info->y, std::max(0, textWidth), info->h, shown.c_str(),
                                 KxFont::CharCount(shown.c_str()), 4, fore);
    }
    if (!image)
        return;
    info->ctx->DrawImage(image, x, info->y + 2, width, height, 1.0f);
    info->value = static_cast<int64_t>(reinterpret_cast<intptr_t>(image));
    info->valueArea = x;
}

bool Brevlin_SampleBrowse::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Finish(-1);
        return true;
    }
    return KxDialog::OnKey(event);
}

void Brevlin_SampleBrowse::UpdateHostMenu()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (!sound)
        return;
    KxSoftKeys keys;
    keys.left = "Cancel";
    // The code OnKey treats as a cancel, the same as Escape.
    keys.leftCode = KX_KEY_SOFTKEY_CANCEL;
    keys.rightCode = KX_KEY_SOFTKEY_OK;
    sound->SetSoftKeys(this, keys);
}

void Brevlin_SampleBrowse::OnCancelButton(KxGadget*, void* user)
{
    if (user)
        static_cast<Brevlin_SampleBrowse*>(user)->Finish(-1);
}

void Brevlin_SampleBrowse::OnListNotification(KxGadget* gadget, void* user)
{
    // The kind has to be checked before the cast to KxGadget_List below.
    if (!gadget || !user || gadget->GetKind() != KX_KIND_LIST)
        return;
    auto* self = static_cast<Brevlin_SampleBrowse*>(user);
    // Choose can write the cell, so it must run only for the chosen notification, not for other
    // list events.
    if (static_cast<KxGadget_List*>(gadget)->GetLastNotification() == KX_NOTIFY_LIST_CHOSEN && self->Choose() == 1)
        self->Finish(self->m_list->GetSelectedIndex());
}

void Brevlin_SampleBrowse::ChooseIndex(int32_t index)
{
    if (m_finished || !m_list)
        return;
    m_list->SetSelectedIndex(index);
    if (Choose() == 1)
        Finish(m_list->GetSelectedIndex());
}

// Selects the row and toggles its preview; it neither enters a folder nor writes the cell.
void Brevlin_SampleBrowse::StepInto(int32_t index, int32_t)
{
    if (m_finished || !m_list)
        return;
    m_list->SetSelectedIndex(index);
    Preview();
}

const char* Brevlin_SampleBrowse::GetItemText(int32_t index) { return m_model ? m_model->GetItem(index) : nullptr; }
int32_t Brevlin_SampleBrowse::GetCount() { return m_list ? m_list->GetCount() : 0; }
int32_t Brevlin_SampleBrowse::GetSelectedIndex() { return m_list ? m_list->GetSelectedIndex() : -1; }

// The returned pointer refers to m_styleText and holds only until the next call. Without an item
// the result is null and the outputs are left unset; each output pointer may be null.
const char* Brevlin_SampleBrowse::GetItemStyle(int32_t index, uint32_t* textColour, uint32_t* backColour,
                                               uint32_t* frameColour, int32_t* flags)
{
    const char* item = GetItemText(index);
    if (!item)
        return nullptr;
    uint32_t fore = 0, back = 0;
    bool filled = false;
    EntryColours(item, index == GetSelectedIndex(), &fore, &back, &filled);
    if (textColour)
        *textColour = fore;
    if (backColour)
        *backColour = back;
    if (frameColour)
        *frameColour = back;
    if (flags)
        *flags = KindOf(item) == kContentEntry ? 1 : 0;
    m_styleText = DisplayText(item);
    return m_styleText.c_str();
}
