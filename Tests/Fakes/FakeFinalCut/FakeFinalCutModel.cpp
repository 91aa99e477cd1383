/*
 * Simulates one Final Cut Pro instance whose every delayed step goes through later(), which drops
 * callbacks queued before the instance ended. Opening a library records it, schedules the scripted
 * answer and, when the library's saved version key is below the script's, schedules the update
 * prompt. The prompt is a tree of numbered elements in m_elements, with buttons in m_actions and
 * each descendant's window in m_windowOf. press runs a button's action, and closeWindow drops a
 * window's whole subtree from all three maps. Pressing Update schedules the library write, any
 * database touches and any follow-up dialog, and end clears every map and emits ended.
 */
#include "Tests/Fakes/FakeFinalCut/FakeFinalCutModel.h"

#include "Catalogue/Reader/LibraryReader.h"
#include "Platform/Clock.h"
#include "Platform/Services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellimor::test {

// Splits on dots, skipping empty pieces, and reads the first two with toInt, which gives 0 for a
// piece that is no number: "11.1" gives {11,1}, "10.4.8" gives {10,4}, "11" gives {11,0}. The pair
// compares first number first, so {10,9} < {11,0}.
std::pair<int, int> fakeVersionKey(const QString& version) {
    const QStringList pieces = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const auto number = [&](int at) { return at < pieces.size() ? pieces.at(at).toInt() : 0; };
    return {number(0), number(1)};
}

namespace {

// cleanPath drops a trailing slash first, so "/x/Lib.fcpbundle/" still gives "Lib".
QString bundleName(const QString& library) {
    QString name = QFileInfo(QDir::cleanPath(library)).fileName();
    if (name.endsWith(QLatin1String(".fcpbundle")))
        name.chop(int(qstrlen(".fcpbundle")));
    return name;
}

// The version text comes from the script, so XML-special characters are escaped before it goes
// into the plist.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Gives the file a modification time later than the one it has, even within one second.
void touch(const QString& path) {
    QFile file(path);
    // Setting the time needs an open file; if it cannot be opened, the file is left as it is.
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QDateTime before = file.fileTime(QFileDevice::FileModificationTime);
    QDateTime at = QDateTime::currentDateTimeUtc();
    // Example: a file stamped 10:00:00.700 and touched at 10:00:00.900 gets 10:00:01.700, so a
    // reader that compares whole seconds still sees a change.
    if (before.isValid() && at < before.addSecs(1))
        at = before.addSecs(1);
    file.setFileTime(at, QFileDevice::FileModificationTime);
}

} // namespace

FakeFinalCutModel::FakeFinalCutModel(FakeFinalCutScript script, QObject* parent)
    : QObject(parent), m_script(std::move(script)) {
    m_log.append(QStringLiteral("launch"));
}

FakeFinalCutModel::~FakeFinalCutModel() = default;

void FakeFinalCutModel::later(int ms, std::function<void()> then) {
    // A wait of an instance that quit meanwhile comes to nothing.
    platform::services().clock->after(std::chrono::milliseconds(ms), this,
                                      [this, life = m_life, then = std::move(then)] {
                                          // end() moves m_life on, so a callback captured under an
                                          // earlier life fails this check and does nothing.
                                          if (life == m_life)
                                              then();
                                      });
}

int FakeFinalCutModel::add(const QString& role, std::optional<QString> title, std::optional<QString> value) {
    // Ids start at 1 and are never reused after their window closes, so a stale id finds nothing
    // instead of a newer element.
    const int id = m_nextId++;
    m_elements.insert(id, Element{id, role, std::move(title), std::move(value), {}});
    return id;
}

