#include "board/BoardAccess.h"

#include "board/BoardFile.h"
#include "board/BoardPathPolicy.h"
#include "platform/Paths.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"
#include "platform/WorkThread.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

#include <cerrno>

namespace {

constexpr int kWaitMs = 100;          // the wait while a board is empty or cut short
constexpr int kRestoreAttempt = 50;   // the attempt that falls back to ".bak"
constexpr int kMaxAttempts = 100;     // after that, the damaged-board message
constexpr int kMaxRounds = 100;       // re-reads of one cycle before giving up
constexpr int kBriefMissingTries = 3; // a missing file is looked at again this often
constexpr int kBriefMissingMs = 30;
// A board that looks half written (no line end after its last line, or fewer
// rows than this copy's last read of it) is taken only once its bytes have not
// changed for kSettledMs: an older copy rewrites the board line by line without
// a claim, and can stop at a line boundary. It is looked at every
// kHalfWrittenPollMs, and given up as damaged after kHalfWrittenLimitMs.
constexpr int kSettledMs = 3000;
constexpr int kHalfWrittenPollMs = 20;
constexpr int kHalfWrittenLimitMs = 20000;

const QString kProcWrite = QStringLiteral("(Ikifile_Write)");

void pauseFor(const SharedClaim::Options& waits, int ms)
{
    if (waits.pause)
        waits.pause(ms);
    else
        SharedClaim::waitLettingEventsRun(ms);
}

bool isMissing(int err)
{
    // As FileExists: a file that cannot be opened for reading does not exist.
    return err == ENOENT || err == ENOTDIR || err == EISDIR || err == EACCES || err == EPERM;
}

// The file server does not answer (a share that went away, a network down):
// waiting a few seconds more helps no one.
bool isUnreachable(int err)
{
    switch (err) {
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENETDOWN:
    case ENETUNREACH:
    case ESTALE:
        return true;
    default:
        return false;
    }
}

// A step on the board failed because the file server does not answer. ESTALE
// is left out: the replace answers it when the board changed under it.
bool outage(int err)
{
    return err != ESTALE && isUnreachable(err);
}

// A claim that could not be had within the wait: when another copy holds it
// (kept alive all along), the box says so and who, rather than leave the user
// with an error number.
void reportClaimError(AppContext& ctx, const QString& path, const QString& lock, int err)
{
    QString heldBy;
    if (err == ETIMEDOUT && Fs::isDir(lock)) {
        const QString host = SharedClaim::holderHostName(lock);
        heldBy = (host.isEmpty() ? QStringLiteral("他のPorlune") : QStringLiteral("他のPorlune（%1）").arg(host))
            + QStringLiteral("がこの掲示板を使用中です。しばらくしてからやり直してください。");
    }
    reportFileError(ctx.msgBox(), kProcWrite, path, FileErrorKind::Open, err, heldBy);
}

FileErrorKind kindOf(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
        return FileErrorKind::Write;
    default:
        return FileErrorKind::Open;
    }
}

// Reads a shared file, looking again when it is missing: a rename over an
// existing file on an SMB mount deletes the old file first, so a reader can
// miss the file for a moment while its writer holds the claim. ownClaim: the
// caller holds that claim itself, so a claim file proves nothing.
BoardFile::RawRead readShared(const QString& path, const SharedClaim::Options& waits, bool ownClaim)
{
    QElapsedTimer claimed;
    int brief = 0;
    while (true) {
        BoardFile::RawRead r = BoardFile::read(path);
        if (!isMissing(r.error) || path.isEmpty())
            return r;
        if (brief < kBriefMissingTries) {
            ++brief;
            pauseFor(waits, kBriefMissingMs);
            continue;
        }
        // Looked up only now: on a network mount every look is a round trip.
        if (ownClaim || !Fs::exists(SharedClaim::lockPathFor(path)))
            return r;
        if (!claimed.isValid())
            claimed.start();
        // The bound covers a writer that crashed mid-replace: its claim turns
        // stale after staleAfterMs and the file is then missing for real.
        if (claimed.elapsed() > waits.staleAfterMs + 2000)
            return r;
        pauseFor(waits, kWaitMs);
    }
}

