/*
 * Runs the FTP list's transfers and puts their results in place on shared board files. ftpSyncJobs
 * turns table entries into jobs, and FtpList_Sync starts a std::thread that runs work over them.
 * Uploads send a settled snapshot read by readBoardSnapshot through FtpPut. Downloads are fetched
 * with FtpGet on the worker, then posted to the owning thread, where applyDownload replaces the
 * board under its claim. Every posted call carries its run number and does nothing once m_run has
 * moved on; m_abort is shared with the transfers so stop can cut them short.
 */
#include "ftp/FtpSync.h"

#include "board/BoardFile.h"
#include "platform/FileOps.h"
#include "platform/FtpClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QThread>

#include <cerrno>

QList<FtpJob> ftpSyncJobs(const FtpListTable& table)
{
    QList<FtpJob> jobs;
    // The table's last entry is never read, and the first entry with an empty server name ends the
    // list.
    for (int k = 0; k < FtpListSize - 1; ++k) {
        const FtpListEntry& e = table[std::size_t(k)];
        if (e.serverName.isEmpty())
            break;
        FtpJob job;
        job.index = k;
        // upDown 0 means upload; any other value makes a download.
        job.upload = e.upDown == 0;
        job.server = e.serverName;
        job.user = e.userName;
        job.password = e.password;
        job.remotePath = e.serverPath;
        job.boardPath = e.boardFilePath;
        jobs.append(job);
    }
    return jobs;
}

int replaceBoardWithDownload(const QString& boardPath, const QByteArray& bytes, const SharedClaim::Options& waits)
{
    // The claim is held through the check, the read of the old board and the replacement.
    SharedClaim claim(SharedClaim::lockPathFor(boardPath), waits);
    if (const int err = claim.acquire())
        return err;
    // A read-only board (the last download) would refuse the rename on a file
    // server; the new one gets the attribute back.
    if (!BoardFile::isWhole(bytes)) {
        // Bytes that are not a whole board return EBADMSG without touching the board.
        claim.release();
        return EBADMSG;
    }
    int readError = 0;
    QByteArray previous = Fs::readBytes(boardPath, &readError);
    // An unreadable or partial old board is passed as empty bytes, so replaceHeld gets no previous
    // board to keep.
    if (readError || !BoardFile::isWhole(previous))
        previous.clear(); // the ".bak" keeps the last whole board it had
    const bool wasReadOnly = Fs::isReadOnly(boardPath);
    if (wasReadOnly)
        Fs::setReadOnly(boardPath, false);
    const int err = claim.replaceHeld(boardPath, bytes, previous);
    // Read-only is set after a success, and also restored after a failure if the board had it
    // before; a writable board whose replacement failed stays writable.
    if (err == 0 || wasReadOnly)
        Fs::setReadOnly(boardPath, true);
    claim.release();
    return err;
}

bool removeStaleDownload(const QString& boardPath, const SharedClaim::Options& waits, int staleSeconds)
{
    const QString left = boardPath + QStringLiteral(".tmp");
    // When no leftover exists, false is returned without taking the claim.
    if (!Fs::stamp(left).exists)
        return false;
    SharedClaim claim(SharedClaim::lockPathFor(boardPath), waits);
    if (claim.acquire())
        return false;
    // Age is measured against the stamp of the claim's lock path, not the local clock; with 60
    // seconds, a lock stamp of 1000 s and a .tmp stamp of 930 s give 70 s, so it is removed, while
    // 970 s would keep it.
    const qint64 shareNowNs = Fs::stamp(claim.lockPath()).mtimeNs;
    const Fs::FileStamp seen = Fs::stamp(left);
    bool removed = false;
    if (seen.exists && shareNowNs - seen.mtimeNs > qint64(staleSeconds) * 1000000000) {
        Fs::setReadOnly(left, false);
        removed = Fs::remove(left) == 0;
    }
    claim.release();
    return removed;
}

namespace {

// The board is polled every 50 ms; identical whole bytes for 300 ms count as settled, and after 10
// s the read gives up with EAGAIN.
constexpr int kSettledMs = 300;       // whole and unchanged this long: settled
constexpr int kSettlePollMs = 50;
constexpr int kSettleLimitMs = 10000; // then this run leaves the upload out

int readUnderClaim(const QString& boardPath, QByteArray* bytes, const SharedClaim::Options& waits)
{
    SharedClaim claim(SharedClaim::lockPathFor(boardPath), waits);
    const int claimError = claim.acquire();
    // Only a timeout stops the read; any other claim failure reads without the claim, and release
    // happens only when it is held.
    if (claimError == ETIMEDOUT)
        return claimError;
    int err = 0;
    *bytes = Fs::readBytes(boardPath, &err);
    if (claim.isHeld())
        claim.release();
    return err;
}

} // namespace

