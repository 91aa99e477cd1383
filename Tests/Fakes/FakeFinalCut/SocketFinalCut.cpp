/*
 * Connects the platform's accessibility and Final Cut services to fake program processes over
 * their local sockets. request opens one connection per message, writes one line and waits for one
 * reply line within a deadline on the clock in force. SocketAccessibility and SocketElement turn
 * window replies into elements whose press goes back through request. installApp builds an
 * application bundle around the fake executable and its script, and ScopedSocketFinalCut points
 * TOVLIN_FCP_APP at such a bundle and installs these services until it is destroyed.
 */
#include "Tests/Fakes/FakeFinalCut/SocketFinalCut.h"

#include "Platform/Clock.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCut/FakeFinalCutWire.h"
#include "Tests/Fixtures/FixtureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#ifndef TOVLIN_FAKE_FINALCUT
#error "TOVLIN_FAKE_FINALCUT names the fake program"
#endif

namespace pellimor::test {

namespace {

// Error codes of a press, as the Accessibility service gives them.
constexpr int cannotComplete = -25204;

using Clock = std::chrono::nanoseconds;

// An element as the program described it when its window was read; a press goes back to the
// program by the element's number.
class SocketElement final : public platform::AccessibilityElement {
public:
    // Holds a snapshot: attributes do not follow later changes in the program's window, and only
    // press asks the program again.
    SocketElement(qint64 pid, QJsonObject json) : m_pid(pid), m_json(std::move(json)) {}

    std::optional<QVariant> role() const override { return attribute("role"); }
    std::optional<QVariant> title() const override { return attribute("title"); }
    std::optional<QVariant> value() const override { return attribute("value"); }
    // Child elements are built anew from the snapshot on each call, so two calls give different
    // objects for the same element.
    std::optional<QList<platform::AccessibilityElementPtr>> children() const override {
        const QJsonValue children = m_json.value("children");
        if (!children.isArray())
            return std::nullopt;
        return elements(m_pid, children.toArray());
    }
    int press() override {
        const QJsonValue id = m_json.value("id");
        // An element without a numeric id cannot be pressed.
        if (!id.isDouble())
            return FakeFinalCutModel::invalidElement;
        const std::optional<QJsonObject> reply =
            SocketFinalCut::request(m_pid, {{"op", "press"}, {"id", id.toInt()}}, std::chrono::seconds(30));
        // No reply within 30 seconds, or a reply without a numeric code, reads as cannotComplete;
        // a gone element is reported by the program itself as invalidElement.
        if (!reply || !reply->value("code").isDouble())
            return cannotComplete;
        return reply->value("code").toInt();
    }

    static QList<platform::AccessibilityElementPtr> elements(qint64 pid, const QJsonArray& array) {
        QList<platform::AccessibilityElementPtr> list;
        // A non-object item becomes an element with empty JSON, whose attributes are all nothing.
        for (const QJsonValue& item : array)
            list.append(std::make_shared<SocketElement>(pid, item.toObject()));
        return list;
    }

private:
    std::optional<QVariant> attribute(const char* name) const {
        const QJsonValue value = m_json.value(QLatin1String(name));
        // Both a missing key and JSON null count as no attribute.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value.toVariant();
    }

