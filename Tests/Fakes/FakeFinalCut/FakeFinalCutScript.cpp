/*
 * Reads a FakeFinalCutScript from JSON and writes one back. Each key is read by a helper that
 * keeps the default when the key is absent and fails with a message when it has the wrong kind;
 * the && chain stops at the first failure, so that message is left in `error`. Keys whose text
 * needs checking, openAnswer and omit, are read into locals and checked after the chain. toJson
 * writes keys back in the forms fromJson accepts.
 */
#include "Tests/Fakes/FakeFinalCut/FakeFinalCutScript.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace pellimor::test {

namespace {

// Sets the message only when the caller asked for one, and returns false so a reader can return it
// directly.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

bool readInt(const QJsonObject& object, const char* key, int& into, QString* error) {
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent key keeps the default; an explicit null is not undefined, so it fails as the wrong
    // kind.
    if (value.isUndefined())
        return true;
    // Accepts any JSON number from 0 to 1e9, which fits an int, and truncates: 2.9 gives 2, while
    // -1 and 1e10 fail.
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 1e9)
        return fail(error, QStringLiteral("“%1” must be a number of 0 or more").arg(QLatin1String(key)));
    into = int(value.toDouble());
    return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& into, QString* error) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isBool())
        return fail(error, QStringLiteral("“%1” must be true or false").arg(QLatin1String(key)));
    into = value.toBool();
    return true;
}

bool readText(const QJsonObject& object, const char* key, std::optional<QString>& into, QString* error) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return fail(error, QStringLiteral("“%1” must be a text").arg(QLatin1String(key)));
    // `into` is set only for a present string, so an absent key leaves it as it was.
    into = value.toString();
    return true;
}

} // namespace

// Only the keys named here are read; any other key is ignored.
std::optional<FakeFinalCutScript> FakeFinalCutScript::fromJson(const QJsonObject& object, QString* error) {
    FakeFinalCutScript script;
    std::optional<QString> version;
    std::optional<QString> answer;
    std::optional<QString> omit;
    std::optional<QString> launchLog;
    // The first key that fails stops the reading, and its message is the one reported.
    const bool read =
        readText(object, "version", version, error) && readText(object, "openAnswer", answer, error) &&
        readInt(object, "openAnswerMs", script.openAnswerMs, error) &&
        readInt(object, "promptDelayMs", script.promptDelayMs, error) &&
        readText(object, "promptName", script.promptName, error) &&
        readText(object, "promptText", script.promptText, error) &&
        readBool(object, "promptUnknownVersion", script.promptUnknownVersion, error) &&
        readText(object, "omit", omit, error) && readInt(object, "extraDepth", script.extraDepth, error) &&
        readInt(object, "filler", script.filler, error) &&
        readInt(object, "updateMs", script.updateMs, error) &&
        readInt(object, "touchEveryMs", script.touchEveryMs, error) &&
        readInt(object, "touchForMs", script.touchForMs, error) &&
        readBool(object, "neverUpdate", script.neverUpdate, error) &&
        readBool(object, "quitDuringUpdate", script.quitDuringUpdate, error) &&
        readBool(object, "dialogAfterUpdate", script.dialogAfterUpdate, error) &&
        readBool(object, "ignoreQuit", script.ignoreQuit, error) &&
        readInt(object, "quitDelayMs", script.quitDelayMs, error) &&
        readBool(object, "hang", script.hang, error) && readText(object, "launchLog", launchLog, error);
    if (!read)
        return std::nullopt;
    // Read outside the chain because press error codes are negative, which readInt refuses.
    const QJsonValue pressError = object.value(QLatin1String("pressError"));
    if (!pressError.isUndefined()) {
        if (!pressError.isDouble()) {
            fail(error, QStringLiteral("“pressError” must be a number"));
            return std::nullopt;
        }
        script.pressError = pressError.toInt();
    }
    if (version)
        script.version = *version;
    // An absent launchLog becomes an empty text.
    script.launchLog = launchLog.value_or(QString());
    if (answer) {
        if (*answer == QLatin1String("ok")) {
            script.openAnswer = OpenAnswer::ok;
        } else if (*answer == QLatin1String("never")) {
            script.openAnswer = OpenAnswer::never;
        } else if (answer->startsWith(QLatin1String("error:"))) {
            script.openAnswer = OpenAnswer::error;
            script.openError = answer->mid(6);
        } else {
            fail(error, QStringLiteral("“openAnswer” must be “ok”, “never” or “error:” and a text"));
            return std::nullopt;
        }
    }
    if (omit) {
        // Only the two titles the prompt's buttons have are allowed.
        if (*omit != QLatin1String("Update") && *omit != QLatin1String("Cancel")) {
            fail(error, QStringLiteral("“omit” must be “Update” or “Cancel”"));
            return std::nullopt;
        }
        script.omit = *omit;
    }
    return script;
}

std::optional<FakeFinalCutScript> FakeFinalCutScript::fromJson(const QByteArray& json, QString* error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // A syntax error reports Qt's parse message; valid JSON that is not an object gets its own
    // message.
    if (!document.isObject()) {
        fail(error, parse.error != QJsonParseError::NoError
                        ? parse.errorString()
                        : QStringLiteral("the script must be a JSON object"));
        return std::nullopt;
    }
    return fromJson(document.object(), error);
}

QJsonObject FakeFinalCutScript::toJson() const {
    // Every plain field is written, defaults included, so reading the result back gives the same
    // values.
    QJsonObject object{{"version", version},
                       {"openAnswerMs", openAnswerMs},
                       {"promptDelayMs", promptDelayMs},
                       {"promptUnknownVersion", promptUnknownVersion},
                       {"extraDepth", extraDepth},
                       {"filler", filler},
                       {"pressError", pressError},
                       {"updateMs", updateMs},
                       {"touchEveryMs", touchEveryMs},
                       {"touchForMs", touchForMs},
                       {"neverUpdate", neverUpdate},
                       {"quitDuringUpdate", quitDuringUpdate},
                       {"dialogAfterUpdate", dialogAfterUpdate},
                       {"ignoreQuit", ignoreQuit},
                       {"quitDelayMs", quitDelayMs},
                       {"hang", hang}};
    // An error answer is written as "error:" followed by its text, the form fromJson splits.
    object.insert("openAnswer", openAnswer == OpenAnswer::ok      ? QStringLiteral("ok")
                                : openAnswer == OpenAnswer::never ? QStringLiteral("never")
                                                                  : QStringLiteral("error:") + openError);
    if (promptName)
        object.insert("promptName", *promptName);
    if (promptText)
        object.insert("promptText", *promptText);
    // An empty omit or launchLog is left out, and reading the result back gives empty again.
    if (!omit.isEmpty())
        object.insert("omit", omit);
    if (!launchLog.isEmpty())
        object.insert("launchLog", launchLog);
    return object;
}

} // namespace pellimor::test
