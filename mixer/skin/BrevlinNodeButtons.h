#pragma once
// Which button and face each node of the composer editor's network view gets
// from the mixer skin, and the factory the editor reaches them through
// (registered at start-up). Message thread.
#include <string>

class BrevlinSkin;
class CellDrawData;
class KxGadget_Button;
class KxWidget;

// The "gemvanecells" key of a node: voices by their type (case ignored),
// fixed nodes by their exact type text; null for a fixed node of another type.
const char* BrevlinNodeSkinKey(const CellDrawData& cell);
// The face (a button skin string): the synth node's patch, the effects and
// global effects nodes' effect texts through the "fxcell" table, else the
// node's "gemvanecells" entry. False when the node gets no button.
bool BrevlinNodeButtonFace(const BrevlinSkin& skin, const CellDrawData& cell, std::string& face);
// Makes the node's button of its class on the view (which paints it: the
// button neither paints in the tree, takes the focus nor the mouse) and hands
// it to the node. Null when the node gets none.
KxGadget_Button* BrevlinCreateNodeButton(KxWidget* view, CellDrawData* cell, const BrevlinSkin& skin);
// Registers the editor's button factory; it uses the context's current skin
// when that is the mixer's (no button otherwise).
void BrevlinRegisterNodeButtons();