// On the 50th attempt: an empty board with a usable backup is replaced by a copy
// of the backup, under the board's claim. False when that is not the case.
bool restoreFromBackup(const QString& path, const SharedClaim::Options& waits, SharedClaim* heldClaim)
{
    if (Fs::length(path) != 0 || Fs::isReadOnly(path))
        return false;
    const BoardFile::RawRead bak = BoardFile::read(path + QStringLiteral(".bak"));
    if (!bak.ok() || bak.bytes.isEmpty() || !BoardFile::readsAsBoard(bak.bytes))
        return false;
    std::optional<SharedClaim> own;
    if (!heldClaim || !heldClaim->isHeld()) {
        own.emplace(SharedClaim::lockPathFor(path), waits);
        if (own->acquire() != 0)
            return false;
    }
    bool ok = true;
    if (Fs::length(path) == 0) // nobody mended it meanwhile
        ok = SharedClaim::replaceFile(path, bak.bytes, {}, waits) == 0;
    if (own)
        own->release();
    return ok;
}

// Writes bytes over the board that was read as previous (empty: none was
// there). ESTALE, silently, when the board is no longer what was read: the
// caller reads again. EROFS, silently, for a board marked read-only; an
// outage of the share, silently. Other errors are reported.
int writeRows(AppContext& ctx, SharedClaim& claim, const QString& path, const QByteArray& bytes,
              const QByteArray& previous, bool readOnly)
{
    // A board marked read-only (as it was read, under the claim) is not
    // written, as on the file server (a rename would pass over the attribute).
    if (readOnly)
        return EROFS;
    // A holder stopped longer than the stale age (a laptop asleep, a stalled
    // request) may have lost its claim unknowingly: the replace itself checks
    // that the board is still the one this copy read.
    const int err = previous.isEmpty() ? claim.replaceHeld(path, bytes, previous)
                                       : claim.replaceHeldIfStill(path, bytes, previous, true);
    // An outage is the status line's to tell (the change is kept for it).
    if (err && err != ESTALE && !outage(err))
        reportFileError(ctx.msgBox(), kProcWrite, path, kindOf(err), err);
    // The board just written carries the share's time: what copies killed
    // while writing left beside it is aged against it.
    if (err == 0)
        SharedClaim::sweepLeftovers(path);
    return err;
}

// After ESTALE: a claim that was broken meanwhile is taken again.
int keepClaim(SharedClaim& claim)
{
    if (claim.stillOurs())
        return 0;
    claim.release();
    return claim.acquire();
}

void takeOver(BoardState& st, const BoardReadOutcome& out)
{
    if (out.status == BoardReadOutcome::Ok) {
        st.rows = out.rows;
        st.lastReadStamp = out.stampText;
    } else {
        st.rows.clear();
    }
}

// Marks a board as being changed by this copy for the life of a cycle.
class BusyMark
{
public:
    BusyMark(QStringList& busy, const QString& path) : m_busy(busy), m_path(path) { m_busy.append(path); }
    ~BusyMark() { m_busy.removeOne(m_path); }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    QStringList& m_busy;
    QString m_path;
};

} // namespace

void showDamagedBoard(IMessageBox& box)
{
    box.show({QStringLiteral("共有掲示板ファイルに異常があります"), QStringLiteral("掲示板アクセスエラー"),
              MsgIcon::Stop, MsgButtons::Ok, 0, false});
}

namespace {

// What a read tells the copy's later reads: how many rows a whole board had,
// and the stamp of the file read.
void noteRead(AppContext& ctx, const BoardReadOutcome& out)
{
    if (out.status != BoardReadOutcome::Ok)
        return;
    ctx.board().lastStableRows.insert(out.path, int(out.rows.size()));
    ctx.board().lastReadFileStamp = out.stamp;
}

} // namespace

BoardReadOutcome readBoard(AppContext& ctx, const QString& path, SharedClaim* heldClaim)
{
    if (!ctx.board().usable(path)) {
        BoardReadOutcome out; // a path of the list this copy does not use: as if missing
        out.path = path;
        return out;
    }
    BoardReadOutcome out = readBoardFile(path, ctx.board().waits, ctx.board().lastStableRows.value(path, 0), heldClaim);
    noteRead(ctx, out);
    return out;
}

