/*
 * Holds one message's header fields and text lines, turns them into the scrambled file form and
 * reads a file of either form back into them. Writing goes through encodeLines: the six header
 * fields in fixed order, then the text lines, each encoded separately. Reading goes the other way:
 * readBounded takes at most MaxReadBytes of a regular file, the bytes are decoded as Shift JIS and
 * split into lines, and parse decodes them. A numeric first line marks the legacy form and gives
 * the key for every later line.
 */
#include "messaging/MessageFile.h"

#include "platform/TextCodec.h"
#include "platform/TextFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each name gets its own trailing comma, so an empty list gives an empty line and addresseeNames
// can drop the final item.
QString MessageFile::addresseeLine(const QStringList& names)
{
    QString line;
    for (const QString& name : names)
        line += name + u',';
    return line;
}

QStringList MessageFile::addresseeNames() const
{
    QStringList items = addressees.split(u',');
    // "A,B," splits into "A", "B" and "", giving {"A", "B"}; "A,B" gives only {"A"}; an empty
    // field gives an empty list.
    items.removeLast(); // split always gives at least one item
    return items;
}

QStringList MessageFile::splitText(const QString& text)
{
    // split would turn an empty text into one empty line; returning none keeps text() of the
    // result empty.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

QString MessageFile::text() const
{
    return textLines.join(QStringLiteral("\r\n"));
}

MessageFile::Receipt MessageFile::receiptKind() const
{
    if (receipt == u"1")
        return Receipt::Requested;
    if (receipt == u"2")
        return Receipt::IsReceipt;
    return Receipt::None;
}

int MessageFile::mailIdNumber() const
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " gives 12; "x" gives 0.
    const int id = mailId.trimmed().toInt(&ok);
    return ok ? id : 0;
}

