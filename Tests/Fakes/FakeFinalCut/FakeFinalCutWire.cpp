/*
 * Carries the line protocol between the fake program and its test side: naming its local server,
 * framing and parsing one JSON object per line, and answering a request from a FakeFinalCutModel.
 * answer dispatches on "op" and replies at once, except that "open" replies only when the model's
 * scripted answer comes and "name" gets no reply while the script hangs.
 */
#include "Tests/Fakes/FakeFinalCut/FakeFinalCutWire.h"

#include "Platform/FinalCutApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace pellimor::test::FakeFinalCutWire {

namespace {

// Builds the element and its subtree recursively from the model; an id the model no longer has
// gives an empty object.
QJsonObject elementJson(const FakeFinalCutModel& model, int id) {
    const std::optional<FakeFinalCutModel::Element> element = model.element(id);
    if (!element)
        return {};
    QJsonObject json{{"id", element->id}, {"role", element->role}};
    if (element->title)
        json.insert("title", *element->title);
    if (element->value)
        json.insert("value", *element->value);
    QJsonArray children;
    for (const int child : element->children)
        children.append(elementJson(model, child));
    json.insert("children", children);
    return json;
}

} // namespace

QString serverPattern() {
    return QStringLiteral("tovlin-fake-finalcut-") + QLatin1String(platform::FinalCutApp::handOverPid);
}

QString serverName(qint64 pid) {
    // Puts the decimal pid in place of every occurrence of the hand-over placeholder in the
    // pattern.
    return serverPattern().replace(QLatin1String(platform::FinalCutApp::handOverPid), QString::number(pid));
}

QByteArray line(const QJsonObject& message) {
    // Compact JSON escapes any newline inside strings, so the appended newline alone ends the
    // message.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> parse(const QByteArray& line) {
    QJsonParseError error{};
    // trimmed drops the line's newline and surrounding whitespace before parsing.
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void answer(FakeFinalCutModel& model, const QJsonObject& request,
            const std::function<void(const QJsonObject&)>& reply) {
    const QString op = request.value("op").toString();
    if (op == QLatin1String("name")) {
        if (!model.hangs())
            reply(QJsonObject{{"name", "Final Cut Pro"}});
        return;
    }
    if (op == QLatin1String("open")) {
        // reply is copied into the callback, so the caller's function object may be gone before
        // the scripted answer comes.
        model.open(request.value("path").toString(), [reply](const std::optional<QString>& error) {
            reply(error ? QJsonObject{{"error", *error}} : QJsonObject{{"ok", true}});
        });
        return;
    }
    if (op == QLatin1String("windows")) {
        QJsonArray windows;
        for (const int window : model.windows())
            windows.append(elementJson(model, window));
        reply(QJsonObject{{"windows", windows}});
        return;
    }
    if (op == QLatin1String("press")) {
        // A missing or non-numeric id reads as 0, which add never hands out, so it gets
        // invalidElement.
        reply(QJsonObject{{"code", model.press(request.value("id").toInt())}});
        return;
    }
    if (op == QLatin1String("log")) {
        reply(QJsonObject{{"log", QJsonArray::fromStringList(model.log())}});
        return;
    }
    reply(QJsonObject{{"error", QStringLiteral("unknown request")}});
}

} // namespace pellimor::test::FakeFinalCutWire
