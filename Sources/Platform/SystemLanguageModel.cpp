/*
 * Sends chat-completion requests to a model server whose address comes from the setup or the
 * environment, but only once that address proves to name a loopback host. root() turns the address
 * into an API root through apiRoot() and reports a refused address once, guarded by m_mutex.
 * availability() probes "/models" and stores the first listed model id in m_model, which respond()
 * later copies into its request body. Both go through exchange(), which runs one blocking request
 * in a local event loop cut short by a timer. An unset or refused address ends either call before
 * any network request.
 */
#include "Platform/SystemLanguageModel.h"

#include "Platform/ProblemReporter.h"
#include "Platform/SystemServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace pellimor::platform {

namespace {

// Read by address() only when the setup carries no address of its own.
const char* const addressVariable = "TOVLIN_MODEL_URL";

// What one HTTP exchange with the server came to.
struct Exchange {
    int status = 0;  // the HTTP status; 0 when no answer came
    QByteArray body; // the answer's body
    QString error;   // why no usable answer came; empty when one did
};

// Shows a limit in seconds with at most three significant digits, e.g. 2000 ms gives "2", 1500 ms
// gives "1.5" and 120000 ms gives "120".
QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0, 'g', 3);
}

// One request, answered or given up on within `limit`. A redirect is never followed: the
// place it points at may not be this computer.
Exchange exchange(const QUrl& url, const QByteArray* postBody, std::chrono::milliseconds limit) {
    Exchange result;
    // The network manager and the event loop need a QCoreApplication; without one the result holds
    // only this error and status 0.
    if (!QCoreApplication::instance()) {
        result.error = QStringLiteral("the language model cannot be asked without an application object");
        return result;
    }
    // A fresh manager per call shares no connection, cookie or cache with other calls or threads,
    // and the reply, its child, goes with it at return.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    // The redirect policy is set on both the manager and the request; a 3xx answer then falls
    // outside 200..299 and comes back as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Every request goes to the server, and nothing of the answer is kept in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = nullptr;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = manager.post(request, *postBody);
    } else {
        reply = manager.get(request);
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    // On the deadline timedOut is set and the reply aborted before the loop ends, so the status
    // handling below is skipped.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(limit);
    // A reply that has already finished will not signal again, so the loop runs only while it is
    // still pending.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (timedOut) {
        result.error = QStringLiteral("the language model did not answer within %1 s").arg(seconds(limit));
        return result;
    }
    // No HTTP status at all (refused connection, unknown host) gives 0 and the "could not be
    // reached" text; any other non-2xx status, e.g. 404, names itself. The body is kept either
    // way, so the caller can read a server's error message.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    if (result.status == 0)
        result.error =
            QStringLiteral("the language model could not be reached (%1)").arg(reply->errorString());
    else if (result.status < 200 || result.status > 299)
        result.error = QStringLiteral("the language model answered with HTTP status %1").arg(result.status);
    return result;
}

// The message of an OpenAI-style error body ({"error": {"message": ...}} or {"error": "..."}).
QString errorMessage(const QByteArray& body) {
    // A body that is not JSON or has no "error" key yields an empty string, which respond() takes
    // as no detail.
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    if (error.isString())
        return error.toString();
    return error.toObject().value(QStringLiteral("message")).toString();
}

} // namespace

SystemLanguageModel::SystemLanguageModel() : SystemLanguageModel(Setup{}) {}

SystemLanguageModel::SystemLanguageModel(Setup setup) : m_setup(std::move(setup)) {}

std::optional<QString> SystemLanguageModel::apiRoot(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("::1") &&
        host != QLatin1String("localhost"))
        return std::nullopt;
    QUrl root = url;
    root.setQuery(QString());
    root.setFragment(QString());
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    root.setPath(path.isEmpty() ? QStringLiteral("/v1") : path);
    return root.toString();
}

QString SystemLanguageModel::address() const {
    // A setup address, even an empty one, takes precedence over the environment variable.
    return (m_setup.address ? *m_setup.address : qEnvironmentVariable(addressVariable)).trimmed();
}

