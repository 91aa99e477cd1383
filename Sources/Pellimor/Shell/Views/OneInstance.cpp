#include "Shell/Views/OneInstance.h"

#include "Shell/HandedStart.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/PellimorApp.h"
#include "Widgets/Prompts.h"

#include <QApplication>
#include <QObject>
#include <QWidget>
#include <utility>

namespace pellimor::OneInstance {

namespace {

using SingleInstance::Outcome;
using SingleInstance::Request;
using SingleInstance::Server;

void bringForward(PellimorApp& app) {
    MainWindow& window = app.mainWindow();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    // A question open over the window is what comes forward, so the user sees what the later
    // start waits for; the window is never put in front of it.
    if (QWidget* question = QApplication::activeModalWidget()) {
        question->raise();
        question->activateWindow();
        return;
    }
    app.showMainWindow();
}

// A request waiting for the window to be free for it; it goes once carried out, or once its
// start has gone.
class Waiting final : public QObject {
public:
    Waiting(PellimorApp& app, Request request, Server::Answer answer)
        : QObject(&app.mainContent()), m_app(app), m_request(std::move(request)),
          m_answer(std::move(answer)) {
        // Tried again on a later turn, never inside the answered question's own handling.
        const MainContent* content = &app.mainContent();
        connect(content, &MainContent::startedUp, this, &Waiting::tryLater, Qt::QueuedConnection);
        connect(content, &MainContent::questionsAnswered, this, &Waiting::tryLater, Qt::QueuedConnection);
    }

    // True when it is done with.
    bool tryNow() {
        if (!m_answer.stillAsked())
            return true;
        const MainContent& content = m_app.mainContent();
        if (!content.hasStartedUp())
            return false;
        if (content.questionOpen()) {
            if (!m_told) {
                m_told = true;
                m_answer.waiting();
                bringForward(m_app);
            }
            return false;
        }
        const Outcome outcome = HandedStart::carryOut(m_app.catalog(), m_request);
        bringForward(m_app);
        m_answer(outcome);
        return true;
    }

private:
    void tryLater() {
        if (tryNow())
            deleteLater();
    }

    PellimorApp& m_app;
    const Request m_request;
    const Server::Answer m_answer;
    bool m_told = false;
};

} // namespace

void serve(PellimorApp& app, const Request& request, const Server::Answer& answer) {
    auto* waiting = new Waiting(app, request, answer);
    if (waiting->tryNow())
        delete waiting;
}

bool openHereAnyway(Prompts& prompts, const QString& dataFolder, const SingleInstance::Claim& claim,
                    const QDateTime& now) {
    const SingleInstance::ForeignQuestion question = SingleInstance::foreignQuestion(dataFolder, claim, now);
    // Opening it here removes another computer's lock: never what Return does.
    const std::optional<QString> answer =
        prompts.confirm(question.title, question.message,
                        {{question.openTitle, false, true, false}, {question.quitTitle, true, false, false}},
                        Prompts::Style::warning);
    return answer == question.openTitle;
}

} // namespace pellimor::OneInstance
