// Linked into the test programs of the ThreadSanitizer build only (TOVLIN_SANITIZE=thread).
//
// Qt's library is not built with ThreadSanitizer, and Qt 6 hands work from one thread to
// another under its own futex-based locks, which ThreadSanitizer cannot see: everything a task
// started on a QThreadPool reads, and everything a call queued to another thread's event loop
// reads, would be reported as a race with the thread that wrote it before the hand-over. This
// file stands in for the hand-overs our code asks Qt for, and tells ThreadSanitizer the order
// Qt gives them: what the starting thread did before the call happens before the task or the
// queued call runs, and what a pool's tasks did happens before its waitForDone() returns. The program defines
// these functions, so calls from our libraries bind here first; each then calls Qt's own.
//
// Nothing else is ordered by this: two tasks on the pool, or a task and the main thread after
// the hand-over, sharing state without a lock or an atomic, are still reported.

#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <dlfcn.h>
#include <functional>
#include <sanitizer/tsan_interface.h>

// In the runtime, not in gcc's copy of its header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

class HandedOverTask final : public QRunnable {
public:
    HandedOverTask(QThreadPool* pool, std::function<void()> function)
        : m_pool(pool), m_function(std::move(function)) {
        __tsan_release(this);
    }
    ~HandedOverTask() override { __tsan_acquire(this); }

    void run() override {
        __tsan_acquire(this);
        m_function();
        m_function = nullptr;
        // What the task did is before Qt frees it and before waitForDone() returns.
        __tsan_release(this);
        __tsan_release(m_pool);
    }

private:
    QThreadPool* const m_pool;
    std::function<void()> m_function;
};

// A queued call, wrapped so that running (or dropping) it on the receiving thread first
// acquires what the calling thread released when it queued it.
class HandedOverCall final : public QtPrivate::QSlotObjectBase {
public:
    explicit HandedOverCall(QtPrivate::QSlotObjectBase* call) : QSlotObjectBase(&impl), m_call(call) {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* wrapper = static_cast<HandedOverCall*>(self);
        __tsan_acquire(wrapper);
        switch (which) {
        case Destroy:
            wrapper->m_call->destroyIfLastRef();
            delete wrapper;
            break;
        case Call:
            wrapper->m_call->call(receiver, args);
            // Qt drops its last hold of the call on either thread (the caller's or the event's,
            // through an atomic count in its own code), after the call: what the call did comes
            // before the drop, wherever that is.
            __tsan_release(wrapper);
            break;
        default:
            if (ret)
                *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_call;
};

template <typename Function> Function qtOwn(const char* symbol) {
    const auto own = reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
    if (!own)
        qFatal("tsan-handoffs: Qt's %s not found", symbol);
    return own;
}

// What Qt does inside a hand-over (its queue, its event, under its own lock) is Qt's own: not
// recorded, so that its event freed on the other side is not taken for a race with its making.
template <typename Call> auto insideQt(Call call) {
    __tsan_ignore_thread_begin();
    auto result = call();
    __tsan_ignore_thread_end();
    return result;
}

} // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    auto* task = new HandedOverTask(this, std::move(functionToRun));
    insideQt([&] {
        start(task, priority);
        return true;
    });
}

bool QThreadPool::tryStart(std::function<void()> functionToRun) {
    auto* task = new HandedOverTask(this, std::move(functionToRun));
    if (insideQt([&] { return tryStart(task); }))
        return true;
    delete task;
    return false;
}

bool QThreadPool::waitForDone(int msecs) {
    using Own = bool (*)(QThreadPool*, int);
    static const Own own = qtOwn<Own>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = own(this, msecs);
    if (done)
        __tsan_acquire(this);
    return done;
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    using Own = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Own own = qtOwn<Own>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    auto* call = new HandedOverCall(slot);
    // A direct or blocking call runs the slot inside; it must be seen.
    const bool runsInside = type == Qt::DirectConnection || type == Qt::BlockingQueuedConnection ||
                            (type == Qt::AutoConnection && object->thread() == QThread::currentThread());
    if (runsInside)
        return own(object, call, type, ret);
    return insideQt([&] { return own(object, call, type, ret); });
}