BoardReadOutcome readBoardFile(const QString& path, const SharedClaim::Options& waits, int stableRows,
                               SharedClaim* heldClaim)
{
    const bool ownClaim = heldClaim && heldClaim->isHeld();
    BoardReadOutcome out;
    out.path = path;
    auto wait = [&] {
        if (ownClaim)
            heldClaim->refresh();
        pauseFor(waits, kWaitMs);
    };
    QByteArray lastBytes;
    QElapsedTimer unchanged, halfWritten;
    for (int attempt = 1;; ++attempt) {
        out.attempts = attempt;
        if (attempt > kMaxAttempts) {
            out.status = BoardReadOutcome::Damaged;
            return out;
        }
        if (attempt == kRestoreAttempt && !restoreFromBackup(path, waits, heldClaim)) {
            out.status = BoardReadOutcome::Damaged;
            return out;
        }
        const BoardFile::RawRead raw = readShared(path, waits, ownClaim);
        if (isUnreachable(raw.error) && !Fs::isDir(QFileInfo(path).absolutePath())) {
            // The board's folder does not answer either: the share is away. As
            // good as missing until it is back: the status line under the grid
            // tells it once, not a damaged-board box at every refresh, and
            // nothing is written over a board that was not read. (An error on
            // the file alone, its folder there, is waited out as before.)
            out.status = BoardReadOutcome::Missing;
            return out;
        }
        if (isMissing(raw.error)) {
            // A copy that died while it had the board aside for its replace
            // left it under a private name: the holder of the claim puts it back.
            if (ownClaim && SharedClaim::putBackLeftAside(path, waits))
                continue;
            // A reader puts it back too, under the claim (which a live holder
            // still has, and a dead one's goes stale), so that the other copies
            // do not show an empty board until somebody changes it.
            if (!ownClaim && SharedClaim::hasLeftAside(path)) {
                SharedClaim claim(SharedClaim::lockPathFor(path), waits);
                if (claim.acquire() == 0) {
                    const bool back = !Fs::exists(path) && SharedClaim::putBackLeftAside(path, waits);
                    claim.release();
                    if (back || Fs::exists(path))
                        continue;
                }
            }
            out.status = BoardReadOutcome::Missing;
            return out;
        }
        if (!raw.ok() || raw.bytes.isEmpty()) {
            // Empty: an older copy is rewriting it in place. Unreadable: busy.
            wait();
            continue;
        }
        if (!BoardFile::readsAsBoard(raw.bytes)) {
            // Whole lines that are not rows: no copy is writing a board
            // there, and waiting will not make it one.
            out.status = BoardReadOutcome::Damaged;
            return out;
        }
        BoardFile::Parsed parsed = BoardFile::parse(raw.bytes);
        if (parsed.cutShort) {
            wait();
            continue;
        }
        const bool looksHalfWritten = !raw.bytes.endsWith('\n')
            || parsed.rows.size() < stableRows;
        if (looksHalfWritten) {
            // Looked at often, so the moment it is whole is not missed; these
            // waits do not count towards the restore of an empty board.
            if (!halfWritten.isValid())
                halfWritten.start();
            if (!unchanged.isValid() || raw.bytes != lastBytes) {
                lastBytes = raw.bytes;
                unchanged.start();
            }
            if (unchanged.elapsed() < kSettledMs) {
                if (halfWritten.elapsed() >= kHalfWrittenLimitMs) {
                    out.status = BoardReadOutcome::Damaged;
                    return out;
                }
                --attempt;
                if (ownClaim)
                    heldClaim->refresh();
                pauseFor(waits, kHalfWrittenPollMs);
                continue;
            }
        }
        out.status = BoardReadOutcome::Ok;
        out.rows = std::move(parsed.rows);
        out.beyondRows = std::move(parsed.beyondRows);
        out.lines = std::move(parsed.lines);
        out.bytes = raw.bytes;
        out.stampText = raw.stampText;
        out.readOnly = raw.stamp.readOnly;
        out.stamp = raw.stamp;
        return out;
    }
}

int takeBoardRead(AppContext& ctx, const BoardReadOutcome& read)
{
    noteRead(ctx, read);
    takeOver(ctx.board(), read);
    if (read.status == BoardReadOutcome::Damaged)
        showDamagedBoard(ctx.msgBox());
    return ctx.board().rowCount();
}

int Ikifile_Read(AppContext& ctx, const QString& path)
{
    return takeBoardRead(ctx, readBoard(ctx, path));
}

