#include "platform/SharedFile.h"

#include "platform/FileOps.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedFile {

namespace {

const QString kTempPrefix = QStringLiteral("~plw");

int writeSynced(const QString& path, const QList<QByteArrayView>& pieces, bool* failedOpening = nullptr,
                int mode = -1)
{
    // Created with no more than the bits asked for, so the content is never
    // open to more readers than the file it replaces; then given them exactly
    // (the umask may have taken some). A share that keeps no bits says no.
    const mode_t createMode = mode >= 0 ? mode_t(mode & 0777) : mode_t(0666);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0) {
        if (failedOpening)
            *failedOpening = true;
        return errno;
    }
    if (mode >= 0)
        (void)::fchmod(fd, mode_t(mode & 07777));
    int err = 0;
    for (const QByteArrayView piece : pieces) {
        const char* p = piece.data();
        qsizetype left = piece.size();
        while (left > 0 && err == 0) {
            const ssize_t n = ::write(fd, p, std::size_t(left));
            if (n < 0) {
                if (errno != EINTR)
                    err = errno;
                continue;
            }
            p += n;
            left -= n;
        }
    }
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err)
        ::unlink(QFile::encodeName(path).constData());
    return err;
}

} // namespace

QString temporaryNameFor(const QString& path)
{
    static QAtomicInteger<quint32> counter;
    const QFileInfo fi(path);
    const QString name = kTempPrefix + QString::number(QCoreApplication::applicationPid()) + u'_'
        + QString::number(counter.fetchAndAddRelaxed(1)) + u'_'
        + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
    return fi.dir().filePath(name);
}

bool isTemporaryName(const QString& fileName)
{
    return fileName.startsWith(kTempPrefix) && fileName.endsWith(QStringLiteral(".tmp"));
}

namespace {

int writeTemporary(const QString& path, const QList<QByteArrayView>& pieces, QString* tempPath, bool* failedOpening,
                   int mode)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString tmp = temporaryNameFor(path);
        const int err = writeSynced(tmp, pieces, failedOpening, mode);
        if (err == EEXIST)
            continue;
        if (err == 0)
            *tempPath = tmp;
        return err;
    }
    if (failedOpening)
        *failedOpening = true;
    return EEXIST;
}

} // namespace

int writeTemporary(const QString& path, const QByteArray& bytes, QString* tempPath, int mode)
{
    return writeTemporary(path, {QByteArrayView(bytes)}, tempPath, nullptr, mode);
}

namespace {

int putInPlace(const QString& path, const QList<QByteArrayView>& pieces, bool* failedOpening, int mode)
{
    QString tmp;
    if (const int err = writeTemporary(path, pieces, &tmp, failedOpening, mode))
        return err;
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        // The file cannot take its new content under its name (a folder of
        // that name, no right to replace it): as an open for output would fail.
        const int err = errno;
        if (failedOpening)
            *failedOpening = true;
        ::unlink(QFile::encodeName(tmp).constData());
        return err;
    }
    return 0;
}

} // namespace

int replace(const QString& linkedPath, const QByteArray& bytes, bool keepBackup, bool* failedOpening, int givenMode)
{
    if (failedOpening)
        *failedOpening = false;
    const QString path = Fs::followLinks(linkedPath);
    const int mode = givenMode >= 0 ? givenMode : Fs::modeOf(path);
    if (keepBackup && Fs::length(path) > 0) {
        int err = 0;
        const QByteArray old = Fs::readBytes(path, &err);
        if (err == 0 && !old.isEmpty()) {
            QString tmp;
            const QString bak = path + QStringLiteral(".bak");
            if ((err = writeTemporary(bak, {QByteArrayView(old)}, &tmp, failedOpening, mode)))
                return err;
            if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(bak).constData()) != 0) {
                err = errno;
                if (failedOpening)
                    *failedOpening = true;
                ::unlink(QFile::encodeName(tmp).constData());
                return err;
            }
        }
    }
    return putInPlace(path, {QByteArrayView(bytes)}, failedOpening, mode);
}

