#pragma once
// The mixer's hooks of the cell content dialog and the content chooser
// (BrevlinDialogOpeners::cellContent and itemSelector). Message thread.
#include <cstdint>

class VosAppBrevlin;
struct BrevlinCellContentRequest;

// The content dialog on the application for the selected cell.
bool BrevlinOpenContentDialog(VosAppBrevlin* app, const BrevlinCellContentRequest& request);
// Mode 3: the content chooser for the selected cell, reporting to the mixer;
// other modes open nothing.
bool BrevlinOpenItemSelector(VosAppBrevlin* app, int32_t mode);
