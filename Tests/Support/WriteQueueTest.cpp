/*
 * Tests WriteQueue, which writes files in the background. Each write takes a callback that
 * produces the bytes, a durability and a Place that decides how a newer write of the same path
 * treats one still queued. Gate parks a write's byte callback until the test releases it, so the
 * writes that follow queue up behind a busy one in a known way. Log records which byte callbacks
 * actually ran, and in what order. The tests cover replacement and ordering, removals and whenDone
 * waits, failure reporting through a callback, and finish() or destruction draining the queue when
 * no pool thread is free.
 */
#include "Support/WriteQueue.h"

#include "Support/WorkPool.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace pellimor;

namespace {

using Place = WriteQueue::Place;
// Each write here skips syncing to disk, since the tests check only order and content.
constexpr auto kUnsynced = AtomicFile::Durability::unsynced;

// Holds whatever waits on it until opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Counts the callers that have entered wait(), so waitUntilReached can tell when a write or
    // pool task is really parked.
    int reached = 0;

    void wait() {
        std::unique_lock lock(mutex);
        ++reached;
        // Wakes waitUntilReached, which waits on the same condition variable as the parked
        // callers.
        opened.notify_all();
        // The predicate covers spurious wakeups. Since open is never reset, once release() runs,
        // every caller already waiting and every later one passes straight through.
        opened.wait(lock, [&] { return open; });
    }
    // With the default count of 1, this returns once at least one caller is parked in wait().
    void waitUntilReached(int count = 1) {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return reached >= count; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

// What the writes encoded, in the order they did: each write's bytes name themselves.
struct Log {
    std::mutex mutex;
    QStringList made;

    // The callback captures this Log, so the Log must outlive every run of it by the queue. It
    // waits on the gate first when one is given, then logs the name and returns it as the file's
    // bytes.
    WriteQueue::Bytes bytes(const QString& name, Gate* gate = nullptr) {
        return [this, name, gate]() -> Result<QByteArray> {
            if (gate)
                gate->wait();
            const std::lock_guard lock(mutex);
            made.append(name);
            return name.toUtf8();
        };
    }
    // Returns a copy taken under the lock, so the test reads a consistent list while writes may
    // still be appending.
    QStringList all() {
        const std::lock_guard lock(mutex);
        return made;
    }
};

// The flag is set by the queue's completion callback, and waitUntil polls it. On failure,
// ASSERT_TRUE returns only from this helper, not from the calling test.
void waitForQueue(WriteQueue& queue) {
    bool done = false;
    queue.whenDone([&done] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
}

} // namespace

TEST(WriteQueue, WritesKeepTheirOrderAndGiveWayToNewerOnesOfTheSameFile) {
    const QString dir = test::TestEnv::freshDir("write-queue-order");
    const QString catalogue = QDir(dir).filePath("catalog.json");
    const QString job = QDir(dir).filePath("scanjob.json");
    WriteQueue queue;
    Log log;
    Gate gate;

    // The first write is held on the disk while the others queue up behind it.
    queue.write(catalogue, log.bytes("catalogue 1", &gate), kUnsynced, Place::inPlace);
    // Waits until catalogue 1's bytes are being produced and held, so the later writes cannot
    // merge into it.
    gate.waitUntilReached();
    // A write that is under way keeps the queue from counting as idle.
    EXPECT_FALSE(queue.idle());
    queue.write(catalogue, log.bytes("catalogue 2"), kUnsynced, Place::inPlace);
    queue.write(job, log.bytes("job 2"), kUnsynced, Place::last);
    // The newer catalogue takes the older's place, ahead of the job that trails it; the newer
    // job drops the older and goes last.
    queue.write(catalogue, log.bytes("catalogue 3"), kUnsynced, Place::inPlace);
    queue.write(job, log.bytes("job 3"), kUnsynced, Place::last);
    gate.release();
    waitForQueue(queue);

    // "catalogue 2" and "job 2" never appear, because a superseded write is dropped before its
    // bytes callback is ever called.
    EXPECT_EQ(log.all(), (QStringList{"catalogue 1", "catalogue 3", "job 3"}));
    EXPECT_EQ(test::readAll(catalogue, "<missing>"), "catalogue 3");
    EXPECT_EQ(test::readAll(job, "<missing>"), "job 3");
    EXPECT_TRUE(queue.idle());
}

TEST(WriteQueue, RemovalsAndWaitsAreNeverOvertaken) {
    const QString dir = test::TestEnv::freshDir("write-queue-remove");
    const QString gone = QDir(dir).filePath("gone.json");
    const QString back = QDir(dir).filePath("back.json");
    const QString kept = QDir(dir).filePath("kept.json");
    WriteQueue queue;
    Log log;
    Gate gate;

    // A gated write to another path keeps the queue busy while the rest are queued.
    queue.write(QDir(dir).filePath("first.json"), log.bytes("first", &gate), kUnsynced, Place::last);
    gate.waitUntilReached();
    // A removal drops the write before it: the file is never written.
    queue.write(gone, log.bytes("gone"), kUnsynced, Place::inPlace);
    // The removal happens after the queued write is dropped, so "gone" is never logged and no file
    // is left.
    queue.remove(gone);
    // A write after a removal never takes the place of one before it.
    queue.write(back, log.bytes("back 1"), kUnsynced, Place::inPlace);
    queue.remove(back);
    // Place::inPlace cannot put "back 2" in the slot of "back 1" ahead of the removal. "back 1" is
    // dropped, the file is removed, and then "back 2" is written.
    queue.write(back, log.bytes("back 2"), kUnsynced, Place::inPlace);
    // What was queued before a wait is done before it, whatever comes after.
    queue.write(kept, log.bytes("kept 1"), kUnsynced, Place::last);
    bool waited = false;
    QStringList seenByWait;
    // The wait snapshots the log when it runs, to show that "kept 1" was written before it.
    queue.whenDone([&] {
        waited = true;
        seenByWait = log.all();
    });
    // This later write with Place::last would drop "kept 1" if no wait stood between them.
    queue.write(kept, log.bytes("kept 2"), kUnsynced, Place::last);
    gate.release();
    // Waits for the barrier first, then drains whatever follows it.
    ASSERT_TRUE(test::waitUntil([&] { return waited; }));
    waitForQueue(queue);

    EXPECT_TRUE(seenByWait.contains("kept 1")) << seenByWait.join(", ").toStdString();
    EXPECT_EQ(log.all(), (QStringList{"first", "back 2", "kept 1", "kept 2"}));
    // No file exists at the removed path.
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_EQ(test::readAll(back, "<missing>"), "back 2");
    EXPECT_EQ(test::readAll(kept, "<missing>"), "kept 2");
}

TEST(WriteQueue, FailuresAreToldAndTheQueueGoesOn) {
    const QString dir = test::TestEnv::freshDir("write-queue-fail");
    const QString blocker = QDir(dir).filePath("blocker");
    // Puts a regular file where the next write needs a folder, so that write fails.
    ASSERT_TRUE(AtomicFile::write(blocker, "a file where a folder should be").ok());
    WriteQueue queue;
    Log log;
    std::mutex mutex;
    QStringList errors;
    // The failure callback may run on the queue's thread, so the list is guarded by a mutex.
    const auto failed = [&](const QString& error) {
        const std::lock_guard lock(mutex);
        errors.append(error);
    };

    queue.write(blocker + "/inside.json", log.bytes("under a file"), kUnsynced, Place::last, failed);
    // The bytes callback fails by itself here, and the queue is expected to pass its message on
    // unchanged.
    queue.write(
        QDir(dir).filePath("bad.json"), [] { return Result<QByteArray>(Failure{"no JSON form"}); }, kUnsynced,
        Place::last, failed);
    queue.write(QDir(dir).filePath("good.json"), log.bytes("good"), kUnsynced, Place::last, failed);
    waitForQueue(queue);

    // The two failures arrive in queue order, and "good" is still written after them.
    ASSERT_EQ(errors.size(), 2);
    // A path failure's message names the path.
    EXPECT_TRUE(errors.at(0).contains(blocker + "/inside.json")) << errors.at(0).toStdString();
    EXPECT_EQ(errors.at(1), "no JSON form");
    EXPECT_EQ(test::readAll(QDir(dir).filePath("good.json"), "<missing>"), "good");
    // The failed write leaves the blocking file's content untouched.
    EXPECT_EQ(test::readAll(blocker, "<missing>"), "a file where a folder should be");
}

TEST(WriteQueue, FinishWritesEverythingEvenWhenNoPoolThreadIsFree) {
    const QString dir = test::TestEnv::freshDir("write-queue-finish");
    // Every thread of the pool is held, so the queue's own task cannot start.
    Gate busy;
    // Parks one task per pool thread, so the pool has no free thread for the queue.
    const int threads = workPool()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        workPool()->start([&busy] { busy.wait(); });
    // Waits until every thread is parked before any write is queued.
    busy.waitUntilReached(threads);
    Log log;
    {
        WriteQueue queue;
        for (int i = 1; i <= 3; ++i)
            queue.write(QDir(dir).filePath(QStringLiteral("file-%1.json").arg(i)),
                        log.bytes(QStringLiteral("file %1").arg(i)), kUnsynced, Place::last);
        // finish() is expected to do the queued writes on this thread and return only when all
        // three are done.
        queue.finish();
        EXPECT_TRUE(queue.idle());
        EXPECT_EQ(log.all(), (QStringList{"file 1", "file 2", "file 3"}));
        // This write is queued after finish(). Leaving the block destroys the queue, which must
        // write it.
        queue.write(QDir(dir).filePath("file-4.json"), log.bytes("file 4"), kUnsynced, Place::last);
        // Going away finishes too.
    }
    // The file exists while the pool is still blocked, so the queue's destructor wrote it itself.
    EXPECT_EQ(test::readAll(QDir(dir).filePath("file-4.json"), "<missing>"), "file 4");
    // Frees the parked tasks and waits for them, since they refer to busy, a local of this test.
    busy.release();
    workPool()->waitForDone();
}
