// The samples panel in DLS-bank mode: DLS wavetables, their load items, the
// source bank and patch read from the DLS file and the destination knobs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"
#include "sound_dialogs/samples/VosSamplesPatchNames.h"
#include "synth/dls/DlsCollection.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace samplesdls
{
// The model keeps a document's load item with the destination in the
// source fields and the other way round (as its reader and writer do).
int32_t ToBank(const KxBankAssignment* i) { return i->sourceBank; }
int32_t ToPatch(const KxBankAssignment* i) { return i->sourceProgram; }
int32_t FromBank(const KxBankAssignment* i) { return i->targetBank; }
int32_t FromPatch(const KxBankAssignment* i) { return i->targetProgram; }
// The setters follow the same swap as the getters. An item that loads file bank 0, program 5 into
// bank 256, program 7 is held as target 0 and 5, source 256 and 7.
void SetToBank(KxBankAssignment* i, int32_t v) { i->sourceBank = v; }
void SetToPatch(KxBankAssignment* i, int32_t v) { i->sourceProgram = v; }
void SetFromBank(KxBankAssignment* i, int32_t v) { i->targetBank = v; }
void SetFromPatch(KxBankAssignment* i, int32_t v) { i->targetProgram = v; }

// Folds just the ASCII letters, 'A' (65) becoming 'a' (97); other bytes pass unchanged. The result
// serves as a key for spotting duplicates, while the lists show the text as it was.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string Decimal(int32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}
}  // namespace samplesdls

// Fills the pointers the other DLS methods rely on, so it has to run first. The file list is not
// cleared here, unlike the two lists that number document entries.
void VosAppSylbrinDialog_Samples2::FindDlsGadgets()
{
    m_dls.list = FindList("dls_list");
    m_dls.add = FindButton("dls_addbutton");
    m_dls.remove = FindButton("dls_deletebutton");
    m_dls.fileList = FindList("dls_filelist");
    m_dls.addFile = FindButton("dls_addfilebutton");
    m_dls.refreshFile = FindButton("dls_refreshfilebutton");
    m_dls.info = FindButton("dls_dlsinfobutton");
    m_dls.itemList = FindList("dls_itemlist");
    m_dls.itemAdd = FindButton("dls_itemaddbutton");
    m_dls.itemRemove = FindButton("dls_itemdeletebutton");
    m_dls.loadAll = FindRadio("loadallradiobutton");
    m_dls.loadBank = FindRadio("loadbankradiobutton");
    m_dls.loadPatch = FindRadio("loadpatchradiobutton");
    m_dls.fromBankList = FindList("dls_frombanklist");
    m_dls.fromPatchList = FindList("dls_frompatchlist");
    m_dls.toMajor = FindSlider("tobankmajslider");
    m_dls.toMinor = FindSlider("tobankminslider");
    m_dls.toPatch = FindSlider("topatchslider");
    m_dls.toMajorLabel = FindText("tobankmajlabel");
    m_dls.toMinorLabel = FindText("tobankminlabel");
    m_dls.toBankLabel = FindText("tobanklabel");
    m_dls.toPatchLabel = FindText("topatchlabel");
    VosGadget::Clear(m_dls.list);
    VosGadget::Clear(m_dls.itemList);
    for (KxGadget* knob : {m_dls.toMajor, m_dls.toMinor, m_dls.toPatch}) VosGadget::SetRange(knob, 0, 127);
}

// The row's position is the wavetable's index in the model, so additions and removals must keep
// the list and the model in step. Gives null without a model.
KxDlsWavetableEntry* VosAppSylbrinDialog_Samples2::SelectedDlsWavetable() const
{
    KxSampleModel* samples = Samples();
    return samples ? samples->GetDlsWavetable(VosGadget::GetSelected(m_dls.list)) : nullptr;
}