int replaceLinkingBackup(const QString& linkedPath, const QList<QByteArrayView>& pieces, const QByteArray& oldBytes)
{
    const QString path = Fs::followLinks(linkedPath);
    const QString bak = path + QStringLiteral(".bak");
    if (!oldBytes.isEmpty()) {
        const QString link = temporaryNameFor(bak);
        bool linked = ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0;
        if (linked && ::rename(QFile::encodeName(link).constData(), QFile::encodeName(bak).constData()) != 0) {
            ::unlink(QFile::encodeName(link).constData());
            linked = false;
        }
        if (!linked) {
            QString tmp;
            if (const int err = writeTemporary(bak, {QByteArrayView(oldBytes)}, &tmp, nullptr, Fs::modeOf(path)))
                return err;
            if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(bak).constData()) != 0) {
                const int err = errno;
                ::unlink(QFile::encodeName(tmp).constData());
                return err;
            }
        }
    }
    return putInPlace(path, pieces, nullptr, Fs::modeOf(path));
}

int createNew(const QString& path, const QByteArray& bytes)
{
    if (Fs::exists(path))
        return EEXIST;
    QString tmp;
    if (const int err = writeTemporary(path, bytes, &tmp))
        return err;
    const int err = Fs::rename(tmp, path); // never replaces
    if (err)
        ::unlink(QFile::encodeName(tmp).constData());
    return err;
}

