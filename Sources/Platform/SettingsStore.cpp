/*
 * Keeps the program's settings as one JSON object in one file, each entry a type and a value, read
 * once at construction and written whole on every change. One mutex guards two maps: m_values
 * holds the entries that decode, m_asRead the JSON of each entry as it was read, so an entry that
 * fails to decode, or is not changed, is written back as that same JSON value. Problems met under
 * the lock are gathered in a vector and reported after it is released, and changed() is emitted
 * last. A file that cannot be read at all is moved aside, or else never saved over.
 */
#include "Platform/SettingsStore.h"

#include "Support/AtomicFile.h"
#include "Support/KeptAside.h"
#include "Support/RegularFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <cmath>
#include <utility>

namespace pellimor::platform {

namespace {

// Each entry is stored as {"type": ..., "value": ...}; dates as ISO 8601 with milliseconds,
// data as base64.
const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");

// These names are the ones decodeEntry() matches; a new Type needs a case in both. The final
// return is reached only for a value outside the enum.
QString typeName(SettingsStore::Type t) {
    switch (t) {
    case SettingsStore::Type::Flag:
        return QStringLiteral("flag");
    case SettingsStore::Type::Integer:
        return QStringLiteral("integer");
    case SettingsStore::Type::Double:
        return QStringLiteral("double");
    case SettingsStore::Type::Text:
        return QStringLiteral("text");
    case SettingsStore::Type::Date:
        return QStringLiteral("date");
    case SettingsStore::Type::Data:
        return QStringLiteral("data");
    }
    return {};
}

// A value, or why the entry cannot be read (a few words for the warning that names it).
struct Decoded {
    std::optional<SettingsStore::Value> value;
    QString why;
};

Decoded unreadable(QString why) {
    return {std::nullopt, std::move(why)};
}

// An entry without a "value" key gives an undefined value, which fails every type check below,
// e.g. "no valid flag".
Decoded decodeEntry(const QJsonValue& json) {
    if (!json.isObject())
        return unreadable(QStringLiteral("not a type and a value"));
    const QJsonObject o = json.toObject();
    const QJsonValue typeJson = o.value(kType);
    if (!typeJson.isString())
        return unreadable(QStringLiteral("no type"));
    const QString t = typeJson.toString();
    const QJsonValue v = o.value(kValue);
    using T = SettingsStore::Type;
    // Built once with the entry's own type name, e.g. "no valid integer".
    const Decoded invalid = unreadable(QStringLiteral("no valid ") + t);
    if (t == QLatin1String("flag"))
        return v.isBool() ? Decoded{SettingsStore::Value{T::Flag, v.toBool()}, {}} : invalid;
    if (t == QLatin1String("integer")) {
        // A number with a fraction, or one beyond 64 bits, parses as a double.
        const QVariant n = v.toVariant();
        bool ok = false;
        const qint64 i = n.toLongLong(&ok);
        if (v.isDouble() && ok && n.typeId() != QMetaType::Double)
            return {SettingsStore::Value{T::Integer, i}, {}};
        return invalid;
    }
    if (t == QLatin1String("double"))
        return v.isDouble() ? Decoded{SettingsStore::Value{T::Double, v.toDouble()}, {}} : invalid;
    if (t == QLatin1String("text"))
        return v.isString() ? Decoded{SettingsStore::Value{T::Text, v.toString()}, {}} : invalid;
    if (t == QLatin1String("date")) {
        // Read dates go to UTC, as setDate() stores them, so the equality test in set() compares
        // like with like.
        const QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!v.isString() || !d.isValid())
            return invalid;
        return {SettingsStore::Value{T::Date, d.toUTC()}, {}};
    }
    if (t == QLatin1String("data")) {
        // Lenient decoding would read damaged base64 as other bytes.
        const QByteArray::FromBase64Result bytes =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // isString() is checked as well because a non-string's toString() is empty, and empty
        // base64 would decode without error to no bytes.
        if (!v.isString() || !bytes)
            return invalid;
        return {SettingsStore::Value{T::Data, *bytes}, {}};
    }
    // An entry of an unknown type still stays in m_asRead and is written back unchanged.
    return unreadable(QStringLiteral("unknown type “") + t + QStringLiteral("”"));
}

// The warning names this many entries at most; a file of thousands would make a line nobody reads.
constexpr int kNamedAtMost = 20;

// The inverse of decodeEntry(); an Integer is written as a qint64 so it carries no fraction, and a
// Date is converted to UTC again.
QJsonValue encodeValue(const SettingsStore::Value& v) {
    using T = SettingsStore::Type;
    switch (v.type) {
    case T::Flag:
        return v.value.toBool();
    case T::Integer:
        return QJsonValue(v.value.toLongLong());
    case T::Double:
        return v.value.toDouble();
    case T::Text:
        return v.value.toString();
    case T::Date:
        return v.value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case T::Data:
        return QString::fromLatin1(v.value.toByteArray().toBase64());
    }
    return {};
}

} // namespace