SharedClaim::Options waitsFromAWorker(const SharedClaim::Options& waits)
{
    SharedClaim::Options o = waits;
    if (waits.pause)
        o.pause = [pause = waits.pause](int ms) { WorkThread::onAppThread([&] { pause(ms); }); };
    if (waits.atStep)
        o.atStep = [atStep = waits.atStep](SharedClaim::ReplaceStep step) {
            WorkThread::onAppThread([&] { atStep(step); });
        };
    return o;
}

int Ikifile_Write(AppContext& ctx, int boardIndex, const QString& path)
{
    const auto hold = ctx.reports().hold();
    BoardState& st = ctx.board();
    const QString lock = SharedClaim::lockPathFor(path);
    if (!st.usable(path))
        return EPERM;
    if (st.busyBoards.contains(path)) {
        reportFileError(ctx.msgBox(), kProcWrite, path, FileErrorKind::Open, EBUSY);
        return EBUSY;
    }
    if (Fs::isFile(path) && !readsAsBoardNow(path)) {
        showDamagedBoard(ctx.msgBox());
        return EILSEQ;
    }
    SharedClaim claim(lock, st.waits);
    if (const int err = claim.acquire()) {
        reportClaimError(ctx, path, lock, err);
        return err;
    }
    BusyMark mark(st.busyBoards, path);
    const QList<BoardRow> rows = st.rows;
    int err = ESTALE;
    for (int round = 0; round < kMaxRounds && err == ESTALE; ++round) {
        const BoardFile::RawRead old = readShared(path, st.waits, true);
        err = writeRows(ctx, claim, path, BoardFile::format(rows), old.ok() ? old.bytes : QByteArray(),
                        old.ok() ? old.stamp.readOnly : Fs::isReadOnly(path));
        if (err == ESTALE && (err = keepClaim(claim)) == 0)
            err = ESTALE;
    }
    if (err == EROFS)
        err = EACCES;
    if (err == ESTALE || err == EACCES || outage(err))
        reportFileError(ctx.msgBox(), kProcWrite, path, kindOf(err), err);
    if (err == 0 && boardIndex >= 0 && boardIndex < BoardState::BoardCount)
        st.entries[std::size_t(boardIndex)].rowCount = int(rows.size());
    claim.release();
    return err;
}

