/*
 * Gives fuzz targets a QCoreApplication, one private scratch folder and a ready program context.
 * folder() makes the application first, then a QTemporaryDir created once and removed at process
 * exit. path and writeFile put inputs there, and clearFolder empties it between inputs. Copy
 * builds an AppContext over that folder, or over a given one, with a quiet message box and a fixed
 * clock. It also shortens the board's claim waits.
 */
#include "FuzzSupport.h"

#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Readers may look for QCoreApplication (codecs, file engines): made once.
void ensureApplication()
{
    // Static, because QCoreApplication keeps argc and argv by reference for its whole lifetime.
    static int argc = 1;
    static char name[] = "porlune-fuzz";
    static char* argv[] = {name, nullptr};
    // Built only if no application exists yet, and never deleted.
    static QCoreApplication* app = QCoreApplication::instance()
        ? nullptr
        : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

QTemporaryDir& folder()
{
    ensureApplication();
    // Under /dev/shm when it is there: every input is a file write.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/porlune-fuzz-XXXXXX")
                                                        : QDir::tempPath() + QStringLiteral("/porlune-fuzz-XXXXXX"));
    if (!dir.isValid())
        qFatal("fuzz: no private folder");
    return dir;
}

} // namespace

namespace Fuzz {

QString path(const QString& name)
{
    return folder().filePath(name);
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString p = path(name);
    QFile f(p);
    // Truncate, so a shorter input keeps no tail of the previous one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(p));
    return p;
}

void clearFolder()
{
    QDir dir(folder().path());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A symlinked folder is removed as a link, not followed, so removal stays inside the
        // scratch folder.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

MsgResult QuietMessageBox::show(const MsgBoxRequest& request)
{
    ++shown;
    // The count lets a target compare shown before and after a call.
    return defaultAnswer(request);
}

QDateTime FixedClock::now() const
{
    // The same moment at every call, so time-dependent output repeats across runs.
    return QDateTime(QDate(2026, 4, 1), QTime(9, 30, 0));
}

Copy::Copy(const QString& programFolder)
{
    ensureApplication();
    m_ctx = std::make_unique<AppContext>(programFolder.isEmpty() ? folder().path() : programFolder,
                                         Services {m_box, m_dialogs, m_clock});
    SharedClaim::Options& waits = m_ctx->board().waits;
    // A pause that does nothing and limits of 50 and 200 ms keep a contested claim from stalling
    // an input.
    waits.pause = [](int) {};
    waits.staleAfterMs = 50;
    waits.maxWaitMs = 200;
    waits.busyRetryMs = 50;
}

Copy::~Copy() = default;

} // namespace Fuzz
