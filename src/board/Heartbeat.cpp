#include "board/Heartbeat.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/SharedClaim.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

#include <QMap>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

const QString kSuffix = QStringLiteral(".hb");
// A heartbeat in the earlier form is a line of a few dozen bytes; anything
// bigger is nobody's heartbeat, and a folder anybody can fill costs a bounded
// number of reads per look.
constexpr qint64 kEarlierFormMaxBytes = 4096;
constexpr int kEarlierFormReadsPerLook = 256;
constexpr int kMaxTokenLength = 32;

// Three intervals without a change mean stale. Looks come on this copy's own
// timer, which may run a little late: half an interval of slack keeps a look
// that comes a few milliseconds early from waiting a whole interval more.
bool staleAfter(qint64 elapsedMs, qint64 intervalMs)
{
    return elapsedMs >= 3 * intervalMs - intervalMs / 2;
}

qint64 secondsToMs(qint64 seconds)
{
    return seconds > 0 && seconds < 100000 ? seconds * 1000 : 0;
}

qint64 declaredIntervalMs(const QByteArray& content)
{
    // "<token> <counter> <interval seconds>"; anything else declares nothing.
    const QList<QByteArray> parts = content.trimmed().split(' ');
    if (parts.size() != 3)
        return 0;
    bool ok = false;
    const qint64 seconds = parts[2].toLongLong(&ok);
    return ok ? secondsToMs(seconds) : 0;
}

bool isToken(QByteArrayView token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

bool isHex(QStringView hex)
{
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    return std::all_of(hex.begin(), hex.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
    });
}

// Digits only, as a counter or an interval is written: no sign, no spaces.
std::optional<quint64> number(QStringView digits, int maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    quint64 n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Taken aside first: others listing see it whole or gone. A reader of an
// earlier copy that has it open at that moment keeps an SMB rename from going
// through (the mount says busy, or EEXIST for a name that is free): tried
// again for a moment, so that a clean exit does not leave the user looking
// crashed.
void removeAside(const QString& file)
{
    QString aside;
    QElapsedTimer t;
    t.start();
    int err;
    while ((err = SharedFile::moveAside(file, &aside)) != 0 && t.elapsed() < 2000
           && (err == EBUSY || err == EACCES || err == EAGAIN || err == EEXIST || err == EINTR))
        QThread::msleep(20);
    if (err == 0) {
        SharedClaim::Options quick;
        quick.busyRetryMs = 2000;
        quick.pause = [](int ms) { QThread::msleep(ulong(ms)); };
        SharedClaim::removeFile(aside, quick);
    }
}

// The user's files in folder: names that begin with the user's part.
QStringList namesOf(const QString& folder, const QString& hex, int* error)
{
    QStringList names;
    for (const QString& n : Fs::list(folder, {hex + QStringLiteral(".*")}, error).value(0))
        if (const auto p = Heartbeat::parse(n); p && n.section(u'.', 0, 0).compare(hex, Qt::CaseInsensitive) == 0)
            names.append(n);
    return names;
}

} // namespace