namespace {

// Not even the board's folder answers: its share is away (or the folder was
// never there, which a kept change cannot tell apart; it then simply waits).
bool shareAway(const QString& path)
{
    return !path.isEmpty() && !Fs::isDir(QFileInfo(path).absolutePath());
}

// Every entry of the board at path is read-only from now on (the group box and
// the board choice say so); the attribute is looked at again at the next
// reading of the board list.
void markReadOnly(BoardState& st, const QString& path)
{
    for (BoardEntry& e : st.entries)
        if (e.path == path)
            e.readOnly = true;
}

CycleResult runCycle(AppContext& ctx, int boardIndex, const QString& boardPath, const RowChange& change,
                     bool keepBeyond)
{
    BoardState& st = ctx.board();
    // Callers pass a board table entry's path. Waits let events run, and a board
    // list chosen meanwhile rebuilds the table: the cycle keeps the board it began.
    const QString path = boardPath;
    const QString lock = SharedClaim::lockPathFor(path);
    if (st.busyBoards.contains(path)) {
        reportFileError(ctx.msgBox(), kProcWrite, path, FileErrorKind::Open, EBUSY);
        return CycleResult::Failed;
    }
    if (!st.usable(path))
        return CycleResult::Refused;
    if (Fs::isFile(path)) {
        // Looked at before the claim: beside a file that is not a board
        // nothing is made, not even the claim.
        const BoardFile::RawRead first = BoardFile::read(path);
        if (first.ok() && !BoardFile::readsAsBoard(first.bytes)) {
            showDamagedBoard(ctx.msgBox());
            return CycleResult::Damaged;
        }
        // A read-only board (one an FTP download keeps as the other site's)
        // takes no change from this copy, not even a login: nothing to report.
        if (first.ok() && first.stamp.readOnly) {
            markReadOnly(st, path);
            return CycleResult::ReadOnly;
        }
    } else if (isMissing(readShared(path, st.waits, false).error) && !SharedClaim::hasLeftAside(path)) {
        return CycleResult::Missing;
    }

    // Taken at every refresh and mostly held for a moment: described only
    // when the cycle is slow.
    SharedClaim::Options waits = st.waits;
    waits.describeWhenSlow = true;
    SharedClaim claim(lock, waits);
    if (const int err = claim.acquire()) {
        if (!Fs::exists(path))
            return CycleResult::Missing;
        // ETIMEDOUT here is a claim kept by another copy, unless the share is away.
        if ((outage(err) && err != ETIMEDOUT) || shareAway(path))
            return CycleResult::Unreachable;
        reportClaimError(ctx, path, lock, err);
        return CycleResult::Failed;
    }
    BusyMark mark(st.busyBoards, path);
    auto setCount = [&](int n) {
        if (boardIndex >= 0 && boardIndex < BoardState::BoardCount)
            st.entries[std::size_t(boardIndex)].rowCount = n;
    };

    for (int round = 1;; ++round) {
        const BoardReadOutcome out = readBoard(ctx, path, &claim);
        takeOver(st, out);
        setCount(st.rowCount());
        if (out.status == BoardReadOutcome::Missing) {
            claim.release();
            return CycleResult::Missing;
        }
        if (out.status == BoardReadOutcome::Damaged) {
            // Nothing sound to write back: leave the file (and its backup) alone.
            claim.release();
            showDamagedBoard(ctx.msgBox());
            return CycleResult::Damaged;
        }

        QList<BoardRow> rows = out.rows;
        change(rows);

        // Under the claim only a program that takes no claim can have written
        // meanwhile: the replace takes the board aside and compares its
        // content (not a one-second time stamp) with what was read, and
        // answers ESTALE when it changed; the cycle then reads again.

        // A holder slower than the stale age may have lost its claim to a waiter.
        if (claim.msSinceTouched() >= st.waits.staleAfterMs / 2 && !claim.stillOurs()) {
            claim.release();
            if (const int err = claim.acquire()) {
                reportFileError(ctx.msgBox(), kProcWrite, path, FileErrorKind::Open, err);
                return CycleResult::Failed;
            }
            continue;
        }

        // A change of whereabouts never removes rows; fewer rows than a settled
        // read found would mean a board cut short is about to be written back.
        if (keepBeyond && rows.size() < out.rows.size()) {
            claim.release();
            qWarning("update cycle of %s: %lld rows would become %lld; not written", qPrintable(path),
                     qlonglong(out.rows.size()), qlonglong(rows.size()));
            return CycleResult::Failed;
        }
        BoardFile::Parsed asRead;
        asRead.rows = out.rows;
        asRead.lines = out.lines;
        const int err = writeRows(ctx, claim, path,
                                  BoardFile::format(rows, keepBeyond ? out.beyondRows : QByteArray(), asRead),
                                  out.bytes, out.readOnly);
        if (err == ESTALE && round >= kMaxRounds) {
            claim.release();
            showDamagedBoard(ctx.msgBox());
            return CycleResult::Damaged;
        }
        if (err == ESTALE) {
            if (const int claimErr = keepClaim(claim)) {
                if (outage(claimErr) && claimErr != ETIMEDOUT)
                    return CycleResult::Unreachable;
                reportFileError(ctx.msgBox(), kProcWrite, path, FileErrorKind::Open, claimErr);
                return CycleResult::Failed;
            }
            continue;
        }
        claim.release();
        if (err == EROFS) {
            markReadOnly(st, path);
            return CycleResult::ReadOnly;
        }
        if (outage(err))
            return CycleResult::Unreachable;
        if (err)
            return CycleResult::Failed;
        st.rows = rows;
        setCount(int(rows.size()));
        return CycleResult::Written;
    }
}

// At most this many changes are kept per board; each user change replaces
// the whole row, so only the latest ones matter.
constexpr int kMaxPendingPerBoard = 64;

int boardIndexOf(const BoardState& st, const QString& path)
{
    for (int k = 0; k < BoardState::BoardCount; ++k)
        if (st.entries[std::size_t(k)].path == path)
            return k;
    return -1;
}

// Drops the oldest count changes kept for the board at path.
void dropKept(BoardState& st, const QString& path, qsizetype count)
{
    for (qsizetype i = 0; i < st.pendingChanges.size() && count > 0;) {
        if (st.pendingChanges[i].path == path) {
            st.pendingChanges.removeAt(i);
            --count;
        } else {
            ++i;
        }
    }
}

// The kept changes of one board, in one cycle.
CycleResult flushPendingOf(AppContext& ctx, const QString& path)
{
    BoardState& st = ctx.board();
    if (st.flushingPending)
        return CycleResult::Unreachable; // a wait of the flush let this in
    st.flushingPending = true;
    const auto done = qScopeGuard([&st] { st.flushingPending = false; });
    QList<RowChange> changes;
    for (const BoardState::PendingChange& p : std::as_const(st.pendingChanges))
        if (p.path == path)
            changes.append(p.change);
    if (changes.isEmpty())
        return CycleResult::Written;
    const CycleResult r = runUpdateCycle(ctx, boardIndexOf(st, path), path, [&changes](QList<BoardRow>& rows) {
        for (const RowChange& c : changes)
            c(rows);
    });
    if (r == CycleResult::Unreachable)
        return r;
    // Written, or never to be written: the ones this cycle took leave the queue
    // (more may have been kept meanwhile).
    dropKept(st, path, changes.size());
    if (r != CycleResult::Written)
        qWarning("changes kept for %s while its share was away were not written", qPrintable(path));
    return r;
}

} // namespace

