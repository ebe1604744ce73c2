/*
 * Reads and writes the FTP list, a quoted CSV file of at most 100 entries, and loads it into the
 * context at start-up. readFtpList parses the whole file or nothing. writeFtpList formats each
 * entry with formatFtpListLine and replaces the file under the list's shared claim.
 * FtpSetFile_Read reads the path held in setting 81.
 */
#include "core/FtpList.h"

#include "platform/MessageBox.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextFile.h"
#include "core/AppContext.h"
#include "core/SharedRoutines.h"

#include <QFile>

FtpListReadResult readFtpList(const QString& path)
{
    FtpListReadResult r;
    // A missing file keeps status Missing with an empty table, which FtpSetFile_Read accepts as a
    // list with no entries.
    if (FileExists(path) == 0)
        return r;
    const TextReadResult file = TextFile::readLines(path);
    if (!file.ok()) {
        r.status = FtpListStatus::Malformed;
        return r;
    }
    r.status = FtpListStatus::Loaded;
    for (const QString& line : file.lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QuotedCsv::ParsedLine parsed = QuotedCsv::parseLine(line);
        // The count check turns a 101st non-blank line into a malformed list rather than an
        // overrun of the 100-slot table.
        bool ok = parsed.complete && parsed.fields.size() == 6 && r.count < FtpListSize;
        int upDown = 0;
        if (ok)
            upDown = parsed.fields[0].toInt(&ok);
        // Any bad line throws away the entries already parsed, so a caller never gets part of a
        // list.
        if (!ok || upDown < 0 || upDown > 255) {
            r.status = FtpListStatus::Malformed;
            r.table = {};
            r.count = 0;
            return r;
        }
        FtpListEntry& e = r.table[std::size_t(r.count++)];
        e.upDown = upDown;
        e.serverName = parsed.fields[1];
        e.serverPath = parsed.fields[2];
        e.userName = parsed.fields[3];
        e.password = parsed.fields[4];
        e.boardFilePath = parsed.fields[5];
    }
    return r;
}

QString formatFtpListLine(const FtpListEntry& e)
{
    return QuotedCsv::formatLine({QuotedCsv::number(e.upDown), QuotedCsv::text(e.serverName),
                                  QuotedCsv::text(e.serverPath), QuotedCsv::text(e.userName),
                                  QuotedCsv::text(e.password), QuotedCsv::text(e.boardFilePath)});
}

int writeFtpList(const QString& path, const FtpListTable& table, int count)
{
    QStringList lines;
    for (int i = 0; i < count && i < FtpListSize; ++i)
        lines << formatFtpListLine(table[std::size_t(i)]);
    // Formatting is done before the claim, which is held only for the replace and the sweep. If
    // acquire fails, the file is left untouched.
    SharedClaim claim(SharedClaim::lockPathFor(path));
    if (const int err = claim.acquire())
        return err;
    // It holds passwords: owner-only from the first byte of each file written
    // (the list, its ".bak" and the temporary files before them).
    const int err = SharedFile::replace(path, TextFile::joinLines(lines), true, nullptr, 0600);
    if (err == 0)
        SharedClaim::sweepLeftovers(path);
    claim.release();
    return err;
}

bool FtpSetFile_Read(AppContext& ctx)
{
    FtpListReadResult r = readFtpList(ctx.settings().text(81));
    if (r.status == FtpListStatus::Malformed) {
        ctx.msgBox().show({QStringLiteral("FTPリストに異常があります"),
                           QStringLiteral("FTPリストアクセスエラー"), MsgIcon::Stop, MsgButtons::Ok});
        return false;
    }
    // A Missing list lands here too, and leaves every entry of the context's table empty.
    ctx.ftpList() = r.table;
    return true;
}