// The load runs under the lock, but its problems are reported after the lock is released, so no
// sink runs while m_mutex is held.
SettingsStore::SettingsStore(QString file, QObject* parent) : QObject(parent), m_file(std::move(file)) {
    std::vector<ProblemReporter::Problem> problems;
    {
        std::lock_guard lock(m_mutex);
        loadLocked(problems);
    }
    report(problems);
}

void SettingsStore::loadLocked(std::vector<ProblemReporter::Problem>& problems) {
    // A store with no file name reads nothing and saveLocked() writes nothing: settings live only
    // in memory.
    if (m_file.isEmpty())
        return;
    // Only a regular file is read: a pipe at that name would hold the start for good.
    const RegularFile::Contents read = RegularFile::read(m_file);
    // A missing file is the ordinary first start: defaults, with nothing to report.
    if (read.status == RegularFile::Status::missing)
        return;
    // For a file that is there but not readable, the reason comes from RegularFile; the checks
    // below replace it with a JSON reason.
    QString why = read.reason;
    if (read.status == RegularFile::Status::ok) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            why = QStringLiteral("malformed JSON at byte %1: %2").arg(error.offset).arg(error.errorString());
        } else if (!doc.isObject()) {
            why = QStringLiteral("it holds no JSON object");
        } else {
            const QJsonObject root = doc.object();
            QStringList named;
            int notRead = 0;
            for (auto it = root.begin(); it != root.end(); ++it) {
                // Every entry goes into m_asRead, readable or not, so saving keeps it until it is
                // set or removed.
                m_asRead.insert(it.key(), it.value());
                Decoded d = decodeEntry(it.value());
                if (d.value) {
                    m_values.insert(it.key(), *d.value);
                } else if (++notRead <= kNamedAtMost) {
                    named.append(QStringLiteral("“") + it.key() + QStringLiteral("” (") + d.why +
                                 QStringLiteral(")"));
                }
            }
            if (notRead > 0) {
                QString message = QStringLiteral("Settings that could not be read are kept in the file as "
                                                 "they were and read as their defaults: ") +
                                  named.join(QStringLiteral(", "));
                if (notRead > kNamedAtMost)
                    message += QStringLiteral(" and %1 more").arg(notRead - kNamedAtMost);
                problems.push_back({ProblemReporter::Level::warn, QStringLiteral("settings"),
                                    message + QStringLiteral("."), m_file});
            }
            // A parsed object, even one with unreadable entries, is never moved aside: those
            // entries stay in the file.
            return;
        }
    }
    // The first change would save only the defaults and the change over it: the file goes
    // aside first, where the user (or support) can still recover it.
    const QString couldNotRead = QStringLiteral("The settings file could not be read, so the settings start "
                                                "from their defaults");
    // KeptAside::move() answers the path the file was moved to, and the warning names that path,
    // not the old one.
    if (const std::optional<QString> kept = KeptAside::move(m_file)) {
        problems.push_back({ProblemReporter::Level::warn, QStringLiteral("settings"),
                            couldNotRead + QStringLiteral("; it has been kept aside. Reason: ") + why,
                            *kept});
        return;
    }
    // From now on saveLocked() retries the move before any write and refuses to write while the
    // file stays.
    m_unreadableInPlace = true;
    problems.push_back({ProblemReporter::Level::warn, QStringLiteral("settings"),
                        couldNotRead +
                            QStringLiteral("; it could not be moved aside either, so nothing is saved over "
                                           "it. Reason: ") +
                            why,
                        m_file});
}

// Answers the text of a save failure only when the save before did not fail too, so a run of
// failing saves is reported once; after a success the next failure is reported again.
std::optional<QString> SettingsStore::saveLocked(std::vector<ProblemReporter::Problem>& problems) {
    if (m_file.isEmpty())
        return std::nullopt;
    if (m_unreadableInPlace) {
        // Whatever blocked the move at the start may have gone away since.
        if (const std::optional<QString> kept = KeptAside::move(m_file)) {
            m_unreadableInPlace = false;
            problems.push_back(
                {ProblemReporter::Level::warn, QStringLiteral("settings"),
                 QStringLiteral("The settings file that could not be read has been kept aside."), *kept});
        } else if (QFileInfo::exists(m_file) || QFileInfo(m_file).isSymLink()) {
            const bool wasFailing = std::exchange(m_saveFailing, true);
            if (wasFailing)
                return std::nullopt;
            return QStringLiteral(
                "The settings file that could not be read could not be moved aside, so nothing "
                "is saved over it.");
        } else {
            // Someone moved or removed it meanwhile; there is nothing left to protect.
            m_unreadableInPlace = false;
        }
    }
    QJsonObject root;
    // The entries as read come first; a value is added only for keys no longer in m_asRead, that
    // is, those set since the load.
    for (auto it = m_asRead.cbegin(); it != m_asRead.cend(); ++it)
        root.insert(it.key(), it.value());
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (m_asRead.contains(it.key()))
            continue;
        QJsonObject entry;
        entry.insert(kType, typeName(it.value().type));
        entry.insert(kValue, encodeValue(it.value()));
        root.insert(it.key(), entry);
    }
    const Result<void> written =
        AtomicFile::write(m_file, QJsonDocument(root).toJson(QJsonDocument::Indented));
    // m_saveFailing records this save's outcome and the previous one decides whether the failure
    // is answered.
    const bool wasFailing = std::exchange(m_saveFailing, !written.ok());
    if (written.ok() || wasFailing)
        return std::nullopt;
    return written.error();
}