// Null unless both a wavetable and one of its items are selected. The wavetable owns the item, so
// look it up again after any removal.
KxBankAssignment* VosAppSylbrinDialog_Samples2::SelectedLoadItem() const
{
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    const int32_t i = VosGadget::GetSelected(m_dls.itemList);
    if (!table || i < 0 || static_cast<size_t>(i) >= table->items.size()) return nullptr;
    return table->items[static_cast<size_t>(i)].get();
}

// Shows the selected wavetable: highlights its file, numbers its load items and displays the first
// one.
void VosAppSylbrinDialog_Samples2::RefillDlsItems()
{
    // The info child was opened on the data of the file shown before, so it is closed when the
    // selection moves on.
    CloseChild(kSamplesChildDlsInfo);
    VosGadget::Clear(m_dls.itemList);
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    if (!table) return;
    // The name is matched without regard to case. A file that is not listed leaves the highlight
    // where it was.
    const int32_t file = FindNoCase(m_dls.fileList, table->name);
    if (file >= 0) VosGadget::Select(m_dls.fileList, file);
    ListNumbers(m_dls.itemList, static_cast<int32_t>(table->items.size()));
    if (!table->items.empty())
    {
        VosGadget::Select(m_dls.itemList, 0);
        ShowLoadItem();
    }
}

// Loads one item into the radios, the source lists and the destination knobs. The order matters,
// because the final StoreDestination writes lists and knobs back into the item.
void VosAppSylbrinDialog_Samples2::ShowLoadItem()
{
    CloseChild(kSamplesChildDlsInfo);
    KxBankAssignment* item = SelectedLoadItem();
    if (!item) return;
    VosGadget::SetChecked(m_dls.loadAll, item->kind == VOS_BANK_LOAD_ALL_ITEM);
    VosGadget::SetChecked(m_dls.loadBank, item->kind == VOS_BANK_LOAD_BANK_ITEM);
    VosGadget::SetChecked(m_dls.loadPatch, item->kind == VOS_BANK_LOAD_PATCH_ITEM);
    // The source lists must be rebuilt for this item before StoreDestination reads them; otherwise
    // the bank and patch chosen for the previous item would be written into this one.
    RefillFromLists();
    // The drum flag is masked off so that the knobs get the plain bank number: 0x0502 gives major
    // 5 and minor 2. The unsigned type keeps the shift from spreading a sign bit.
    const uint32_t toBank = static_cast<uint32_t>(samplesdls::ToBank(item)) & ~kDlsDrumBank;
    VosGadget::SetPosition(m_dls.toMajor, static_cast<int32_t>(toBank >> 8));
    VosGadget::SetPosition(m_dls.toMinor, static_cast<int32_t>(toBank & 0xFF));
    VosGadget::SetPosition(m_dls.toPatch, samplesdls::ToPatch(item));
    StoreDestination();
}