int readBoardSnapshot(const QString& boardPath, QByteArray* bytes, const SharedClaim::Options& waits,
                      const QByteArray& settled)
{
    QElapsedTimer total, steady;
    total.start();
    QByteArray last;
    for (;;) {
        QByteArray now;
        if (const int err = readUnderClaim(boardPath, &now, waits))
            return err;
        // Bytes equal to a state already seen settled are taken on the first read.
        if (!settled.isEmpty() && now == settled) {
            *bytes = now;
            return 0;
        }
        // A partial read resets the steady timer, and changed bytes restart it. Whole bytes
        // unchanged from 0 ms are taken at the first poll where 300 ms have passed.
        if (!BoardFile::isWhole(now)) {
            steady.invalidate();
        } else if (!steady.isValid() || now != last) {
            last = now;
            steady.start();
        } else if (steady.elapsed() >= kSettledMs) {
            *bytes = now;
            return 0;
        }
        // Read errors return at once; only an unsettled board runs into the limit.
        if (total.elapsed() >= kSettleLimitMs)
            return EAGAIN;
        if (waits.pause)
            waits.pause(kSettlePollMs);
        else
            QThread::msleep(kSettlePollMs);
    }
}

FtpSync::FtpSync(IFtpClient& client, QObject* parent) : QObject(parent), m_client(client)
{
    // Worker claim waits last up to 15 s and pause by sleeping the worker; setClaimWaits replaces
    // both.
    m_workerWaits.maxWaitMs = 15000;
    m_workerWaits.pause = [](int ms) { QThread::msleep(ulong(ms)); };
}

FtpSync::~FtpSync()
{
    stop();
}

bool FtpSync::FtpList_Sync(const FtpListTable& table)
{
    // m_running is cleared only by the posted end-of-run call or by stop, so a call before
    // runFinished arrives returns false even if the thread has ended.
    if (m_running)
        return false;
    join(); // the previous worker has ended already; collect it
    QList<FtpJob> jobs = ftpSyncJobs(table);
    m_running = true;
    m_abort = false;
    // Each run gets a new number, and the worker's posted calls compare against it.
    const int run = ++m_run;
    m_worker = std::thread([this, run, jobs = std::move(jobs)]() mutable { work(run, std::move(jobs)); });
    return true;
}

void FtpSync::work(int run, QList<FtpJob> jobs)
{
    // Boards of this run seen settled: the next upload of the same unchanged
    // board need not wait for it to settle again.
    QHash<QString, QByteArray> settledBoards;
    for (FtpJob& job : jobs) {
        // Abort is checked only between jobs; a transfer under way sees it through the pointer
        // passed to FtpPut or FtpGet.
        if (m_abort)
            break;
        if (job.upload) {
            QByteArray snapshot;
            Outcome out;
            out.index = job.index;
            out.upload = true;
            if (const int err = readBoardSnapshot(job.boardPath, &snapshot, m_workerWaits,
                                                  settledBoards.value(job.boardPath))) {
                out.error = err == EAGAIN ? QStringLiteral("board not settled; left for the next run")
                                          : Fs::errorText(err);
            } else {
                settledBoards.insert(job.boardPath, snapshot);
                out.transferred = FtpPut(m_client, job.server, job.user, job.password, job.remotePath, snapshot,
                                         &out.error, &m_abort);
            }
            // Outcomes reach entryDone on the owner's thread, and are dropped if stop or a new run
            // has changed m_run.
            QMetaObject::invokeMethod(
                this, [this, run, out] {
                    if (run == m_run)
                        Q_EMIT entryDone(out);
                },
                Qt::QueuedConnection);
        } else {
            // The result is ignored; the download goes ahead either way.
            removeStaleDownload(job.boardPath, m_workerWaits);
            QByteArray bytes;
            QString error;
            const bool ok = FtpGet(m_client, job.server, job.user, job.password, job.remotePath, &bytes, &error, &m_abort);
            QMetaObject::invokeMethod(
                this, [this, run, job, bytes = std::move(bytes), error, ok] {
                    if (run == m_run)
                        applyDownload(job, bytes, error, ok);
                },
                Qt::QueuedConnection);
        }
    }
    // Posted after every outcome of the run, so runFinished arrives after all of them.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run != m_run)
                return;
            m_running = false;
            Q_EMIT runFinished();
        },
        Qt::QueuedConnection);
}

void FtpSync::applyDownload(const FtpJob& job, const QByteArray& bytes, const QString& error, bool ok)
{
    Outcome out;
    out.index = job.index;
    out.transferred = ok;
    out.error = error;
    // A failed or aborted transfer leaves the board alone and applyError at 0.
    if (ok && !m_abort)
        out.applyError = replaceBoardWithDownload(job.boardPath, bytes);
    Q_EMIT entryDone(out);
}

void FtpSync::stop()
{
    // Abort is set first so that join does not wait for the remaining jobs.
    m_abort = true;
    join();
    // Raised after join, so every call the worker already posted finds a different run number and
    // returns.
    ++m_run; // what the ended worker still posted is dropped
    m_running = false;
}

void FtpSync::join()
{
    if (m_worker.joinable())
        m_worker.join();
}
