#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "FinalCut/UpdateRequest.h"
#include "MissingFiles/MissingRequest.h"

#include <functional>

class QWidget;

namespace pellimor {

class Catalog;
class Prompts;

// The one way the main window reaches the tools that open over it: one call per sheet, each
// opening its sheet window-modal over `window` and returning at once (no nested event loop:
// the sheet is shown with QDialog::open()); `done` runs on the main thread once the sheet has
// closed, however it was closed, unless `window` went first. The window keeps the request as
// its question in progress until then.
//
// Main thread only; the catalogue outlives the sheets.
namespace SheetPresenter {

// Free up space, for a snapshot of one library. Its work is owned by the application and
// finishes a run (deletion log, catalogue updates) after the sheet has closed.
void cleanup(QWidget* window, Catalog& catalog, const LibraryInfo& snapshot, std::function<void()> done);
// Missing files, for a request's libraries; the sheet asks its folder and save choices through
// `prompts`. Its work is owned by the application and ends after the sheet has closed.
void missingFiles(QWidget* window, Catalog& catalog, const MissingRequest& request,
                  std::function<Prompts&()> prompts, std::function<void()> done);
// Update libraries, for a request's libraries; `prompts` answers the sheet's folder chooser. A
// sheet with its own updater for each request; it closes only while no run is going.
void update(QWidget* window, Catalog& catalog, const UpdateRequest& request,
            std::function<Prompts&()> prompts, std::function<void()> done);

} // namespace SheetPresenter

} // namespace pellimor