CycleResult runUpdateCycle(AppContext& ctx, int boardIndex, const QString& path, const RowChange& change,
                           bool keepBeyond)
{
    // Boxes come once the cycle has ended and its claim is gone.
    const auto hold = ctx.reports().hold();
    BoardState& st = ctx.board();
    ++st.cyclesRunning;
    const auto done = qScopeGuard([&st] { --st.cyclesRunning; });
    // The share is waited on off the window's thread; its timers see the
    // cycle under way and start no other shared-file work meanwhile.
    const SharedClaim::Options given = st.waits;
    st.waits = waitsFromAWorker(given);
    const CycleResult r = WorkThread::runWaitingFor([&] {
        QMutexLocker lock(st.workLock.get());
        return runCycle(ctx, boardIndex, path, change, keepBeyond);
    });
    if (st.cyclesRunning == 1)
        st.waits = given;
    if (r == CycleResult::Missing && shareAway(path))
        return CycleResult::Unreachable;
    return r;
}

CycleResult updateOrKeep(AppContext& ctx, int boardIndex, const QString& path, const RowChange& change)
{
    BoardState& st = ctx.board();
    const qsizetype mine = std::count_if(st.pendingChanges.cbegin(), st.pendingChanges.cend(),
                                         [&](const BoardState::PendingChange& p) { return p.path == path; });
    auto keep = [&] {
        dropKept(st, path, mine - kMaxPendingPerBoard + 1);
        st.pendingChanges.append({path, change});
    };
    if (mine > 0) {
        // Behind the ones kept before, so that the latest change wins.
        keep();
        return flushPendingOf(ctx, path);
    }
    const CycleResult r = runUpdateCycle(ctx, boardIndex, path, change);
    if (r == CycleResult::Unreachable)
        keep();
    return r;
}

int flushPendingChanges(AppContext& ctx)
{
    BoardState& st = ctx.board();
    QStringList paths;
    for (const BoardState::PendingChange& p : std::as_const(st.pendingChanges))
        if (!paths.contains(p.path))
            paths.append(p.path);
    int written = 0;
    for (const QString& path : std::as_const(paths)) {
        if (shareAway(path))
            continue; // still away: no waits spent on it
        written += flushPendingOf(ctx, path) == CycleResult::Written;
    }
    return written;
}

int pendingChangeCount(const AppContext& ctx)
{
    return int(ctx.board().pendingChanges.size());
}

int forEachOwnRow(QList<BoardRow>& rows, const QString& name, const std::function<void(BoardRow&)>& fn)
{
    // Names are compared as the board file stores them: a name typed with a JIS
    // form (〜 U+301C) is the same name as the one read back from the file (～).
    const QString key = Sjis::decode(Sjis::encode(name));
    int n = 0;
    for (BoardRow& r : rows) {
        if (r.isSeparator() || Sjis::decode(Sjis::encode(r.name)) != key)
            continue;
        fn(r);
        ++n;
    }
    return n;
}

