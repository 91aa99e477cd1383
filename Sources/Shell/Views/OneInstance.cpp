/*
 * Serves the requests that later starts of the program hand over, and asks about catalogue locks
 * written on another computer. A Handover listens on the held claim's socket from construction and
 * keeps each request with its answer until serveFrom() supplies the application; after that it
 * passes them straight to serve(). serve() tries each request at once through a Waiting object. A
 * Waiting that cannot act yet stays alive, parented to the main content, and tries again on a
 * later turn after each startedUp or questionsAnswered signal. claimAsking() keeps asking
 * openHereAnyway() while the claim stays foreign, and tell() writes the closing line of a start
 * that stops.
 */
#include "Shell/Views/OneInstance.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Shell/HandedStart.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/PellimorApp.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/Prompts.h"

#include <QApplication>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace pellimor::OneInstance {

namespace {

using SingleInstance::Outcome;
using SingleInstance::Request;
using SingleInstance::Server;

void bringForward(PellimorApp& app) {
    MainWindow& window = app.mainWindow();
    // Clears only the minimised bit, so a maximised or full-screen state survives.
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
    // Parented to the main content, so a request that is never carried out goes when the content
    // does.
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
        // The asking start has given up; returning true lets the caller drop the request without
        // answering it.
        if (!m_answer.stillAsked())
            return true;
        const MainContent& content = m_app.mainContent();
        // Nothing happens before the window has acted on its own arguments; startedUp brings the
        // retry.
        if (!content.hasStartedUp())
            return false;
        if (content.questionOpen()) {
            // m_told means the asking start hears "waiting" only once, however often
            // questionsAnswered fires while a question is still open.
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
        // Deleted on a later turn rather than at once, because this runs inside one of its own
        // slots.
        if (tryNow())
            deleteLater();
    }

    PellimorApp& m_app;
    const Request m_request;
    const Server::Answer m_answer;
    bool m_told = false;
};

// Later starts will not reach this one: said in the error log and on standard error.
void cannotBeReached(const QString& why) {
    const QString line = QStringLiteral("Later starts of Tovlin on this catalogue can't reach this one (") +
                         why + QStringLiteral("); they will say the catalogue is in use.");
    ErrorLog::log(ErrorLog::Level::warn, QStringLiteral("start"), line);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace

void serve(PellimorApp& app, const Request& request, const Server::Answer& answer) {
    // Only a request that must wait stays alive, owned by the main content; one finished at once
    // is deleted here.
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
    // A dismissed dialog has no answer, and nullopt never equals openTitle, so it counts as not
    // opening, just as Quit does.
    return answer == question.openTitle;
}

std::optional<SingleInstance::Claim> claimAsking(SingleInstance::Claim claim, const QString& dataFolder,
                                                 const Request& request, const SingleInstance::Notice& notice,
                                                 int& status) {
    using SingleInstance::Claim;
    // Each new claim may again name a foreign lock, so the user is asked again until the claim is
    // of another kind or they decline.
    while (claim.kind == Claim::Kind::foreign) {
        DialogPrompts prompts(nullptr);
        if (!openHereAnyway(prompts, dataFolder, claim))
            break;
        claim = SingleInstance::claim(dataFolder, request, {}, claim.shownLock, notice);
    }
    // The claim the loop ended with decides whether this start stops here; if it does, the user is
    // told and status carries the exit code.
    if (const std::optional<SingleInstance::Ending> ending = SingleInstance::ending(claim, dataFolder)) {
        tell(*ending);
        status = ending->status;
        return std::nullopt;
    }
    return claim;
}

void tell(const SingleInstance::Ending& ending) {
    const QByteArray bytes = ending.line.toUtf8() + '\n';
    std::FILE* stream = ending.standardError ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed so the line is out before the process exits with the given status.
    std::fflush(stream);
}

Handover::Handover(const SingleInstance::Claim& held)
    : m_server([this](const Request& handed, const Server::Answer& answer) {
          if (m_app)
              serve(*m_app, handed, answer);
          else
              m_early.append({handed, answer});
      }) {
    // A failure to listen that happens later is reported the same way as a failed first attempt.
    QObject::connect(&m_server, &Server::cannotListen, &m_server, cannotBeReached);
    const Result<void> listening =
        held.socketPath.isEmpty() ? Result<void>(Failure{held.error}) : m_server.listen(held.socketPath);
    if (!listening)
        cannotBeReached(listening.error());
}

void Handover::serveFrom(PellimorApp& app) {
    // Set before the backlog is served, so anything that arrives from now on goes straight to
    // serve().
    m_app = &app;
    for (const auto& [handed, answer] : std::as_const(m_early))
        serve(app, handed, answer);
    m_early.clear();
}

} // namespace pellimor::OneInstance