// Reads the wavetable's DLS file and lists the banks and programs it offers. It also edits the
// selected item: a source bank or program that the file lacks is replaced by the first one listed.
void VosAppSylbrinDialog_Samples2::RefillFromLists()
{
    VosGadget::Clear(m_dls.fromBankList);
    VosGadget::Clear(m_dls.fromPatchList);
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    KxSampleModel* samples = Samples();
    VosMomFileNode* node = table ? FindFileNode(table->name, VOS_FILENODE_DLS) : nullptr;
    if (!node || !samples || !node->GetData()) return;
    // Zeroed first, so that the fields not set below have a defined value.
    VosMomDlsOptions options{};
    options.size = sizeof options;
    options.context = m_soundContext;
    VosMomDls* module = CreateDlsModule(node->GetData(), node->GetSize(), &options);
    if (!module) return;
    const intptr_t described = module->GetDescription(0);
    // The description comes back as an integer that is either a pointer or one of these two
    // failure values, so both must be ruled out before the cast.
    if (described == -999 || described == 0)
    {
        module->Release();
        return;
    }
    auto* info = reinterpret_cast<DlsCollectionInfo*>(described);
    KxBankAssignment* item = SelectedLoadItem();
    // A description without an instrument array counts as empty, which keeps both loops below from
    // reading a null pointer.
    const int32_t count = info->instruments ? info->instrumentCount : 0;

    // 1.-3. The banks, each once, in numeric order; the item's selected.
    std::set<std::string> seen;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string text = NameOfBank(info->instruments[i].bank);
        // insert() reports whether the key was new, so a bank used by ten instruments gets one
        // row.
        if (seen.insert(samplesdls::Lower(text)).second) VosGadget::AddItem(m_dls.fromBankList, text.c_str());
    }
    if (KxGadget_List* banks = VosGadget::AsList(m_dls.fromBankList)) banks->SortNumeric();
    // Searched after the sort, since sorting moves rows and an index found earlier could point at
    // another bank.
    int32_t at = item ? VosGadget::FindItem(m_dls.fromBankList, NameOfBank(samplesdls::FromBank(item)).c_str())
                      : -1;
    VosGadget::Select(m_dls.fromBankList, at >= 0 ? at : 0);
    // The bank is read back from the highlighted row and not from the item, so the program list
    // below matches what the user sees, even when the first row had to stand in.
    const int32_t fromBank = BankOfName(VosGadget::GetSelectedText(m_dls.fromBankList));
    if (item && VosGadget::GetCount(m_dls.fromBankList) > 0) samplesdls::SetFromBank(item, fromBank);

    // 4.-5. The programs of that bank under their melodic names.
    seen.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        // Only instruments in the chosen bank count, so the program list has to be rebuilt
        // whenever the bank changes.
        if (info->instruments[i].bank != fromBank) continue;
        const std::string name = NameOfPatch(info->instruments[i].program, false);
        if (seen.insert(samplesdls::Lower(name)).second) VosGadget::AddItem(m_dls.fromPatchList, name.c_str());
    }
    if (KxGadget_List* patches = VosGadget::AsList(m_dls.fromPatchList)) patches->SortNumeric();
    at = item ? VosGadget::FindItem(m_dls.fromPatchList, NameOfPatch(samplesdls::FromPatch(item), false).c_str()) : -1;
    VosGadget::Select(m_dls.fromPatchList, at >= 0 ? at : 0);
    // Stored from the highlighted row, so that a program missing from the new bank gives way to
    // the first one listed.
    if (item) samplesdls::SetFromPatch(item, ProgramOfPatchName(VosGadget::GetSelectedText(m_dls.fromPatchList)));

    // 6.
    KxFree(info);
    module->Release();
}

// Writes the source lists and destination knobs into the selected item, then redraws the labels.
// Without an item just the labels change.
void VosAppSylbrinDialog_Samples2::StoreDestination()
{
    const int32_t major = VosGadget::GetPosition(m_dls.toMajor);
    const int32_t minor = VosGadget::GetPosition(m_dls.toMinor);
    const int32_t patch = VosGadget::GetPosition(m_dls.toPatch);
    if (KxBankAssignment* item = SelectedLoadItem())
    {
        // The lists hold what the file offers; an empty list keeps the item's value.
        if (VosGadget::GetCount(m_dls.fromBankList) > 0)
            samplesdls::SetFromBank(item, BankOfName(VosGadget::GetSelectedText(m_dls.fromBankList)));
        if (VosGadget::GetCount(m_dls.fromPatchList) > 0)
            samplesdls::SetFromPatch(item, ProgramOfPatchName(VosGadget::GetSelectedText(m_dls.fromPatchList)));
        // Joins the knobs into one number: major 1 and minor 2 give 1 * 256 + 2 = 258.
        samplesdls::SetToBank(item, major * 256 + minor);
        samplesdls::SetToPatch(item, patch);
    }
    VosGadget::SetText(m_dls.toMajorLabel, samplesdls::Decimal(major).c_str());
    VosGadget::SetText(m_dls.toMinorLabel, samplesdls::Decimal(minor).c_str());
    VosGadget::SetText(m_dls.toBankLabel, samplesdls::Decimal(major * 256 + minor).c_str());
    VosGadget::SetText(m_dls.toPatchLabel, NameOfPatch(patch, false).c_str());
}