namespace {

// Login and logout: the same walk over the boards with different changes.
bool markOwnRows(AppContext& ctx, const std::function<void(BoardRow&)>& fn, bool keepWhenAway)
{
    BoardState& st = ctx.board();
    const QString name = ctx.settings().text(SettingNo::UserName);
    bool found = false;
    for (int i = 0; i < BoardState::BoardCount; ++i) {
        const BoardEntry e = st.entries[std::size_t(i)];
        if (!e.shown || !e.loggedIn)
            continue;
        // Kept changes run after this call returned: they own what they use.
        auto foundHere = std::make_shared<bool>(false);
        const RowChange change = [foundHere, name, fn](QList<BoardRow>& rows) {
            *foundHere = forEachOwnRow(rows, name, fn) > 0;
        };
        const CycleResult r = keepWhenAway ? updateOrKeep(ctx, i, e.path, change) : runUpdateCycle(ctx, i, e.path, change);
        found = found || (r == CycleResult::Written && *foundHere);
    }
    return found;
}

} // namespace

namespace {

// Login and logout differ only in the automatic whereabouts they may set and the
// login state they leave.
std::function<void(BoardRow&)> loginChange(AppContext& ctx, bool setPlace, int destinationSetting,
                                           int returnSetting, const QString& login)
{
    return [&ctx, setPlace, destinationSetting, returnSetting, login](BoardRow& r) {
        const Settings& s = ctx.settings();
        if (setPlace) {
            r.destination = s.text(destinationSetting);
            r.expectedReturn = s.text(returnSetting);
        }
        r.extension = s.text(SettingNo::Extension);
        r.setTime = SetTimeText(ctx.clock());
        r.mailAddress = s.text(SettingNo::MailAddress);
        r.login = login;
    };
}

bool markLoginState(AppContext& ctx, bool setPlace, int destinationSetting, int returnSetting,
                    const QString& login, bool keepWhenAway)
{
    return markOwnRows(ctx, loginChange(ctx, setPlace, destinationSetting, returnSetting, login), keepWhenAway);
}

} // namespace

int Ikifile_Login(AppContext& ctx, bool keepWhenAway)
{
    const bool autoStart = ctx.settings().intValue(56) == 1;
    return markLoginState(ctx, autoStart, 58, 60, QStringLiteral("1"), keepWhenAway) ? 1 : 0;
}

void Ikifile_Logout(AppContext& ctx, bool endSetChecked)
{
    const bool autoExit = ctx.settings().intValue(57) == 1 && !endSetChecked;
    // Changes kept while a share was away go first, if it is back by now;
    // nothing is kept from here on, as this copy is ending.
    flushPendingChanges(ctx);
    markLoginState(ctx, autoExit, 59, 61, QStringLiteral("0"), false);
}

void Ikifile_LogoutOf(AppContext& ctx, const QStringList& paths)
{
    // Not an exit: the whereabouts stay as they are.
    const auto change = loginChange(ctx, false, 59, 61, QStringLiteral("0"));
    const QString name = ctx.settings().text(SettingNo::UserName);
    for (const QString& path : paths)
        updateOrKeep(ctx, -1, path, [name, change](QList<BoardRow>& rows) { forEachOwnRow(rows, name, change); });
}

namespace {

// The box that names a board outside the board list's folder. Yes accepts it
// for good; the safe answer is the default.
bool askToUseOutside(AppContext& ctx, const BoardEntry& e)
{
    const QString text = QStringLiteral("掲示板リストに、リストのフォルダの外にある掲示板ファイルが指定されています。\n\n")
        + e.groupName + QStringLiteral("：") + BoardPathPolicy::normalised(e.path)
        + QStringLiteral("\n\nこのファイルを掲示板として使いますか？");
    return ctx.msgBox().show({text, QStringLiteral("掲示板の確認"), MsgIcon::Question, MsgButtons::YesNo, 1, true})
        == MsgResult::Yes;
}

void readAttributes(BoardEntry& e)
{
    if (Fs::isFile(e.path)) {
        e.readOnly = Fs::isReadOnly(e.path);
        e.rowCount = BoardFile::countRows(BoardFile::read(e.path).bytes);
    }
}

} // namespace

bool readsAsBoardNow(const QString& path)
{
    const BoardFile::RawRead r = BoardFile::read(path);
    return r.ok() && BoardFile::readsAsBoard(r.bytes);
}

