/*
 * Decides whether a board path from the shared list may be used. The path must not contain any
 * ".." component, and it must either resolve inside the list's folder or be a path this user
 * accepted. The constructor resolves the folder and loads the accepted file once. judge compares a
 * normalised path against both. accept adds to the list in memory only after the whole file has
 * been replaced on disk.
 */
#include "board/BoardPathPolicy.h"

#include "platform/SharedFile.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

QString withSlashes(QString path)
{
    return path.replace(u'\\', u'/');
}

// The folder or file behind every link on the way; a name not there yet is
// resolved through its folder.
QString realPath(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // If the name's folder is missing too, the cleaned absolute path comes back with nothing
    // resolved.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(fi.absoluteFilePath());
    return QDir::cleanPath(folder + u'/' + fi.fileName());
}

} // namespace

BoardPathPolicy::BoardPathPolicy(const QString& listPath, const QString& acceptedFile)
    : m_acceptedFile(acceptedFile)
{
    if (!listPath.trimmed().isEmpty())
        m_listFolder = realPath(QFileInfo(normalised(listPath)).absolutePath());
    int err = 0;
    const QByteArray bytes = Fs::readBytes(acceptedFile, &err);
    if (err)
        return;
    // One path per line, trimmed; blank lines and repeats are dropped.
    for (const QByteArray& line : bytes.split('\n')) {
        const QString path = QString::fromUtf8(line.trimmed());
        if (!path.isEmpty() && !m_accepted.contains(path))
            m_accepted.append(path);
    }
}

bool BoardPathPolicy::climbs(const QString& boardPath)
{
    const QStringList parts = withSlashes(boardPath).split(u'/');
    for (const QString& part : parts)
        if (part.trimmed() == QLatin1String(".."))
            return true;
    return false;
}

QString BoardPathPolicy::normalised(const QString& boardPath)
{
    return QDir::cleanPath(QFileInfo(withSlashes(boardPath)).absoluteFilePath());
}

BoardPathPolicy::Verdict BoardPathPolicy::judge(const QString& boardPath) const
{
    if (boardPath.trimmed().isEmpty() || climbs(boardPath))
        return Verdict::Refused;
    const QString path = normalised(boardPath);
    if (!m_listFolder.isEmpty()) {
        const QString real = realPath(path);
        // The trailing slash stops "/a/boards2" from matching "/a/boards", and the size check
        // leaves out the folder itself.
        const QString inside = m_listFolder.endsWith(u'/') ? m_listFolder : m_listFolder + u'/';
        if (real.startsWith(inside) && real.size() > inside.size())
            return Verdict::InListFolder;
    }
    // Compared normalised but not resolved, the same way accept stores it.
    return m_accepted.contains(path) ? Verdict::Accepted : Verdict::NotAccepted;
}

int BoardPathPolicy::accept(const QString& boardPath)
{
    if (boardPath.trimmed().isEmpty() || climbs(boardPath))
        return EINVAL;
    const QString path = normalised(boardPath);
    if (m_accepted.contains(path))
        return 0;
    QStringList all = m_accepted;
    all.append(path);
    const int err = SharedFile::replace(m_acceptedFile, (all.join(u'\n') + u'\n').toUtf8(), false);
    if (err == 0)
        m_accepted = all;
    return err;
}
