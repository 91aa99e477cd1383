// A stand-in for the desktop's file manager, for the reveal's tests on a private bus. It takes
// the name org.freedesktop.FileManager1 on the session bus it is started on
// (DBUS_SESSION_BUS_ADDRESS: the test's own dbus-daemon), prints "ready" once it does, and then
// answers ShowItems as its rules say:
//
//   fake-file-manager1 --log FILE [--answer 'TEXT|MODE'] ...
//
// A call whose first item contains TEXT gets MODE: "show" (answered: the item is shown),
// "fail" (an error answer) or "hold" (no answer until the test calls Release); a call that no
// rule names is shown. Every call is written to the log file, one line each: "ShowItems URI
// startup=ID". Release (interface "app.tovlin.test.FileManager1", on the same path) answers
// every held call as shown, then answers itself.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QList>
#include <QStringList>
#include <cstdio>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

struct Rule {
    QString text;
    QString mode;
};

class FakeFileManager1 final : public QDBusVirtualObject {
public:
    FakeFileManager1(QList<Rule> rules, QString log) : m_rules(std::move(rules)), m_log(std::move(log)) {}

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.path() == kPath && message.interface() == kService &&
            message.member() == QLatin1String("ShowItems")) {
            const QStringList items = message.arguments().value(0).toStringList();
            const QString startup = message.arguments().value(1).toString();
            write(QStringLiteral("ShowItems ") + items.join(u' ') + QStringLiteral(" startup=") + startup);
            const QString mode = modeFor(items.value(0));
            if (mode == QLatin1String("fail"))
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                         QStringLiteral("Scripted failure")));
            else if (mode == QLatin1String("hold"))
                m_held.append(message);
            else
                connection.send(message.createReply());
            return true;
        }
        if (message.path() == kPath && message.member() == QLatin1String("Release")) {
            for (const QDBusMessage& held : std::as_const(m_held))
                connection.send(held.createReply());
            m_held.clear();
            connection.send(message.createReply());
            return true;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("No such method here")));
        return true;
    }

private:
    QString modeFor(const QString& item) const {
        for (const Rule& rule : m_rules) {
            if (item.contains(rule.text))
                return rule.mode;
        }
        return QStringLiteral("show");
    }

    void write(const QString& line) const {
        QFile file(m_log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }

    QList<Rule> m_rules;
    QString m_log;
    QList<QDBusMessage> m_held;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<Rule> rules;
    QString log;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--log")) {
            log = args.at(i + 1);
        } else if (args.at(i) == QLatin1String("--answer")) {
            const QStringList parts = args.at(i + 1).split(u'|');
            if (parts.size() != 2) {
                std::fprintf(stderr, "bad --answer %s\n", qPrintable(args.at(i + 1)));
                return 2;
            }
            rules.append(Rule{parts.at(0), parts.at(1)});
        }
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeFileManager1 service(rules, log);
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &service) || !bus.registerService(kService)) {
        std::fprintf(stderr, "cannot serve on the bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