namespace {

struct BoardListRead
{
    std::array<BoardEntry, BoardState::BoardCount> entries {};
    QSet<QString> unusablePaths;
};

// The board list and what it says of each board in use, read without
// touching the copy's state: it runs on a work thread.
BoardListRead readBoardList(const QString& listPath, const BoardPathPolicy& policy,
                            const SharedClaim::Options& waits)
{
    BoardListRead st;
    const BoardFile::RawRead list = readShared(listPath, waits, false);
    if (list.ok()) {
        std::size_t next = 0;
        const QStringList lines = Sjis::decode(list.bytes).split(u'\n');
        for (QString line : lines) {
            if (next == st.entries.size())
                break; // the table has room for 20 boards; further lines are ignored
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            const QStringList f = QuotedCsv::parseLine(line).fields;
            BoardEntry& e = st.entries[next++];
            bool ok = false;
            const int number = f.value(0).trimmed().toInt(&ok);
            e.number = ok ? number : 0;
            e.groupName = trimBlanks(f.value(1));
            e.path = trimBlanks(f.value(2));
            const BoardPathPolicy::Verdict verdict = policy.judge(e.path);
            e.use = BoardPathPolicy::usable(verdict) ? BoardPathUse::Usable
                : verdict == BoardPathPolicy::Verdict::Refused ? BoardPathUse::Refused
                                                               : BoardPathUse::NotAccepted;
            // Nothing is looked at behind a path not in use, not even whether it exists.
            if (e.use == BoardPathUse::Usable)
                readAttributes(e);
        }
    }
    // One path in two entries is one file: unused if either says so.
    for (const BoardEntry& e : st.entries)
        if (e.use != BoardPathUse::Usable)
            st.unusablePaths.insert(e.path);
    for (BoardEntry& e : st.entries)
        if (!e.path.isEmpty() && st.unusablePaths.contains(e.path) && e.use == BoardPathUse::Usable)
            e.use = BoardPathUse::NotAccepted;
    return st;
}

} // namespace

GroupBoxItems Banfile_Read(AppContext& ctx)
{
    BoardState& st = ctx.board();
    const Settings& s = ctx.settings();
    const QString listPath = s.text(SettingNo::BoardList);
    BoardPathPolicy policy(listPath, Paths::join(ctx.programFolder(), BoardPathPolicy::fileName()));
    // Twenty boards on a slow share, or one that stalls, do not hold the
    // window: the list and the boards are looked at on a work thread, and the
    // timers start no board work meanwhile. The table is taken over whole.
    const SharedClaim::Options waits = waitsFromAWorker(st.waits);
    ++st.cyclesRunning;
    BoardListRead read = WorkThread::runWaitingFor([&] { return readBoardList(listPath, policy, waits); });
    --st.cyclesRunning;
    st.clearTable();
    st.entries = read.entries;
    st.unusablePaths = std::move(read.unusablePaths);

    GroupBoxItems box;
    for (BoardEntry& e : st.entries) {
        if (e.number < 1 || e.number > BoardState::BoardCount)
            continue;
        e.shown = s.boardFlag(SettingNo::BoardShown, e.number);
        e.loggedIn = s.boardFlag(SettingNo::BoardLoggedIn, e.number);
    }

    // The table is whole before any box: a box lets events run. Asked only for
    // boards the user chose to see, and never inside a wait of a board change.
    const bool mayAsk = st.cyclesRunning == 0 && st.busyBoards.isEmpty();
    QStringList asked;
    for (std::size_t k = 0; mayAsk && k < st.entries.size(); ++k) {
        const BoardEntry e = st.entries[k];
        if (e.use != BoardPathUse::NotAccepted || !e.shown || asked.contains(e.path)
            || policy.judge(e.path) != BoardPathPolicy::Verdict::NotAccepted)
            continue;
        asked.append(e.path);
        if (!askToUseOutside(ctx, e))
            continue;
        if (const int err = policy.accept(e.path)) {
            reportFileError(ctx.msgBox(), QStringLiteral("(Banfile_Read)"),
                            Paths::join(ctx.programFolder(), BoardPathPolicy::fileName()), FileErrorKind::Write, err);
            continue;
        }
        st.unusablePaths.remove(e.path);
        for (BoardEntry& same : st.entries) {
            if (same.path == e.path) {
                same.use = BoardPathUse::Usable;
                readAttributes(same);
            }
        }
    }

    for (const BoardEntry& e : st.entries)
        if (e.number >= 1 && e.number <= BoardState::BoardCount && e.shown)
            box.items.append(e.readOnly ? e.groupName + QStringLiteral("(読み取り専用)") : e.groupName);
    if (box.items.isEmpty())
        box.items.append(QString());
    const int last = s.intValue(62);
    box.selected = last >= 0 && last < box.items.size() ? last : 0;
    return box;
}