void FakeFinalCutModel::open(const QString& library,
                             std::function<void(const std::optional<QString>&)> answer) {
    // An instance that ended ignores the open, and `answer` is never called.
    if (!m_running)
        return;
    m_log.append(QStringLiteral("open ") + library);
    // An error answer leaves the library out of m_libraries and shows no prompt.
    if (m_script.openAnswer == FakeFinalCutScript::OpenAnswer::error) {
        const QString error = m_script.openError;
        later(m_script.openAnswerMs, [answer, error] { answer(error); });
        return;
    }
    // With never, no answer is scheduled, but the library is still recorded and can still prompt.
    if (m_script.openAnswer == FakeFinalCutScript::OpenAnswer::ok)
        later(m_script.openAnswerMs, [answer] { answer(std::nullopt); });
    m_libraries.append(library);
    const std::optional<QString> saved = LibraryReader::fcpVersion(library);
    // A readable saved version prompts only when it is older: "10.6" against a script's "11.1"
    // gives {10,6} < {11,1}, so the prompt comes. An equal or newer version opens quietly, and an
    // unreadable one prompts only with promptUnknownVersion.
    if (saved ? fakeVersionKey(*saved) < fakeVersionKey(m_script.version) : m_script.promptUnknownVersion)
        later(m_script.promptDelayMs, [this, library] { showPrompt(library); });
}

void FakeFinalCutModel::showPrompt(const QString& library) {
    // promptName replaces the derived bundle name in both the log and the text; promptText
    // replaces the whole text.
    const QString name = m_script.promptName.value_or(bundleName(library));
    m_log.append(QStringLiteral("prompt ") + name);
    const QString text = m_script.promptText.value_or(
        QStringLiteral(
            "The library “%1” must be updated before it can be opened in this version of Final Cut Pro.")
            .arg(name));

    // The window itself gets no m_windowOf entry; only its descendants are mapped to it.
    const int window = add(QStringLiteral("AXWindow"), QStringLiteral("Final Cut Pro"));
    int parent = window;
    const auto child = [&](int under, int id) {
        m_elements[under].children.append(id);
        m_windowOf.insert(id, window);
        return id;
    };
    // With extraDepth 2 the path is window, group, group, then the group that holds the text and
    // buttons.
    for (int level = 0; level < m_script.extraDepth; ++level)
        parent = child(parent, add(QStringLiteral("AXGroup")));
    const int group = child(parent, add(QStringLiteral("AXGroup")));
    child(group, add(QStringLiteral("AXStaticText"), std::nullopt, text));
    const auto button = [&](const QString& title, std::function<void()> action) {
        // The omitted button is never created, so its action cannot run.
        if (m_script.omit == title)
            return;
        const int id = child(group, add(QStringLiteral("AXButton"), title));
        m_actions.insert(id, std::move(action));
    };
    button(QStringLiteral("Cancel"), [this, window] {
        m_log.append(QStringLiteral("press Cancel"));
        closeWindow(window);
    });
    // The prompt closes before the update starts, so this button's id is already gone when
    // pressedUpdate runs.
    button(QStringLiteral("Update"), [this, window, library] {
        m_log.append(QStringLiteral("press Update"));
        closeWindow(window);
        pressedUpdate(library);
    });
    // The filler is the window's last child, so a walk from the last child meets it first.
    if (m_script.filler > 0) {
        const int filler = child(window, add(QStringLiteral("AXGroup")));
        for (int i = 0; i < m_script.filler; ++i)
            child(filler, add(QStringLiteral("AXImage")));
    }
    m_windows.append(window);
}

void FakeFinalCutModel::pressedUpdate(const QString& library) {
    if (m_script.touchEveryMs > 0) {
        const QString database = QDir(library).filePath(QStringLiteral("CurrentVersion.flexolibrary"));
        // Touches at each multiple of touchEveryMs up to touchForMs: every 300 for 1000 schedules
        // 300, 600 and 900.
        for (int at = m_script.touchEveryMs; at <= m_script.touchForMs; at += m_script.touchEveryMs)
            later(at, [database] { touch(database); });
    }
    if (m_script.quitDuringUpdate) {
        // With updateMs 2000 the quit lands at 1000; no write is scheduled, and later drops any
        // touches due after the quit.
        later(m_script.updateMs / 2, [this] { end(QStringLiteral("quit during update")); });
        return;
    }
    if (m_script.neverUpdate)
        return;
    later(m_script.updateMs, [this, library] {
        writeNewVersion(library);
        if (m_script.dialogAfterUpdate)
            showAfterUpdateDialog();
    });
}