// Adds a wavetable for the highlighted file and gives it a first load item. With no file listed it
// opens the file chooser and adds nothing in this call.
void VosAppSylbrinDialog_Samples2::AddDlsWavetable()
{
    KxSampleModel* samples = Samples();
    if (!samples) return;
    if (VosGadget::GetCount(m_dls.fileList) == 0)
    {
        ChooseFile();
        return;
    }
    if (samples->GetDlsWavetableCount() >= kSynthMaxWavetables) return;
    KxDlsWavetableEntry* table = samples->AddDlsWavetable(samples->GetDlsWavetableCount());
    if (!table) return;
    const char* file = VosGadget::GetSelectedText(m_dls.fileList);
    // The name is set before RefillDlsItems and AddLoadItem run, since both look the file up by
    // it. The strict comparison leaves room for the terminator.
    if (file && std::strlen(file) < sizeof table->name) std::strcpy(table->name, file);
    const int32_t n = samples->GetDlsWavetableCount();
    VosGadget::AddItem(m_dls.list, samplesdls::Decimal(n).c_str());
    VosGadget::Select(m_dls.list, n - 1);
    RefillDlsItems();
    AddLoadItem();
}

// Removes the selected wavetable and shows the one now at its position, or the new last one:
// deleting index 1 of 2 leaves n = 1 and selects min(1, 0) = 0.
void VosAppSylbrinDialog_Samples2::DeleteDlsWavetable()
{
    KxSampleModel* samples = Samples();
    const int32_t i = VosGadget::GetSelected(m_dls.list);
    if (!samples || !samples->GetDlsWavetable(i)) return;
    samples->RemoveDlsWavetable(i);
    const int32_t n = samples->GetDlsWavetableCount();
    ListNumbers(m_dls.list, n);
    if (n > 0) VosGadget::Select(m_dls.list, std::min(i, n - 1));
    RefillDlsItems();
}

// Appends an item to the selected wavetable and shows it. The limit here applies to each
// wavetable, not to the document as a whole as it does for instruments and regions.
void VosAppSylbrinDialog_Samples2::AddLoadItem()
{
    KxSampleModel* samples = Samples();
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    if (!samples || !table || table->items.size() >= static_cast<size_t>(kSynthMaxLoadItems)) return;
    if (!samples->AddLoadItem(table, static_cast<int32_t>(table->items.size()))) return;
    const int32_t n = static_cast<int32_t>(table->items.size());
    VosGadget::AddItem(m_dls.itemList, samplesdls::Decimal(n).c_str());
    VosGadget::Select(m_dls.itemList, n - 1);
    if (VosGadget::GetSelected(m_dls.fileList) < 0) VosGadget::Select(m_dls.fileList, 0);
    ShowLoadItem();
}

void VosAppSylbrinDialog_Samples2::DeleteLoadItem()
{
    KxSampleModel* samples = Samples();
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    const int32_t i = VosGadget::GetSelected(m_dls.itemList);
    if (!samples || !table || i < 0 || static_cast<size_t>(i) >= table->items.size()) return;
    samples->RemoveLoadItem(table, i);
    const int32_t n = static_cast<int32_t>(table->items.size());
    ListNumbers(m_dls.itemList, n);
    if (n > 0) VosGadget::Select(m_dls.itemList, std::min(i, n - 1));
    // Showing the neighbour also closes the info child and reloads the source lists for that item.
    // With none left it returns after closing the child.
    ShowLoadItem();
}

// Moves the selected wavetable to the highlighted file. A name that is too long is refused with an
// alert and the old file stays in use, so the refill below lists that one again.
void VosAppSylbrinDialog_Samples2::ChooseDlsFile()
{
    VosGadget::Clear(m_dls.fromBankList);
    VosGadget::Clear(m_dls.fromPatchList);
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    const char* file = VosGadget::GetSelectedText(m_dls.fileList);
    if (table && file)
    {
        if (std::strlen(file) < sizeof table->name) std::strcpy(table->name, file);
        else
            KxSynthAlert(this, "Name too long", "The DLS file's name is too long to be kept in the document.");
    }
    // The new file may not offer the item's source bank or program, in which case this refill also
    // changes the item.
    RefillFromLists();
}