std::optional<QString> SystemLanguageModel::root() {
    const QString address = this->address();
    if (address.isEmpty())
        return std::nullopt;
    if (std::optional<QString> api = apiRoot(address))
        return api;
    // The address goes into m_refused before the lock is released, so two threads cannot both
    // report it, and the report is made with the mutex no longer held.
    QMutexLocker lock(&m_mutex);
    if (!m_refused.contains(address)) {
        m_refused.insert(address);
        lock.unlock();
        ProblemReporter::report({ProblemReporter::Level::warn, QStringLiteral("manual-answers"),
                                 QStringLiteral("The language model address \"%1\" is not on this computer "
                                                "(127.0.0.1, ::1 or localhost), so it is not used: questions "
                                                "and the manual's text never leave the computer.")
                                     .arg(address),
                                 std::nullopt});
    }
    return std::nullopt;
}

// Does all of root()'s work, so asking may report a refused address.
bool SystemLanguageModel::configured() {
    return root().has_value();
}

// The trimmed address only when it passes apiRoot(); empty otherwise.
QString SystemLanguageModel::serverAddress() {
    return configured() ? address() : QString();
}

LanguageModel::Availability SystemLanguageModel::availability() {
    const std::optional<QString> api = root();
    if (!api)
        return Availability::unsupported;
    // The model list is where a server names the model it has loaded, but servers that only
    // chat have no such route: any answer at all, an error or a missing route included, shows
    // the server is there, and its chat answer says the rest.
    const Exchange probe = exchange(QUrl(*api + QStringLiteral("/models")), nullptr, m_setup.probeLimit);
    // Only status 0 (timeout, unreachable) counts as not answering; a 404 from a server without
    // the route still makes the model available.
    if (probe.status == 0)
        return Availability::notAnswering;
    // Servers that hold several models want one named; the first one listed is the loaded one.
    QString model;
    // Only a 2xx probe is searched for models; any other answer leaves model empty.
    if (probe.error.isEmpty()) {
        const QJsonArray models =
            QJsonDocument::fromJson(probe.body).object().value(QStringLiteral("data")).toArray();
        if (!models.isEmpty())
            model = models.first().toObject().value(QStringLiteral("id")).toString();
    }
    QMutexLocker lock(&m_mutex);
    // Overwritten on every probe that got an answer, empty included, so a later respond() then
    // sends no "model" field.
    m_model = model;
    return Availability::available;
}

Result<QString> SystemLanguageModel::respond(const QString& instructions, const QString& prompt,
                                             double temperature) {
    const std::optional<QString> api = root();
    if (!api)
        return Failure{QStringLiteral("no language model is set up on this computer")};
    QJsonObject body;
    {
        // The lock is held only to copy m_model, which availability() may rewrite on another
        // thread.
        QMutexLocker lock(&m_mutex);
        if (!m_model.isEmpty())
            body.insert(QStringLiteral("model"), m_model);
    }
    body.insert(QStringLiteral("messages"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                       {QStringLiteral("content"), instructions}},
                           QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), prompt}}});
    body.insert(QStringLiteral("temperature"), temperature);
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const Exchange answer =
        exchange(QUrl(*api + QStringLiteral("/chat/completions")), &bytes, m_setup.answerLimit);
    if (!answer.error.isEmpty()) {
        const QString detail = errorMessage(answer.body);
        // The server's own message is appended when it gives one, e.g. "the language model
        // answered with HTTP status 500: <its message>".
        return Failure{detail.isEmpty() ? answer.error : answer.error + QStringLiteral(": ") + detail};
    }
    // Each step yields an empty value when its key or element is missing, so a malformed reply
    // ends at a non-string value instead of failing part-way; only the first choice is read.
    const QJsonValue content = QJsonDocument::fromJson(answer.body)
                                   .object()
                                   .value(QStringLiteral("choices"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    if (!content.isString())
        return Failure{QStringLiteral("the language model's reply holds no answer")};
    return content.toString();
}

std::shared_ptr<LanguageModel> makeSystemLanguageModel() {
    // Uses the default Setup, so the address comes from TOVLIN_MODEL_URL.
    return std::make_shared<SystemLanguageModel>();
}

} // namespace pellimor::platform
