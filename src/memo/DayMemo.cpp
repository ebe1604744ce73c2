/*
 * Keys days as "MM/DD" and stores each day's text as a block: the key record, its lines, then a
 * "-" end record. MemoFile reads the memo file and rewrites it with one day's block replaced; memo
 * lines shaped like an end record get a trailing space when stored and lose it when read. DayTexts
 * reads month files named "nani" plus the month plus ".dat", where each CSV field is decoded with
 * Scramble into one record before the records are parsed as blocks. fromSource builds the twelve
 * months' blocks from tab-separated source text, and encode turns one month's blocks back into
 * file bytes.
 */
#include "memo/DayMemo.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/QuotedCsv.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "core/SharedRoutines.h"

#include <QRegularExpression>

#include <algorithm>

#include <cerrno>

namespace DayKey {

// February always has 29 days, so 02/29 exists in every year; a month outside 1 to 12 gives 0.
int monthLength(int month)
{
    switch (month) {
    case 2:
        return 29;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return month >= 1 && month <= 12 ? 31 : 0;
    }
}

// Zero-padded to two digits each: make(3, 7) gives "03/07".
QString make(int month, int day)
{
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

bool parse(const QString& key, int* month, int* day)
{
    // Exactly two digits on each side, so "3/7" fails; any day up to 31 passes whatever the month,
    // e.g. "04/31".
    static const QRegularExpression shape(QStringLiteral("^(\\d\\d)/(\\d\\d)$"));
    const QRegularExpressionMatch m = shape.match(key);
    if (!m.hasMatch())
        return false;
    const int mm = m.captured(1).toInt();
    const int dd = m.captured(2).toInt();
    if (mm < 1 || mm > 12 || dd < 1 || dd > 31)
        return false;
    *month = mm;
    *day = dd;
    return true;
}

QString step(const QString& key, Step how)
{
    int month = 0, day = 0;
    // A key that does not parse is returned unchanged.
    if (!parse(key, &month, &day))
        return key;
    switch (how) {
    // Month steps keep the day and wrap around the year, so 04/31 can result; DayForward then
    // turns it into 05/01.
    case Step::MonthBack:
        month = month == 1 ? 12 : month - 1;
        break;
    case Step::MonthForward:
        month = month == 12 ? 1 : month + 1;
        break;
    case Step::DayForward:
        // A day past its month's end (02/31 after a month step) moves on too.
        if (++day > monthLength(month)) {
            day = 1;
            month = month == 12 ? 1 : month + 1;
        }
        break;
    case Step::DayBack:
        // Examples: 03/01 back gives 02/29, 01/01 back gives 12/31, and 12/31 forward gives 01/01.
        if (--day == 0) {
            month = month == 1 ? 12 : month - 1;
            day = monthLength(month);
        }
        break;
    }
    return make(month, day);
}

QString today(const IClock& clock)
{
    // The key is the five characters from index 5 of DateTimeText's form 1.
    return DateTimeText(clock, 1).mid(5, 5);
}

QString caption(const QString& key)
{
    int month = 0, day = 0;
    if (!parse(key, &month, &day))
        return QString();
    // Numbers are padded with spaces to a width of two, so 3/7 becomes " 3月 7日は何の日？".
    auto part = [](int n) { return QStringLiteral("%1").arg(n, 2); };
    return part(month) + QStringLiteral("月") + part(day) + QStringLiteral("日は何の日？");
}

QStringList allKeys()
{
    QStringList keys;
    // 366 keys, 01/01 to 12/31 including 02/29.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= monthLength(month); ++day)
            keys << make(month, day);
    return keys;
}

} // namespace DayKey

namespace DayBlocks {

namespace {
const QString kEnd = QStringLiteral("-");
}

QList<Block> parse(const QStringList& records)
{
    QList<Block> blocks;
    bool inBlock = false;
    // The record after an end record, or the first record of all, is taken as a key whatever it
    // holds; a last block without "-" keeps terminated false.
    for (const QString& r : records) {
        if (!inBlock) {
            blocks.append(Block {r, {}, false});
            inBlock = true;
        } else if (r == kEnd) {
            blocks.last().terminated = true;
            inBlock = false;
        } else {
            blocks.last().lines.append(r);
        }
    }
    return blocks;
}

QStringList format(const QList<Block>& blocks)
{
    QStringList out;
    for (const Block& b : blocks) {
        // Each block is closed with "-" whether or not it had an end record when read.
        out << b.key << b.lines;
        out << kEnd; // a block cut off by a crash of an older writer is closed now
    }
    return out;
}

const Block* find(const QList<Block>& blocks, const QString& key)
{
    // The first block with the key wins; later duplicates are ignored.
    for (const Block& b : blocks)
        if (b.key == key)
            return &b;
    return nullptr;
}

} // namespace DayBlocks

namespace {

bool looksLikeEnd(const QString& line)
{
    // "-" followed only by spaces, e.g. "-" or "-  ".
    static const QRegularExpression endShape(QStringLiteral("^- *$"));
    return endShape.match(line).hasMatch();
}

} // namespace

QStringList MemoFile::storedLines(const QString& text)
{
    QString plain = text;
    // CRLF and lone CR both become line breaks; then "-" is stored as "- " and "- " as "-  ".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    QStringList lines = plain.split(u'\n');
    for (QString& line : lines)
        if (looksLikeEnd(line))
            line += u' ';
    return lines;
}

QString MemoFile::textOf(const QStringList& storedLines)
{
    QStringList lines = storedLines;
    for (QString& line : lines)
        if (line.size() > 1 && looksLikeEnd(line))
            line.chop(1);
    return lines.join(u'\n');
}

QString MemoFile::memoFor(const QString& key) const
{
    // An unreadable file reads the same as a day without a memo.
    const TextReadResult read = TextFile::readLines(m_path);
    if (!read.ok())
        return QString();
    const QList<DayBlocks::Block> blocks = DayBlocks::parse(read.lines);
    const DayBlocks::Block* b = DayBlocks::find(blocks, key);
    return b ? textOf(b->lines) : QString();
}

int MemoFile::save(const QString& key, const QString& text, bool* failedReading) const
{
    if (failedReading)
        *failedReading = false;
    QList<DayBlocks::Block> blocks;
    const TextReadResult read = TextFile::readLines(m_path);
    // A missing file starts an empty list of blocks; any other read error writes nothing.
    if (!read.ok() && read.error != ENOENT) {
        // Writing now would drop every other day's memo.
        if (failedReading)
            *failedReading = true;
        return read.error;
    }
    if (read.ok())
        blocks = DayBlocks::parse(read.lines);
    // Every block with the key is removed, and the new one goes to the end; empty text still
    // stores a block holding one empty line.
    blocks.removeIf([&](const DayBlocks::Block& b) { return b.key == key; });
    blocks.append(DayBlocks::Block {key, storedLines(text), true});
    const int err = SharedFile::replace(m_path, TextFile::joinLines(DayBlocks::format(blocks)), false);
    // Leftovers are swept only after a successful replace.
    if (err == 0)
        SharedClaim::sweepLeftovers(m_path);
    return err;
}

namespace DayTexts {

QString fileName(const QString& key)
{
    // The first two characters of the key choose the month's file: "03/07" gives "nani03.dat".
    return QStringLiteral("nani") + key.left(2) + QStringLiteral(".dat");
}

QList<DayBlocks::Block> readFile(const QString& path)
{
    const TextReadResult read = TextFile::readLines(path);
    if (!read.ok())
        return {};
    QStringList records;
    for (const QString& line : read.lines) {
        // Each field of each line is one record; fields that Scramble cannot decode are dropped.
        for (const QString& field : QuotedCsv::parseLine(line).fields) {
            if (const std::optional<QString> plain = Scramble::decode(field))
                records << *plain;
        }
    }
    return DayBlocks::parse(records);
}

QString textFor(const QString& programFolder, const QString& key)
{
    int month = 0, day = 0;
    // An unparsable key returns empty text without reading any file.
    if (!DayKey::parse(key, &month, &day))
        return QString();
    const QList<DayBlocks::Block> blocks = readFile(Paths::join(programFolder, fileName(key)));
    const DayBlocks::Block* b = DayBlocks::find(blocks, key);
    // Lines are joined as they are stored, without MemoFile's space handling.
    return b ? b->lines.join(u'\n') : QString();
}

QByteArray encode(const QList<DayBlocks::Block>& blocks, const Scramble::KeySource& keys)
{
    QStringList lines;
    // Each record is written as its own line with one encoded field.
    for (const QString& record : DayBlocks::format(blocks))
        lines << QuotedCsv::formatTextLine({Scramble::encode(record, keys)});
    return TextFile::joinLines(lines);
}

QList<QList<DayBlocks::Block>> fromSource(const QString& source, QString* error)
{
    // One block list per month, at index month - 1.
    QList<QList<DayBlocks::Block>> months(12);
    const QStringList lines = TextFile::splitLines(source);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        // Blank lines and lines starting with '#' are skipped.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        int month = 0, day = 0;
        const QString text = tab < 0 ? QString() : line.mid(tab + 1).trimmed();
        QString why;
        // A day past its month's end, e.g. 04/31, counts as a bad key; the first bad line returns
        // an empty result, reported with its 1-based line number.
        if (tab < 0 || !DayKey::parse(line.left(tab), &month, &day) || day > DayKey::monthLength(month))
            why = QStringLiteral("no day key and tab");
        else if (text.isEmpty())
            why = QStringLiteral("empty text");
        else if (text == QLatin1String("-"))
            why = QStringLiteral("a text line \"-\" would end the day");
        if (!why.isEmpty()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            return {};
        }
        QList<DayBlocks::Block>& blocks = months[month - 1];
        const QString key = DayKey::make(month, day);
        auto it = std::find_if(blocks.begin(), blocks.end(), [&](const DayBlocks::Block& b) { return b.key == key; });
        // A new day is inserted in key order, so "03/07\tA" followed by "03/02\tB" gives 03/02
        // before 03/07; a repeated day adds its text to the existing block in source order.
        if (it == blocks.end())
            it = blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), key,
                                                [](const QString& k, const DayBlocks::Block& b) { return k < b.key; }),
                               DayBlocks::Block {key, {}, true});
        it->lines << text;
    }
    return months;
}

} // namespace DayTexts
