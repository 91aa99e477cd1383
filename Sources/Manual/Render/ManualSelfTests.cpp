/*
 * Runs the manual's self-tests, markdown rendering and then search, creating an offscreen GUI
 * application first when none exists yet.
 */
#include "Manual/Render/ManualSelfTests.h"

#include "Manual/ManualSearch.h"
#include "Manual/Render/MarkdownLayout.h"

#include <QGuiApplication>
#include <memory>

namespace pellimor::ManualSelfTests {

int run(const std::function<void(const QString&)>& print) {
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QGuiApplication keeps argc by reference for its whole life.
        static int argc = 1;
        static char name[] = "tovlin";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    // A rendering failure stops the run before search is tested.
    if (!MarkdownHTML::selfTest(print))
        return 1;
    return ManualSearch::selfTest(print) ? 0 : 1;
}

} // namespace pellimor::ManualSelfTests