void FakeFinalCutModel::writeNewVersion(const QString& library) {
    const QString version = m_script.version;
    // QSaveFile replaces the plist only on commit, so a reader never sees it half written.
    QSaveFile list(QDir(library).filePath(QStringLiteral("CurrentVersion.plist")));
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                       "<plist version=\"1.0\">\n<dict>\n\t<key>catalogVersion</key>\n"
                                       "\t<string>%1</string>\n</dict>\n</plist>\n")
                            .arg(escaped(QStringLiteral("Library; %1 (fake)").arg(version)));
    // On any failure nothing more happens, and the database is not touched.
    if (!list.open(QIODevice::WriteOnly) || list.write(xml.toUtf8()) < 0 || !list.commit()) {
        m_log.append(QStringLiteral("update failed ") + library);
        return;
    }
    // The database is touched only after the plist is committed, so its new time marks a finished
    // update.
    touch(QDir(library).filePath(QStringLiteral("CurrentVersion.flexolibrary")));
    m_log.append(QStringLiteral("updated %1 to %2").arg(library, version));
}

void FakeFinalCutModel::showAfterUpdateDialog() {
    const int window = add(QStringLiteral("AXWindow"), QStringLiteral("Final Cut Pro"));
    const int text =
        add(QStringLiteral("AXStaticText"), std::nullopt, QStringLiteral("The library was updated."));
    const int ok = add(QStringLiteral("AXButton"), QStringLiteral("OK"));
    m_elements[window].children = {text, ok};
    m_windowOf.insert(text, window);
    m_windowOf.insert(ok, window);
    m_actions.insert(ok, [this, window] {
        m_log.append(QStringLiteral("press OK"));
        m_holdingDialog = false;
        closeWindow(window);
    });
    // While this is set, requestQuit ignores quit requests; only pressing OK clears it.
    m_holdingDialog = true;
    m_windows.append(window);
}

void FakeFinalCutModel::closeWindow(int window) {
    m_windows.removeAll(window);
    QList<int> gone{window};
    // Walks the subtree with a stack of ids; an id already removed gives an empty Element with no
    // children, so the walk ends.
    while (!gone.isEmpty()) {
        const int id = gone.takeLast();
        gone.append(m_elements.value(id).children);
        m_elements.remove(id);
        m_actions.remove(id);
        m_windowOf.remove(id);
    }
}

std::optional<FakeFinalCutModel::Element> FakeFinalCutModel::element(int id) const {
    const auto found = m_elements.constFind(id);
    if (found == m_elements.cend())
        return std::nullopt;
    // A copy, so the caller's element stays as it was after its window closes.
    return *found;
}

int FakeFinalCutModel::press(int id) {
    // A gone element, or one with no action such as a text or a window, gives invalidElement even
    // when a press error is scripted.
    if (!m_running || !m_actions.contains(id))
        return invalidElement;
    // A scripted error returns before the action runs, so the press changes nothing but the log.
    if (m_script.pressError != 0) {
        m_log.append(QStringLiteral("press failed ") + m_elements.value(id).title.value_or(QString()));
        return m_script.pressError;
    }
    // The action may close the window the button is in.
    const std::function<void()> action = m_actions.value(id);
    action();
    return 0;
}

void FakeFinalCutModel::requestQuit() {
    if (!m_running)
        return;
    m_log.append(QStringLiteral("quit request"));
    // The request is logged before it is ignored, and the instance keeps running.
    if (m_script.ignoreQuit || m_holdingDialog) {
        m_log.append(QStringLiteral("quit ignored"));
        return;
    }
    // Repeated requests each schedule an end, but end returns early once running is false, so only
    // the first to arrive counts.
    later(m_script.quitDelayMs, [this] { end(QStringLiteral("quit")); });
}

void FakeFinalCutModel::forceQuit() {
    // A forced quit ignores both ignoreQuit and a held dialog.
    if (m_running)
        end(QStringLiteral("forced quit"));
}

void FakeFinalCutModel::end(const QString& how) {
    if (!m_running)
        return;
    m_running = false;
    m_log.append(how);
    // Moving the life on drops every wait in flight, so pending open answers are never called.
    ++m_life;
    m_windows.clear();
    m_elements.clear();
    m_actions.clear();
    m_windowOf.clear();
    // Emitted once, after the state is cleared, so a connected slot sees no windows.
    Q_EMIT ended();
}

} // namespace pellimor::test