namespace MessageFormat {

namespace {

constexpr int HeaderFields = 6;
// Legacy numbers far beyond any key cannot be meant as one.
constexpr qint64 LegacyNumberLimit = 1000000000;

// The header field at index (0 to 5), for a const or a changeable message.
template<typename Message> auto& headerField(Message& m, int index)
{
    // The index order is the file's line order; any index past 4 selects mailId, and auto& keeps
    // the message's constness so parse can write through it.
    switch (index) {
    case 0:
        return m.addressees;
    case 1:
        return m.sender;
    case 2:
        return m.sentAt;
    case 3:
        return m.sealed;
    case 4:
        return m.receipt;
    default:
        return m.mailId;
    }
}

} // namespace

QStringList encodeLines(const MessageFile& m, const Scramble::KeySource& keys)
{
    // An empty key source falls back to the system keys.
    const Scramble::KeySource source = keys ? keys : Scramble::systemKeys();
    QStringList lines;
    lines.reserve(HeaderFields + m.textLines.size());
    for (int i = 0; i < HeaderFields; ++i)
        lines.append(Scramble::encode(headerField(m, i), source));
    for (const QString& line : m.textLines)
        lines.append(Scramble::encode(line, source));
    return lines;
}

QByteArray encode(const MessageFile& m, const Scramble::KeySource& keys)
{
    QByteArray out;
    for (const QString& line : encodeLines(m, keys)) {
        out += line.toLatin1(); // scrambled lines are plain ASCII
        out += "\r\n";
    }
    return out;
}

bool isLegacyFirstLine(const QString& line)
{
    bool ok = false;
    const QString t = line.trimmed();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only ASCII digits pass, with an optional sign at the start: "-42" passes, "4-2" and
        // non-ASCII digits do not.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    // The number must also fit in qint64; a lone "+" or an over-long digit string fails here.
    t.toLongLong(&ok);
    return ok;
}

MessageReadResult parse(const QStringList& lines)
{
    MessageReadResult r;
    MessageFile& m = r.message;
    // The defaults of "0" are cleared so that fields whose lines are missing or unreadable come
    // out empty.
    m.sealed.clear();
    m.receipt.clear();
    m.mailId.clear();
    if (lines.isEmpty()) {
        r.headerMissing = true;
        return r;
    }

    qsizetype first = 0;
    qint64 key = 0;
    if (isLegacyFirstLine(lines[0])) {
        r.legacy = true;
        first = 1;
        const qint64 n = lines[0].trimmed().toLongLong();
        key = n + Scramble::LegacyKeyOffset;
        // A line-1 number such as 2000000000 gives key -1. decodeLine treats any negative key as
        // undecodable, so every non-empty line after it is reported.
        if (n > LegacyNumberLimit || n < -LegacyNumberLimit)
            key = -1; // no group can decode with it: every line is reported
    }
    auto decodeLine = [&](qsizetype i) -> QString {
        if (lines[i].isEmpty())
            return {}; // an empty line is an empty text
        const std::optional<QString> plain = r.legacy
            ? (key < 0 ? std::nullopt : Scramble::legacyDecode(lines[i], key))
            : Scramble::decode(lines[i]);
        if (!plain) {
            r.unreadableLines.append(int(i + 1));
            return {};
        }
        return *plain;
    };

    qsizetype i = first;
    // Header decoding starts after the key line in a legacy file; a file that ends inside the
    // header returns at once with headerMissing.
    for (int field = 0; field < HeaderFields; ++field, ++i) {
        if (i >= lines.size()) {
            r.headerMissing = true;
            return r;
        }
        QString& value = headerField(m, field);
        value = decodeLine(i);
        if (value.size() > MaxFieldChars) {
            value.truncate(MaxFieldChars);
            r.cut = true;
        }
    }
    // Every line after the header is text; a file with only the header gives no text lines.
    for (; i < lines.size(); ++i)
        m.textLines.append(decodeLine(i));
    return r;
}

namespace {

// At most limit bytes of the plain file at path (never waiting on a pipe put
// under the name); *cut when there was more.
QByteArray readBounded(const QString& path, qint64 limit, bool* cut, int* error)
{
    *cut = false;
    // O_NONBLOCK keeps the open from waiting on a pipe; the fstat check then turns away everything
    // but a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return {};
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return {};
    }
    QByteArray out;
    // The buffer is one byte larger than min(size, limit), so the read alone shows whether there
    // was more. A 10-byte file gets 11 bytes, reads 10, then 0, and stops.
    out.resize(qsizetype(std::min<qint64>(st.st_size, limit) + 1));
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        got += n;
        // A file that grew after fstat fills the buffer. While that is still within the limit, the
        // buffer doubles, up to limit + 1: a stat size of 100 gives 101, then 202.
        if (got == out.size() && got <= limit)
            out.resize(std::min<qsizetype>(out.size() * 2, limit + 1)); // grew since the look
    }
    ::close(fd);
    out.truncate(got);
    if (out.size() > limit) {
        *cut = true;
        out.truncate(limit);
        // A CR LF split by the limit would otherwise leave a stray CR.
        if (out.endsWith('\r'))
            out.chop(1);
    }
    *error = 0;
    return out;
}

} // namespace

MessageReadResult read(const QString& path)
{
    MessageReadResult r;
    bool cut = false;
    const QByteArray bytes = readBounded(path, MaxReadBytes, &cut, &r.error);
    if (r.error)
        return r;
    // A last line without its line break is whole, unless the limit cut it:
    // then it keeps what decodes (a key, then four characters a unit).
    bool endsWithBreak = false;
    QStringList lines = TextFile::splitLines(Sjis::decode(bytes), &endsWithBreak);
    // A cut current-form last line keeps its 2-character key plus whole 4-character units: 11
    // characters become 2 + 9 / 4 * 4 = 10.
    if (cut && !endsWithBreak && !lines.isEmpty() && !isLegacyFirstLine(lines.first()) && lines.last().size() > 2)
        lines.last().truncate(2 + (lines.last().size() - 2) / 4 * 4);
    r = parse(lines);
    // The cut flag covers both the byte limit here and field truncation in parse.
    r.cut = r.cut || cut;
    return r;
}

} // namespace MessageFormat