// The new bank is stored first because ShowLoadItem rebuilds the lists from the item. It then
// lists that bank's programs and keeps the item's program if the bank has it.
void VosAppSylbrinDialog_Samples2::ChooseFromBank()
{
    KxBankAssignment* item = SelectedLoadItem();
    if (!item) return;
    samplesdls::SetFromBank(item, BankOfName(VosGadget::GetSelectedText(m_dls.fromBankList)));
    ShowLoadItem();
}

void VosAppSylbrinDialog_Samples2::ChooseFromPatch()
{
    KxBankAssignment* item = SelectedLoadItem();
    if (!item) return;
    // Must precede ShowLoadItem, which would otherwise rebuild the list around the old program and
    // lose the user's choice.
    samplesdls::SetFromPatch(item, ProgramOfPatchName(VosGadget::GetSelectedText(m_dls.fromPatchList)));
    ShowLoadItem();
}

// Stores the kind that goes with the pressed radio and sets all three checks itself, so that
// exactly one is on. A radio that is neither of the first two counts as the patch one.
void VosAppSylbrinDialog_Samples2::SetLoadKind(KxGadget* radio)
{
    const int32_t kind = radio == m_dls.loadAll    ? VOS_BANK_LOAD_ALL_ITEM
                         : radio == m_dls.loadBank ? VOS_BANK_LOAD_BANK_ITEM
                                                   : VOS_BANK_LOAD_PATCH_ITEM;
    if (KxBankAssignment* item = SelectedLoadItem()) item->kind = kind;
    VosGadget::SetChecked(m_dls.loadAll, radio == m_dls.loadAll);
    VosGadget::SetChecked(m_dls.loadBank, radio == m_dls.loadBank);
    VosGadget::SetChecked(m_dls.loadPatch, radio == m_dls.loadPatch);
}

// Moves the selected wavetable, and the others on the same file, to a new path. A document without
// DLS wavetables gets one first.
void VosAppSylbrinDialog_Samples2::ImportDls(const char* path)
{
    KxSampleModel* samples = Samples();
    if (!samples) return;
    if (samples->GetDlsWavetableCount() == 0) AddDlsWavetable();
    KxDlsWavetableEntry* table = SelectedDlsWavetable();
    if (!table) return;
    // This check covers the copies below as well, since they all write to the same name field of
    // the same type.
    if (std::strlen(path) >= sizeof table->name)
    {
        KxSynthAlert(this, "Name too long", "The DLS file's name is too long to be kept in the document.");
        return;
    }
    // Every wavetable on the selected one's file follows it to the new path.
    const std::string old = table->name;
    for (int32_t i = 0; i < samples->GetDlsWavetableCount(); ++i)
    {
        KxDlsWavetableEntry* other = samples->GetDlsWavetable(i);
        if (other != table && old == other->name) std::strcpy(other->name, path);
    }
    std::strcpy(table->name, path);
    // Comes last because it looks up the file row and the source lists by the wavetable's new
    // name.
    RefillDlsItems();
}