    qint64 m_pid;
    QJsonObject m_json;
};

class SocketAccessibility final : public platform::Accessibility {
public:
    // Reports the permission as granted, whatever the argument, so no settings step is ever
    // needed.
    bool isProcessTrusted(bool) const override { return true; }
    bool openSettings() const override { return false; }
    std::optional<QList<platform::AccessibilityElementPtr>> windows(qint64 pid) const override {
        const std::optional<QJsonObject> reply =
            SocketFinalCut::request(pid, {{"op", "windows"}}, std::chrono::seconds(30));
        // A failed request gives nothing rather than an empty list, so a caller can tell no answer
        // from no windows.
        if (!reply || !reply->value("windows").isArray())
            return std::nullopt;
        return SocketElement::elements(pid, reply->value("windows").toArray());
    }
};

} // namespace

std::optional<QJsonObject> SocketFinalCut::request(qint64 pid, const QJsonObject& message,
                                                   std::chrono::milliseconds deadline) {
    const std::shared_ptr<platform::Clock> clock = platform::services().clock;
    const Clock end = clock->monotonic() + deadline;
    // The waits are short slices of real time, and the deadline is the clock's, so a scaled
    // clock gives up as soon in its own time as the real one would.
    const auto timeLeft = [&] { return clock->monotonic() < end; };
    QLocalSocket socket;
    socket.connectToServer(FakeFinalCutWire::serverName(pid));
    // Waits in 20 ms slices of real time until connected; an unconnected state means no server is
    // listening, which gives up at once instead of at the deadline.
    while (socket.state() != QLocalSocket::ConnectedState) {
        if (!timeLeft() || socket.state() == QLocalSocket::UnconnectedState)
            return std::nullopt;
        socket.waitForConnected(20);
    }
    socket.write(FakeFinalCutWire::line(message));
    // Only a complete line counts, so a reply that arrives in pieces keeps the wait going; a
    // dropped connection gives up.
    while (!socket.canReadLine()) {
        if (!timeLeft() || socket.state() != QLocalSocket::ConnectedState)
            return std::nullopt;
        socket.waitForReadyRead(20);
    }
    // Text after the first line is ignored, since each request is answered by one line.
    return FakeFinalCutWire::parse(socket.readLine());
}

std::shared_ptr<platform::Accessibility> SocketFinalCut::accessibility() {
    return std::make_shared<SocketAccessibility>();
}

std::shared_ptr<platform::FinalCutApp> SocketFinalCut::finalCutApp() {
    return platform::Services::system().finalCut;
}

QString SocketFinalCut::installApp(const QString& folder, const QString& version, const QJsonObject& script) {
    const QString app = QDir(folder).filePath(QStringLiteral("Final Cut Pro.app"));
    fixtures::FixtureFiles::writeFinalCutApp(app, version);
    // The program listens where its information list says, as the system's hand-over expects.
    fixtures::FixtureFiles::writePlist(
        app + QStringLiteral("/Contents/Info.plist"),
        fixtures::PlistValue::dict(
            {{"CFBundleIdentifier", platform::FinalCutApp::bundleIdentifier},
             {"CFBundleName", "Final Cut Pro"},
             {"CFBundleExecutable", "Final Cut Pro"},
             {"CFBundleShortVersionString", version},
             {"CFBundleVersion", version},
             {platform::FinalCutApp::handOverSocketKey, FakeFinalCutWire::serverPattern()}}));
    const QString executable = app + QStringLiteral("/Contents/MacOS/Final Cut Pro");
    // QFile::copy does not overwrite, so an executable from an earlier install is removed first.
    QFile::remove(executable);
    // A failed copy gives an empty path instead of the bundle.
    if (!QFile::copy(QStringLiteral(TOVLIN_FAKE_FINALCUT), executable))
        return {};
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script goes into Resources beside the bundle's other contents, as indented JSON.
    fixtures::FixtureFiles::writeBytes(app + QStringLiteral("/Contents/Resources/fake-finalcut.json"),
                                       QJsonDocument(script).toJson());
    return app;
}

ScopedSocketFinalCut::ScopedSocketFinalCut(const QString& appPath) {
    // A value already set is kept so the destructor can restore it; one that was unset is unset
    // again.
    if (qEnvironmentVariableIsSet("TOVLIN_FCP_APP"))
        m_previousVariable = qgetenv("TOVLIN_FCP_APP");
    qputenv("TOVLIN_FCP_APP", appPath.toUtf8());
    platform::Services services;
    services.finalCut = SocketFinalCut::finalCutApp();
    services.accessibility = SocketFinalCut::accessibility();
    // Only finalCut and accessibility are set here, and the scope keeps them in force until the
    // destructor resets it.
    m_scope = std::make_unique<platform::ScopedServices>(services);
}

ScopedSocketFinalCut::~ScopedSocketFinalCut() {
    const std::shared_ptr<platform::FinalCutApp> app = platform::services().finalCut;
    // Running instances are force-terminated while these services are still in force, before the
    // scope is reset.
    for (const qint64 pid : app->running())
        app->forceTerminate(pid);
    m_scope.reset();
    if (m_previousVariable)
        qputenv("TOVLIN_FCP_APP", *m_previousVariable);
    else
        qunsetenv("TOVLIN_FCP_APP");
}

} // namespace pellimor::test
