#include "Shell/Views/SheetPresenter.h"

#include "FinalCut/Views/UpdateSheet.h"
#include "FreeUpSpace/CleanupController.h"
#include "FreeUpSpace/Views/FreeUpSpaceSheet.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/Views/MissingFilesSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace pellimor::SheetPresenter {

namespace {

// Opens a tool's sheet over its work, which the application owns: the sheet goes when it
// closes, and tells the work so, which then goes once it has nothing left to do.
template <typename Work> void openWith(Work& work, QDialog* sheet, std::function<void()> done) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<Work> held(&work);
    QObject::connect(sheet, &QDialog::finished, sheet, [held, done = std::move(done)] {
        if (held)
            held->close();
        if (done)
            done();
    });
    sheet->open();
    work.start();
}

} // namespace

void cleanup(QWidget* window, Catalog& catalog, const LibraryInfo& snapshot, std::function<void()> done) {
    // The application owns the work, not the sheet: a run outlives a closed sheet.
    auto* controller = new CleanupController(catalog, snapshot, QCoreApplication::instance());
    openWith(*controller, new FreeUpSpaceSheet(*controller, window), std::move(done));
}

void missingFiles(QWidget* window, Catalog& catalog, const MissingRequest& request,
                  std::function<Prompts&()> prompts, std::function<void()> done) {
    // The application owns the work: a search the sheet leaves behind ends on its own.
    auto* controller = new MissingFilesController(catalog, request, QCoreApplication::instance());
    openWith(*controller, new MissingFilesSheet(*controller, std::move(prompts), window), std::move(done));
}

void update(QWidget* window, Catalog& catalog, const UpdateRequest& request,
            std::function<Prompts&()> prompts, std::function<void()> done) {
    auto* sheet = new UpdateSheet(catalog, request, std::move(prompts), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] {
        if (done)
            done();
    });
    sheet->open();
}

} // namespace pellimor::SheetPresenter