// Disables the listed gadgets, then enables them again level by level: the file list, the
// wavetable, the item. A missing selection ends the walk and leaves the rest off.
void VosAppSylbrinDialog_Samples2::UpdateDlsEnabling()
{
    KxGadget* off[] = {m_refreshAll,      m_dls.add,         m_dls.remove,   m_dls.info,    m_dls.itemAdd,
                       m_dls.itemRemove,  m_dls.refreshFile, m_dls.loadAll,  m_dls.loadBank, m_dls.loadPatch,
                       m_dls.toMajor,     m_dls.toMinor,     m_dls.toPatch};
    for (KxGadget* g : off)
        if (g) g->SetEnabled(false);
    if (m_dls.addFile) m_dls.addFile->SetEnabled(true);
    auto enable = [](KxGadget* g) {
        if (g) g->SetEnabled(true);
    };
    if (VosGadget::GetCount(m_dls.fileList) > 0) enable(m_dls.add);
    if (!SelectedDlsWavetable()) return;
    enable(m_dls.remove);
    enable(m_dls.info);
    enable(m_dls.itemAdd);
    if (!SelectedLoadItem()) return;
    // At least one item stays with the wavetable, because the delete button is off when a single
    // row is left.
    if (VosGadget::GetCount(m_dls.itemList) > 1) enable(m_dls.itemRemove);
    for (KxGadget* g : {m_dls.refreshFile, m_refreshAll, m_dls.loadAll, m_dls.loadBank, m_dls.loadPatch,
                        m_dls.toMajor, m_dls.toMinor, m_dls.toPatch})
        enable(g);
}

// Returns true for any gadget of this mode, including an info press for which no file node was
// found, and false for the rest.
bool VosAppSylbrinDialog_Samples2::OnDlsButton(KxWidget* gadget)
{
    if (gadget == m_dls.addFile)
    {
        ChooseFile();
        return true;
    }
    if (gadget == m_dls.refreshFile)
    {
        RefreshSelectedFile();
        return true;
    }
    if (gadget == m_dls.info)
    {
        // The child receives the file's bytes and size straight from the node, not a copy made
        // here.
        if (KxDlsWavetableEntry* table = SelectedDlsWavetable())
            if (VosMomFileNode* node = FindFileNode(table->name, VOS_FILENODE_DLS))
                OpenChild(kSamplesChildDlsInfo, "quenvar/sylbrin/samples/dlsinfo",
                          const_cast<uint8_t*>(node->GetData()), node->GetSize());
        return true;
    }
    if (gadget == m_dls.loadAll || gadget == m_dls.loadBank || gadget == m_dls.loadPatch)
    {
        // The cast holds because the test above has matched the widget to one of the three radios,
        // which are gadgets.
        SetLoadKind(static_cast<KxGadget*>(gadget));
        Apply(0);
        return true;
    }
    ListEdit edit = nullptr;
    if (gadget == m_dls.add) edit = &VosAppSylbrinDialog_Samples2::AddDlsWavetable;
    else if (gadget == m_dls.remove) edit = &VosAppSylbrinDialog_Samples2::DeleteDlsWavetable;
    else if (gadget == m_dls.itemAdd) edit = &VosAppSylbrinDialog_Samples2::AddLoadItem;
    else if (gadget == m_dls.itemRemove) edit = &VosAppSylbrinDialog_Samples2::DeleteLoadItem;
    if (!edit) return false;
    // The flag marks the one case in which Add leads to the file chooser: an empty file list.
    return RunListEdit(edit, gadget == m_dls.add && VosGadget::GetCount(m_dls.fileList) == 0);
}

bool VosAppSylbrinDialog_Samples2::OnDlsList(KxWidget* gadget)
{
    // Showing another wavetable or item changes nothing by itself.
    if (gadget == m_dls.list || gadget == m_dls.itemList)
    {
        if (gadget == m_dls.list) RefillDlsItems();
        else ShowLoadItem();
        UpdateEnabling();
        return true;
    }
    // These three lists do edit the selected wavetable or item, so they share the Apply below,
    // which the branch above skips.
    if (gadget == m_dls.fileList) ChooseDlsFile();
    else if (gadget == m_dls.fromBankList) ChooseFromBank();
    else if (gadget == m_dls.fromPatchList) ChooseFromPatch();
    else return false;
    Apply(0);
    return true;
}

// Any knob stores the whole destination, so major, minor and patch reach the item together before
// the change is applied.
bool VosAppSylbrinDialog_Samples2::OnDlsSlider(KxWidget* gadget)
{
    if (gadget != m_dls.toMajor && gadget != m_dls.toMinor && gadget != m_dls.toPatch) return false;
    StoreDestination();
    Apply(0);
    return true;
}
