/*
 * Reads and writes the files behind the list editors. Boards are rows of seven CSV fields, board
 * lists are lines of a number and two texts, and FTP lists go through the FtpList routines. The
 * two CSV readers share readRows, which rejects the whole file on the first bad or excess line
 * rather than returning part of it. The board list is written under the same SharedClaim lock
 * round as board files: claim, replace, sweep, release. sameFile lets an editor tell whether the
 * file it saved is the one a setting points at.
 */
#include "editors/EditedListFiles.h"

#include "core/FtpList.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextFile.h"
#include "core/SharedRoutines.h"

#include <QFileInfo>

#include <functional>

namespace EditedListFiles {

namespace {

// Reads path line by line; each non-blank line goes through toRow, which gives
// false for a line that is not a record. More than maxRows lines: TooLong.
EditedListRead readRows(const QString& path, int maxRows,
                        const std::function<bool(const QuotedCsv::ParsedLine&, QStringList&)>& toRow)
{
    EditedListRead r;
    // A path that is not a regular file returns the default result with no rows and no error.
    if (!QFileInfo(path).isFile())
        return r;
    const TextReadResult file = TextFile::readLines(path);
    if (!file.ok()) {
        r.status = EditedListRead::Malformed;
        r.error = file.error;
        return r;
    }
    r.status = EditedListRead::Ok;
    for (const QString& line : file.lines) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList row;
        // The count is checked before parsing. With maxRows 2, a third non-blank line gives
        // TooLong even if that line would also fail to parse. Blank lines never count toward the
        // limit.
        if (int(r.rows.size()) == maxRows) {
            // Rows already read are dropped and error stays 0. The window then shows its own
            // read-error text rather than a file error.
            r = {EditedListRead::TooLong, {}, 0};
            return r;
        }
        const QuotedCsv::ParsedLine parsed = QuotedCsv::parseLine(line);
        if (!parsed.complete || !toRow(parsed, row)) {
            r = {EditedListRead::Malformed, {}, 0};
            return r;
        }
        r.rows << row;
    }
    return r;
}

} // namespace

EditedListRead readBoard(const QString& path)
{
    return readRows(path, BoardRows, [](const QuotedCsv::ParsedLine& p, QStringList& row) {
        // Fields after the seventh are dropped, so a longer line is still accepted.
        if (p.fields.size() < 7)
            return false; // cut short inside a row's seven fields
        row = p.fields.mid(0, 7);
        return true;
    });
}

EditedListRead readBoardList(const QString& path)
{
    return readRows(path, BoardListLines, [](const QuotedCsv::ParsedLine& p, QStringList& row) {
        bool ok = false;
        // The number is read after trimming and stored back in canonical form, so " 03" becomes
        // "3". A non-numeric first field rejects the file.
        const int number = p.fields.value(0).trimmed().toInt(&ok);
        if (p.fields.size() < 3 || !ok)
            return false;
        row = {QString::number(number), trimBlanks(p.fields[1]), trimBlanks(p.fields[2])};
        return true;
    });
}

EditedListRead readFtpList(const QString& path)
{
    EditedListRead r;
    const FtpListReadResult f = ::readFtpList(path);
    if (f.status == FtpListStatus::Missing)
        return r;
    // Any status other than Loaded or Missing counts as Malformed, yet the rows the reader
    // returned are still copied, in the field order up/down flag, server, path, user, password,
    // board file.
    r.status = f.status == FtpListStatus::Loaded ? EditedListRead::Ok : EditedListRead::Malformed;
    for (int i = 0; i < f.count; ++i) {
        const FtpListEntry& e = f.table[std::size_t(i)];
        r.rows << QStringList {QString::number(e.upDown), e.serverName, e.serverPath,
                               e.userName,        e.password,   e.boardFilePath};
    }
    return r;
}

QByteArray formatBoardList(const QList<QStringList>& rows)
{
    // Numbers are regenerated from the row position, starting at 1, and field 0 of each row is
    // ignored. A list reordered in the editor is therefore renumbered 1, 2, 3 on save.
    QStringList lines;
    for (int i = 0; i < rows.size(); ++i)
        lines << QuotedCsv::formatLine({QuotedCsv::number(i + 1), QuotedCsv::text(rows[i].value(1)),
                                        QuotedCsv::text(rows[i].value(2))});
    return TextFile::joinLines(lines);
}

int writeBoardList(const QString& path, const QList<QStringList>& rows, bool* failedOpening)
{
    SharedClaim claim(SharedClaim::lockPathFor(path));
    // A failed claim is reported as an open failure, so the caller's message names opening the
    // file.
    if (const int err = claim.acquire()) {
        if (failedOpening)
            *failedOpening = true;
        return err;
    }
    const int err = SharedFile::replace(path, formatBoardList(rows), true, failedOpening);
    // Leftovers are swept only after a successful replace, and the claim is released on every path
    // after acquire succeeded.
    if (err == 0)
        SharedClaim::sweepLeftovers(path);
    claim.release();
    return err;
}

int writeFtpList(const QString& path, const QList<QStringList>& rows)
{
    FtpListTable table {};
    // Rows beyond FtpListSize are dropped silently. A non-numeric flag in field 0 becomes 0
    // through toInt.
    const int count = std::min(int(rows.size()), FtpListSize);
    for (int i = 0; i < count; ++i) {
        const QStringList& f = rows[i];
        table[std::size_t(i)] = {f.value(0).toInt(), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5)};
    }
    return ::writeFtpList(path, table, count);
}

bool sameFile(const QString& a, const QString& b)
{
    // An empty path never matches, not even another empty path.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    // When both files exist, canonical paths also resolve links and "..". Otherwise only the
    // absolute path strings are compared.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace EditedListFiles