// Problems go out first, then one error for the failed save, which names no path.
void SettingsStore::report(const std::vector<ProblemReporter::Problem>& problems,
                           const std::optional<QString>& saveFailure) {
    for (const ProblemReporter::Problem& problem : problems)
        ProblemReporter::report(problem);
    if (!saveFailure)
        return;
    ProblemReporter::report(
        {ProblemReporter::Level::error, QStringLiteral("settings"),
         QStringLiteral("The settings could not be saved; changes stay in effect until the "
                        "program quits. ") +
             *saveFailure,
         std::nullopt});
}

// The value is copied under the lock; each typed reader below takes the lock through this call
// once.
std::optional<SettingsStore::Value> SettingsStore::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool SettingsStore::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

bool SettingsStore::holds(const QString& key, Type type) const {
    const auto v = value(key);
    return v && v->type == type;
}

bool SettingsStore::flag(const QString& key, bool defaultValue) const {
    const auto v = value(key);
    return v && v->type == Type::Flag ? v->value.toBool() : defaultValue;
}

qint64 SettingsStore::integer(const QString& key, qint64 defaultValue) const {
    const auto v = value(key);
    return v && v->type == Type::Integer ? v->value.toLongLong() : defaultValue;
}

// An Integer also reads as a number: a stored 3 gives 3.0.
double SettingsStore::number(const QString& key, double defaultValue) const {
    const auto v = value(key);
    if (v && v->type == Type::Double)
        return v->value.toDouble();
    if (v && v->type == Type::Integer)
        return double(v->value.toLongLong());
    return defaultValue;
}

QString SettingsStore::text(const QString& key, const QString& defaultValue) const {
    const auto v = value(key);
    return v && v->type == Type::Text ? v->value.toString() : defaultValue;
}

std::optional<QDateTime> SettingsStore::date(const QString& key) const {
    const auto v = value(key);
    if (v && v->type == Type::Date)
        return v->value.toDateTime();
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    const auto v = value(key);
    if (v && v->type == Type::Data)
        return v->value.toByteArray();
    return std::nullopt;
}

void SettingsStore::setFlag(const QString& key, bool v) {
    set(key, {Type::Flag, v});
}
void SettingsStore::setInteger(const QString& key, qint64 v) {
    set(key, {Type::Integer, v});
}
// A value that is not finite is dropped without a save or a changed() signal.
void SettingsStore::setNumber(const QString& key, double v) {
    // JSON has no form for a value that is not finite; such a value is not stored.
    if (!std::isfinite(v))
        return;
    set(key, {Type::Double, v});
}
void SettingsStore::setText(const QString& key, const QString& v) {
    set(key, {Type::Text, v});
}
// Stored in UTC, the form decodeEntry() also gives, so setting the same moment again finds it
// equal and does nothing.
void SettingsStore::setDate(const QString& key, const QDateTime& v) {
    set(key, {Type::Date, v.toUTC()});
}
void SettingsStore::setData(const QString& key, const QByteArray& v) {
    set(key, {Type::Data, v});
}

// Setting a value equal to the stored one neither saves nor emits changed().
void SettingsStore::set(const QString& key, Value v) {
    std::vector<ProblemReporter::Problem> problems;
    std::optional<QString> failure;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key);
        if (it != m_values.end() && *it == v)
            return;
        m_values.emplace(key, std::move(v));
        // Without this the raw entry read from the file would be written instead of the new value;
        // an unreadable entry under this key is replaced too.
        m_asRead.remove(key);
        failure = saveLocked(problems);
    }
    report(problems, failure);
    // Emitted even when the save failed: the new value holds in memory until the program quits.
    Q_EMIT changed(key);
}

void SettingsStore::remove(const QString& key) {
    std::vector<ProblemReporter::Problem> problems;
    std::optional<QString> failure;
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        // When neither map had the key, nothing is saved and no signal is sent.
        held = m_values.remove(key);
        // An entry that could not be read goes too: removing a key asks for its default.
        if (!m_asRead.remove(key) && !held)
            return;
        // The saved file leaves the key out, so it reads as its default next time too.
        failure = saveLocked(problems);
    }
    report(problems, failure);
    // One that could not be read already read as absent: nothing a reader sees has changed.
    if (held)
        Q_EMIT changed(key);
}

} // namespace pellimor::platform
