// Loaded into the program by bench_catalogue_scale (LD_PRELOAD), so that the benchmark learns
// when the program's own window reached each point of its start and of its end, without a
// change to the program: the same probe fits today's build and tomorrow's.
//
// It writes one line per point to the file named by TOVLIN_BENCH_PROBE, as "NAME NANOSECONDS",
// the time on the monotonic clock that the benchmark reads too:
//   application  the application object was made
//   shown        the main window's first Show
//   painted      the first paint of anything in the main window
//   turned       the event loop came round after the first Show (a zero timer posted then)
//   table        the first paint of an item view showing at least TOVLIN_BENCH_PROBE_ROWS rows
//                (the catalogue's libraries, as the browser and the Libraries table show them)
//   hidden       the main window was hidden (its closing; every time)
//   quitting     the application's aboutToQuit
//
// The file is opened for each line and appended to, so a process that ends by a signal has
// still written every line before it.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

void note(const char* name) {
    static const QByteArray path = qgetenv("TOVLIN_BENCH_PROBE");
    if (path.isEmpty())
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %lld\n", name,
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line, size_t(length));
    ::close(fd);
}

class StartProbe final : public QObject {
public:
    explicit StartProbe(QObject* parent)
        : QObject(parent), m_rows(qEnvironmentVariableIntValue("TOVLIN_BENCH_PROBE_ROWS")) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::Paint) ||
            !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        const bool mainWindow = qobject_cast<QMainWindow*>(widget) != nullptr;
        if (type == QEvent::Show && mainWindow && !m_shown) {
            m_shown = true;
            note("shown");
            QTimer::singleShot(0, this, [] { note("turned"); });
        } else if (type == QEvent::Hide && mainWindow) {
            note("hidden");
        } else if (type == QEvent::Paint) {
            if (!m_painted && qobject_cast<QMainWindow*>(widget->window())) {
                m_painted = true;
                note("painted");
            }
            if (!m_table && m_rows > 0) {
                auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
                if (view && view->viewport() == widget && view->model() && view->isVisible() &&
                    view->model()->rowCount() >= m_rows) {
                    m_table = true;
                    note("table");
                }
            }
        }
        return false;
    }

private:
    const int m_rows;
    bool m_shown = false;
    bool m_painted = false;
    bool m_table = false;
};

void install() {
    QCoreApplication* application = QCoreApplication::instance();
    note("application");
    application->installEventFilter(new StartProbe(application));
    QObject::connect(application, &QCoreApplication::aboutToQuit, [] { note("quitting"); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
