/*
 * Helpers that many windows share: file readability as a -1/0 flag, timestamps from an injected
 * clock, a 1-based search for the last match that returns 999 when there is none, trimming of
 * half-width blanks, and the wording and display of file errors. Callers pick the error kind with
 * fileErrorKindOf, from the error number and whether opening failed. reportFileError then builds
 * its text through fileErrorText.
 */
#include "core/SharedRoutines.h"

#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"

#include <cerrno>

int FileExists(const QString& path)
{
    return Fs::isReadableFile(path) ? -1 : 0;
}

QString DateTimeText(const IClock& clock, int mode)
{
    const QDateTime now = clock.now();
    if (mode == 1)
        return now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString SetTimeText(const IClock& clock)
{
    const QString t = DateTimeText(clock, 1);
    // Positions 5 to 9 of the mode-1 text hold month/day and 11 to 15 hold hour:minute, so the
    // year and seconds are dropped.
    return t.mid(5, 5) + u' ' + t.mid(11, 5);
}

int LastPos(const QString& text, const QString& pattern)
{
    if (pattern.isEmpty())
        return 999;
    const qsizetype p = text.lastIndexOf(pattern);
    // lastIndexOf counts from 0, so 1 is added: the pattern "\" in "a\b\c" is last found at index
    // 3, and the result is 4.
    return p < 0 ? 999 : int(p + 1);
}

QString fileErrorText(const QString& procedure, const QString& path, FileErrorKind kind,
                      int errorNumber)
{
    const QString what = kind == FileErrorKind::Open ? QStringLiteral(" open error! err code = ")
                                                     : QStringLiteral(" write error! err code = ");
    return procedure + path + what + QString::number(errorNumber);
}

FileErrorKind fileErrorKindOf(int errorNumber, bool failedOpening)
{
    const bool noRoom = errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG;
    // A full disk, a quota or a file-size error counts as a write error even when opening failed:
    // ENOSPC while opening gives Write, EACCES gives Open.
    return failedOpening && !noRoom ? FileErrorKind::Open : FileErrorKind::Write;
}

void reportFileError(IMessageBox& box, const QString& procedure, const QString& path,
                     FileErrorKind kind, int errorNumber, const QString& explanation)
{
    QString text = fileErrorText(procedure, path, kind, errorNumber);
    if (!explanation.isEmpty())
        text += u'\n' + explanation;
    box.show({text, appTitle(), MsgIcon::None, MsgButtons::Ok, 0, false});
}

QString trimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}