int createFolderExclusive(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    while (::mkdir(p.constData(), 0777) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int moveAside(const QString& path, QString* aside)
{
    const QString to = temporaryNameFor(path);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    *aside = to;
    return 0;
}

bool isTemporaryOfACopy(const QString& fileName)
{
    // Exactly what temporaryNameFor makes: "~plw" pid "_" count "_" base-36
    // ".tmp". Other files that begin the same (a staging file kept across
    // starts) are not ours to clear.
    if (!isTemporaryName(fileName))
        return false;
    const QStringList parts = fileName.mid(kTempPrefix.size(), fileName.size() - kTempPrefix.size() - 4).split(u'_');
    if (parts.size() != 3)
        return false;
    const auto all = [](const QString& t, auto pred) {
        return !t.isEmpty() && std::all_of(t.begin(), t.end(), pred);
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    return all(parts[0], digit) && all(parts[1], digit)
        && all(parts[2], [&](QChar c) { return digit(c) || (c >= u'a' && c <= u'z'); });
}

bool sweepDue(const QString& folder)
{
    static QMutex mutex;
    static QHash<QString, QElapsedTimer> swept;
    const QMutexLocker lock(&mutex);
    QElapsedTimer& last = swept[folder];
    if (last.isValid() && last.elapsed() < 10 * 60 * 1000)
        return false;
    last.start();
    return true;
}

namespace {

// The newest stamp of a folder and the files in it (a claim moved aside keeps
// its holder description inside); -1 when it cannot be read.
qint64 newestStampOfFolder(const QString& path)
{
    const Fs::FileStamp own = Fs::stamp(path);
    if (!own.exists)
        return -1;
    qint64 newest = own.mtimeNs;
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const Fs::FileStamp inner = Fs::stamp(QDir(path).filePath(name));
        if (inner.exists)
            newest = std::max(newest, inner.mtimeNs);
    }
    return newest;
}

} // namespace

int removeOldTemporaries(const QString& folder, qint64 shareNowNs, int maxAgeSeconds)
{
    int removed = 0;
    const qint64 limit = shareNowNs - qint64(maxAgeSeconds) * 1000000000;
    // Folders too: a claim moved aside takes a temporary name.
    const QStringList names = QDir(folder).entryList({kTempPrefix + QStringLiteral("*.tmp")},
                                                     QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isTemporaryOfACopy(name))
            continue;
        const QString path = QDir(folder).filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            const Fs::FileStamp fs = Fs::stamp(path);
            if (fs.exists && fs.mtimeNs < limit && Fs::remove(path) == 0)
                ++removed;
            continue;
        }
        // A claim folder taken aside by a copy that died before removing it.
        const qint64 newest = newestStampOfFolder(path);
        if (newest < 0 || newest >= limit)
            continue;
        const QDir dir(path);
        for (const QString& inner : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            ::unlink(QFile::encodeName(dir.filePath(inner)).constData());
        if (::rmdir(native.constData()) == 0)
            ++removed;
    }
    return removed;
}

int sweepTemporaries(const QString& folder, qint64 shareNowNs, int maxAgeSeconds)
{
    if (!sweepDue(folder))
        return 0;
    return removeOldTemporaries(folder, shareNowNs, maxAgeSeconds);
}

namespace {

// What the file systems of folders were found to refuse (a FUSE mount of a
// share says EINVAL to every replace-free rename, an SMB share refuses every
// hard link): not asked again in this process.
enum Refused : unsigned { NoReplaceRename = 1, HardLink = 2 };

QMutex refusalMutex;
QHash<QString, unsigned> refusals;
PathCall renameNoReplaceForTests, linkForTests;

bool refuses(const QString& folder, Refused what)
{
    const QMutexLocker lock(&refusalMutex);
    return refusals.value(folder) & what;
}

void noteRefusal(const QString& folder, Refused what)
{
    const QMutexLocker lock(&refusalMutex);
    refusals[folder] |= what;
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (renameNoReplaceForTests)
        return renameNoReplaceForTests(from, to);
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int hardLink(const QByteArray& from, const QByteArray& to)
{
    if (linkForTests)
        return linkForTests(from, to);
    return ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A replace-free rename, when the folder's file system has one: 0, the
// system error, or -1 when it has none.
int tryRenameNoReplace(const QString& folder, const QByteArray& from, const QByteArray& to)
{
    if (refuses(folder, NoReplaceRename))
        return -1;
    const int err = renameNoReplace(from, to);
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP)
        return err;
    noteRefusal(folder, NoReplaceRename);
    return -1;
}

} // namespace

void setMoveCallsForTests(PathCall renameNoReplaceCall, PathCall linkCall)
{
    const QMutexLocker lock(&refusalMutex);
    renameNoReplaceForTests = std::move(renameNoReplaceCall);
    linkForTests = std::move(linkCall);
    refusals.clear();
}

int putBack(const QString& aside, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray from = QFile::encodeName(aside), to = QFile::encodeName(path);
    if (const int err = tryRenameNoReplace(folder, from, to); err >= 0)
        return err;
    // No replace-free rename here: look, then rename (a plain rename would
    // replace an empty folder).
    if (Fs::exists(path))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int moveToFreeName(const QString& fromPath, const QString& toPath)
{
    if (fromPath.isEmpty() || toPath.isEmpty())
        return ENOENT;
    const QString folder = QFileInfo(toPath).absolutePath();
    const QByteArray from = QFile::encodeName(fromPath), to = QFile::encodeName(toPath);
    if (const int err = tryRenameNoReplace(folder, from, to); err >= 0)
        return err;
    if (!refuses(folder, HardLink)) {
        // link() never replaces: the check and the move are one step.
        const int err = hardLink(from, to);
        if (err == 0) {
            if (::unlink(from.constData()) != 0) {
                // The old name cannot be given up (held open on a share): the
                // new one goes again rather than leave the file under both.
                const int unlinkErr = errno;
                ::unlink(to.constData());
                return unlinkErr;
            }
            return 0;
        }
        if (err == EEXIST || err == ENOENT)
            return err;
        if (err == EPERM || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK)
            noteRefusal(folder, HardLink);
        // Otherwise (an outage, say) the link may have been made while its
        // answer was lost: our own file under the new name is a move done.
        struct stat target, source;
        if (::stat(to.constData(), &target) == 0) {
            if (::stat(from.constData(), &source) == 0 && source.st_dev == target.st_dev
                && source.st_ino == target.st_ino && S_ISREG(source.st_mode)) {
                ::unlink(from.constData());
                return 0;
            }
            return EEXIST;
        }
        if (errno != ENOENT)
            return errno; // the name cannot be looked at: not known to be free
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    // Neither: look, then rename.
    struct stat target;
    if (::stat(to.constData(), &target) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace SharedFile
