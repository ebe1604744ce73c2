#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// Writes of files that other copies read over a shared folder. A reader never
// meets a half-written file of ours: content goes to a temporary file in the same
// folder (a name no reader or fetch pattern looks at), is flushed, and only then
// takes the real name.
namespace SharedFile {

// Name of a fresh temporary file beside path, unique to this process and call.
QString temporaryNameFor(const QString& path);
bool isTemporaryName(const QString& fileName);

// Replaces path whole with bytes. With keepBackup, the current content (when
// not empty) is first kept as path + ".bak". The new file and the backup take
// the permission bits of the file replaced (a private file stays private), or
// mode when one is given; either way from their first byte, so a file of
// passwords is never readable by others, not even for a moment.
// Returns 0 or the system error; failedOpening, when given, tells a file that
// could not be opened for output (or take its name) from one whose writing
// failed.
int replace(const QString& path, const QByteArray& bytes, bool keepBackup, bool* failedOpening = nullptr,
            int mode = -1);

// Replaces path whole with bytes, keeping the file it held as path + ".bak"
// without copying it: the old file is linked under the backup name before the
// new one takes the name, so the backup is exactly what was there. Where the
// folder has no hard links (a share), oldBytes, the content just read under the
// file's claim, are written as the backup instead. Only for files that nobody
// rewrites in place, since until the new file takes the name both names are one
// file. An empty old file leaves the backup as it was. The new file takes the
// permission bits of the old one.
// The new content is given in pieces, written one after another.
int replaceLinkingBackup(const QString& path, const QList<QByteArrayView>& pieces, const QByteArray& oldBytes);

// Creates path with bytes only if no file of that name exists; EEXIST
// otherwise. The file appears complete or not at all.
int createNew(const QString& path, const QByteArray& bytes);

// Writes bytes to a new temporary file beside path and gives its name. mode,
// when not -1, gives the file those permission bits from its creation on.
int writeTemporary(const QString& path, const QByteArray& bytes, QString* tempPath, int mode = -1);

// Claims on shared names are folders. Creating a folder is one request that the
// file server decides, so of several machines exactly one gets it; an exclusive
// file create is not exclusive through every SMB client (smbnetfs tests for the
// name, then creates). 0, EEXIST when a file or folder of that name exists, or
// the system error.
int createFolderExclusive(const QString& path);

// Takes the file or folder path out of sight by renaming it to a fresh
// temporary name beside it (*aside), to be looked at or removed there. Others
// watching path see it whole or gone: a name deleted while another SMB client
// opens it stays "delete pending" for a moment, and smbnetfs drops its whole
// connection when it meets such a name. 0 or the system error.
int moveAside(const QString& path, QString* aside);

// Removes the temporary files of this module in folder whose time stamp is
// more than maxAgeSeconds before shareNowNs (the stamp of a file this copy has
// just written there: the share's clock, never this machine's), left by
// copies killed while writing, and the claim folders such copies had moved
// aside under a temporary name. Looks at one folder at most once every ten
// minutes per process. Returns how many were removed.
// SharedClaim::sweepLeftovers clears the claims and file states left as well.
int sweepTemporaries(const QString& folder, qint64 shareNowNs, int maxAgeSeconds = 600);
// The parts of it: whether folder was not looked at in the last ten minutes
// by this process (and it counts as looked at from now), and the removal.
bool sweepDue(const QString& folder);
int removeOldTemporaries(const QString& folder, qint64 shareNowNs, int maxAgeSeconds);
// A name temporaryNameFor makes.
bool isTemporaryOfACopy(const QString& fileName);

// Renames aside back to path unless path exists by now (then EEXIST).
int putBack(const QString& aside, const QString& path);

// Gives the file from the name to, in the same folder, only when to is free:
// EEXIST when a file or folder holds that name, otherwise 0 or the system
// error (from unchanged then). The move never replaces where the file system
// offers a replace-free rename or hard links; where it offers neither (an SMB
// share) it looks, then renames, and the caller keeps others away from the
// name meanwhile. What a folder refuses is asked once per process, not at
// every move.
int moveToFreeName(const QString& from, const QString& to);

// For tests: stand-ins for the replace-free rename and the hard link, each
// giving 0 or an errno as the system call would; empty functions restore the
// system's own.
using PathCall = std::function<int(const QByteArray& from, const QByteArray& to)>;
void setMoveCallsForTests(PathCall renameNoReplace, PathCall link);

} // namespace SharedFile
