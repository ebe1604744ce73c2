/*
 * Reads the entry lists offered by the boxes and builds, appends and opens the whereabouts log.
 * Log lines are made from a BoardRow and a date-time text. appendWhereaboutsLog encodes the line
 * with Sjis::encode, adds CRLF and appends it while holding a SharedClaim on the log's lock path.
 * Both log functions take the path from setting 33 and stop when that file does not exist.
 */
#include "board/WhereaboutsLists.h"

#include "core/BoardRow.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/SharedClaim.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QDesktopServices>
#include <QUrl>

#include <cerrno>

namespace WhereaboutsLists {

QStringList personalEntries(const QString& path)
{
    QStringList out;
    // A missing personal file gives an empty list, not an error.
    if (FileExists(path) == 0)
        return out;
    // Blank lines are dropped here but kept in the common list.
    for (const QString& line : TextFile::readLines(path).lines)
        if (!line.isEmpty())
            out.append(line);
    return out;
}

QStringList commonEntries(const QString& path)
{
    if (FileExists(path) == 0)
        return {};
    return TextFile::readLines(path).lines;
}

} // namespace WhereaboutsLists

QString otherWhereaboutsLogLine(const QString& dateTime, const BoardRow& row)
{
    // With name A, destination B and return C: "設定日時(dt) 名前：A 行き先：B,C"; the own-row line then adds
    // ",extension,mail".
    return QStringLiteral("設定日時(") + dateTime + QStringLiteral(")") + QStringLiteral(" 名前：") + row.name
        + QStringLiteral(" 行き先：") + row.destination + u',' + row.expectedReturn;
}

QString whereaboutsLogLine(const QString& dateTime, const BoardRow& row)
{
    return otherWhereaboutsLogLine(dateTime, row) + u',' + row.extension + u',' + row.mailAddress;
}

bool appendWhereaboutsLog(AppContext& ctx, const QString& line, const QString& procedure)
{
    const QString path = ctx.settings().text(33);
    // The log is never created here: a missing file is reported with a box and nothing is written.
    if (FileExists(path) == 0) {
        ctx.msgBox().stop(QStringLiteral("ログを書き込むファイルが見つかりません\n"
                                         "[ファイル]-[個別ファイルの場所の設定]を確認してください"),
                          QStringLiteral("ファイルが見つかりません"));
        return false;
    }
    // The log may sit in a shared folder: appenders of several copies take
    // turns under its claim, so no line lands on top of another.
    SharedClaim claim(SharedClaim::lockPathFor(path));
    // acquire returns a nonzero error code on failure; it is reported under procedure and the log
    // path, and the line is not written.
    if (const int err = claim.acquire()) {
        reportFileError(ctx.msgBox(), procedure, path, fileErrorKindOf(err, true), err);
        return false;
    }
    bool failedOpening = false;
    // failedOpening lets the report tell a failure to open apart from a failure while writing.
    if (const int err = Fs::appendBytes(path, Sjis::encode(line) + "\r\n", &failedOpening)) {
        reportFileError(ctx.msgBox(), procedure, path, fileErrorKindOf(err, failedOpening), err);
        return false;
    }
    return true;
}

void openWhereaboutsLog(AppContext& ctx)
{
    const QString path = ctx.settings().text(33);
    if (FileExists(path) == 0) {
        ctx.msgBox().stop(QStringLiteral("行き先ログファイルが見つかりません\n"
                                         "[ファイル]-[個別ファイルの場所の設定]を確認してください"),
                          QStringLiteral("ファイルが見つかりません"));
        return;
    }
    // The file is handed to the desktop's default program for its type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