namespace Heartbeat {

QString folderFor(const QString& boardPath)
{
    return boardPath + QStringLiteral(".alive");
}

QString hexOf(const QString& userName)
{
    if (userName.isEmpty())
        return {};
    return QString::fromLatin1(Sjis::encode(userName).toHex().toUpper());
}

QString fileNameFor(const QString& userName, const QByteArray& token, quint64 counter, int intervalSeconds)
{
    const QString hex = hexOf(userName);
    if (hex.isEmpty() || !isToken(token))
        return {};
    return hex + u'.' + QString::fromLatin1(token) + u'.' + QString::number(counter) + u'.'
        + QString::number(intervalSeconds) + kSuffix;
}

std::optional<Name> parse(const QString& fileName)
{
    if (!fileName.endsWith(kSuffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(kSuffix.size());
    const QList<QStringView> parts = stem.split(u'.');
    if (!isHex(parts.value(0)))
        return std::nullopt;
    Name name;
    name.user = Sjis::decode(QByteArray::fromHex(parts[0].toLatin1()));
    if (parts.size() == 1) {
        name.earlierForm = true;
        return name;
    }
    if (parts.size() != 4)
        return std::nullopt;
    const QByteArray token = parts[1].toLatin1();
    const auto counter = number(parts[2], 19);
    const auto seconds = number(parts[3], 5);
    if (!isToken(token) || !counter || !seconds || *seconds == 0)
        return std::nullopt;
    name.token = token;
    name.counter = *counter;
    name.intervalSeconds = int(*seconds);
    return name;
}

QString userOf(const QString& fileName)
{
    const auto p = parse(fileName);
    return p ? p->user : QString();
}

QStringList filesOf(const QString& boardPath, const QString& userName)
{
    const QString hex = hexOf(userName);
    return hex.isEmpty() ? QStringList() : namesOf(folderFor(boardPath), hex, nullptr);
}

} // namespace Heartbeat

HeartbeatWriter::HeartbeatWriter(QByteArray token) : m_token(std::move(token))
{
    if (!isToken(m_token))
        m_token = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

// Only the owner names its file, and a reader takes any change of a user's
// names as a sign of life: so a beat is one rename, without a claim, and
// nothing is read or written inside the file after it was made.
int HeartbeatWriter::beat(const QString& userName, const QStringList& boardPaths, int intervalSeconds)
{
    if (userName != m_user) {
        stop();
        m_user = userName;
    }
    const QSet<QString> wanted(boardPaths.begin(), boardPaths.end());
    for (const QString& old : m_names.keys())
        if (!wanted.contains(old))
            removeFrom(old);
    if (Heartbeat::hexOf(userName).isEmpty() || intervalSeconds <= 0) {
        // No name, or no refresh to beat at: no heartbeat at all, so nobody
        // takes this copy for a dead one.
        stop();
        return 0;
    }
    ++m_counter;
    const QString name = Heartbeat::fileNameFor(userName, m_token, m_counter, intervalSeconds);
    const QByteArray content =
        m_token + ' ' + QByteArray::number(m_counter) + ' ' + QByteArray::number(intervalSeconds) + "\r\n";
    int written = 0;
    QSet<QString> done;
    for (const QString& board : boardPaths) {
        if (done.contains(board))
            continue;
        done.insert(board);
        const QString folder = Heartbeat::folderFor(board);
        bool ok = false;
        if (const auto it = m_names.constFind(board); it != m_names.constEnd())
            ok = Fs::renameOwn(Paths::join(folder, *it), Paths::join(folder, name)) == 0;
        if (ok)
            m_names.insert(board, name);
        else
            ok = create(board, name, content, intervalSeconds);
        if (ok) {
            ++written;
            sweepEarlierRuns(board);
        }
    }
    return written;
}

// The first beat beside a board, or one after our file went (a share that
// was away, somebody who cleared the folder): looks at the user's files there.
bool HeartbeatWriter::create(const QString& board, const QString& name, const QByteArray& content, int intervalSeconds)
{
    if (!Fs::isFile(board))
        return false; // no board (or no share) now: nothing to stand beside
    const QString folder = Heartbeat::folderFor(board);
    if (!Fs::isDir(folder) && Fs::makeDir(folder) != 0 && !Fs::isDir(folder))
        return false;
    int err = 0;
    const QStringList names = namesOf(folder, Heartbeat::hexOf(m_user), &err);
    if (err != 0)
        return false;
    QString ours;
    QList<Suspect> suspects;
    for (const QString& n : names) {
        const Heartbeat::Name p = *Heartbeat::parse(n);
        if (!p.earlierForm && p.token == m_token) {
            // Ours, under a name whose rename we did not hear the answer of.
            if (ours.isEmpty())
                ours = n;
            else
                removeAside(Paths::join(folder, n));
            continue;
        }
        Suspect s;
        s.name = n;
        qint64 declared = secondsToMs(p.intervalSeconds);
        if (p.earlierForm) {
            s.earlierForm = true;
            s.content = Fs::readBytes(Paths::join(folder, n), nullptr, nullptr, kEarlierFormMaxBytes);
            declared = declaredIntervalMs(s.content);
        }
        // Past the point where every reader shows it stale, and then some.
        s.allowMs = 4 * std::max<qint64>(declared, qint64(intervalSeconds) * 1000);
        s.since.start();
        suspects.append(s);
    }
    if (!ours.isEmpty()) {
        if (Fs::renameOwn(Paths::join(folder, ours), Paths::join(folder, name)) != 0) {
            m_names.insert(board, ours); // tried again at the next beat
            return false;
        }
    } else if (Fs::writeBytes(Paths::join(folder, name), content) != 0) {
        return false;
    }
    m_names.insert(board, name);
    m_suspects.insert(board, suspects);
    return true;
}

// Files of this user left by other runs go once they have not changed for
// longer than any reader allows them: a run that crashed left them. A copy of
// the same user that beats elsewhere renames its file meanwhile and is left
// alone (as is an earlier copy whose file's content changed).
void HeartbeatWriter::sweepEarlierRuns(const QString& board)
{
    const auto it = m_suspects.find(board);
    if (it == m_suspects.end())
        return;
    if (std::none_of(it->cbegin(), it->cend(), [](const Suspect& s) { return s.since.elapsed() >= s.allowMs; }))
        return;
    const QString folder = Heartbeat::folderFor(board);
    int err = 0;
    const QStringList names = namesOf(folder, Heartbeat::hexOf(m_user), &err);
    if (err != 0)
        return;
    QList<Suspect> waiting;
    for (const Suspect& s : std::as_const(*it)) {
        if (s.since.elapsed() < s.allowMs) {
            waiting.append(s);
            continue;
        }
        if (!names.contains(s.name))
            continue;
        const QString file = Paths::join(folder, s.name);
        if (s.earlierForm) {
            int readErr = 0;
            const QByteArray now = Fs::readBytes(file, &readErr, nullptr, kEarlierFormMaxBytes);
            if (readErr != 0 || now != s.content)
                continue;
        }
        removeAside(file);
    }
    if (waiting.isEmpty())
        m_suspects.erase(it);
    else
        *it = waiting;
}

void HeartbeatWriter::stop()
{
    for (const QString& b : m_names.keys())
        removeFrom(b);
    m_suspects.clear();
}

void HeartbeatWriter::removeFrom(const QString& boardPath)
{
    const QString name = m_names.take(boardPath);
    m_suspects.remove(boardPath);
    if (!name.isEmpty())
        removeAside(Paths::join(Heartbeat::folderFor(boardPath), name));
}

bool HeartbeatMonitor::look(const QString& boardPath, qint64 nowMs, const QDateTime& nowLocal, qint64 intervalMs)
{
    const QString folder = Heartbeat::folderFor(boardPath);
    Board& board = m_boards[boardPath];
    const qint64 previousLook = board.lastLookMs;
    int err = 0;
    const QStringList files = Fs::list(folder, {QStringLiteral("*") + kSuffix}, &err).value(0);
    if (err != 0) {
        board.users.clear();
        board.lastLookMs = nowMs;
        return false;
    }
    // Each user's names (and the content of a file in the earlier form)
    // together: any change among them is a beat.
    struct Found {
        QByteArray key;
        qint64 declaredMs = 0;
        bool unreadable = false;
    };
    QMap<QString, Found> found;
    int reads = 0;
    for (const QString& file : files) {
        const auto p = Heartbeat::parse(file);
        if (!p)
            continue;
        Found& f = found[p->user];
        f.key += file.toLatin1() + '\n';
        if (!p->earlierForm) {
            f.declaredMs = std::max(f.declaredMs, secondsToMs(p->intervalSeconds));
            continue;
        }
        int readErr = EAGAIN;
        QByteArray content;
        if (++reads <= kEarlierFormReadsPerLook)
            content = Fs::readBytes(Paths::join(folder, file), &readErr, nullptr, kEarlierFormMaxBytes);
        if (readErr != 0) {
            f.unreadable = true;
            continue;
        }
        f.key += content + '\n';
        f.declaredMs = std::max(f.declaredMs, declaredIntervalMs(content));
    }
    QHash<QString, Seen> users;
    for (auto f = found.cbegin(); f != found.cend(); ++f) {
        const QString& user = f.key();
        const auto before = board.users.constFind(user);
        if (f->unreadable) {
            // Unreadable for a moment: keep what was seen, decide nothing.
            if (before != board.users.constEnd())
                users.insert(user, *before);
            continue;
        }
        Seen s;
        if (before != board.users.constEnd() && before->content == f->key) {
            s = *before;
        } else {
            s.content = f->key;
            s.changedLocal = nowLocal;
            // The change came after the previous look, which is at most one
            // interval back; the first look knows nothing earlier than now.
            s.changedMs = previousLook < 0 ? nowMs : std::max(previousLook, nowMs - intervalMs);
            s.writerIntervalMs = f->declaredMs;
        }
        s.stale = staleAfter(nowMs - s.changedMs, std::max(intervalMs, s.writerIntervalMs));
        users.insert(user, s);
    }
    board.users = std::move(users);
    board.lastLookMs = nowMs;
    return true;
}

std::optional<HeartbeatMonitor::Seen> HeartbeatMonitor::seen(const QString& boardPath, const QString& userName) const
{
    const auto b = m_boards.constFind(boardPath);
    if (b == m_boards.constEnd())
        return std::nullopt;
    const auto u = b->users.constFind(userName);
    if (u == b->users.constEnd())
        return std::nullopt;
    return *u;
}

bool HeartbeatMonitor::isStale(const QString& boardPath, const QString& userName) const
{
    const auto s = seen(boardPath, userName);
    return s && s->stale;
}

QString staleTooltip(const QDateTime& lastChangeLocal)
{
    return QStringLiteral("応答がありません（最終確認 %1）").arg(lastChangeLocal.toString(QStringLiteral("HH:mm")));
}
