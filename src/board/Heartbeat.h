#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Signs of life beside a board, so that a row left logged in by a copy that
// crashed or lost its machine can be told from a live one. Nothing in the board
// file changes: older copies read its seven fields by position and know nothing
// of this.
//
// Each copy keeps one small file per board it is logged in to, in the folder
// "<board file>.alive". Its life is in its name, so that one listing of the
// folder tells a reader about every user without opening a file:
//   "<user>.<token>.<counter>.<interval seconds>.hb"
// where <user> is the Shift-JIS bytes of the name in upper-case hex (any name
// becomes a plain ASCII file name that every SMB server and client accepts, and
// two names never meet), <token> tells this run from an earlier one ([0-9a-z]),
// and the counter grows at every beat: the writer renames its file at every
// board refresh (one request) and removes it at a clean exit. A reader never
// compares its clock with anybody's: it notes, by its own monotonic clock, when
// it saw a user's names change.
//
// Earlier copies keep "<user>.hb" with "<token> <counter> <interval>" inside
// and rewrite it in place; such a file is still read (it is small), and the
// names above mean nothing to those copies, which then simply never show this
// copy's user stale.
namespace Heartbeat {

QString folderFor(const QString& boardPath);
// The user's part of a heartbeat file's name; "" for an empty name.
QString hexOf(const QString& userName);
// The name of a beat; "" for an empty name or a token that is not [0-9a-z]+.
QString fileNameFor(const QString& userName, const QByteArray& token, quint64 counter, int intervalSeconds);

struct Name {
    QString user;
    QByteArray token;
    quint64 counter = 0;
    int intervalSeconds = 0;
    bool earlierForm = false; // "<user>.hb": token, counter and interval are inside
};
// What a file name in the folder says; none when it is not one of ours.
std::optional<Name> parse(const QString& fileName);
// The user a heartbeat file belongs to; empty when the name is not one of ours.
QString userOf(const QString& fileName);
// The names of user's heartbeat files beside boardPath (one listing).
QStringList filesOf(const QString& boardPath, const QString& userName);

} // namespace Heartbeat

// The heartbeats of this copy.
class HeartbeatWriter
{
public:
    // token tells this run from an earlier one of the same user, so that a
    // restarted copy writing the same counter is still seen to change. A token
    // that cannot stand in a name is replaced by a random one.
    explicit HeartbeatWriter(QByteArray token = QByteArray());

    // Beats beside each board of boardPaths (a rename of this copy's file,
    // made afresh where it is missing) and removes the ones beside boards no
    // longer among them. intervalSeconds is the time between two beats
    // (readers allow three of them). Failures are left alone: a share that is
    // away now is tried again at the next beat, and a heartbeat that could not
    // be written only looks stale to others. Returns how many boards beat.
    int beat(const QString& userName, const QStringList& boardPaths, int intervalSeconds);
    // Clean exit: removes every heartbeat of this copy.
    void stop();

    quint64 counter() const { return m_counter; }
    const QByteArray& token() const { return m_token; }
    // This copy has a file beside boardPath (a beat there is one rename).
    bool beatsBeside(const QString& boardPath) const { return m_names.contains(boardPath); }

private:
    // A file of this user by another run, found when this run's file was made:
    // a run that crashed left it, or the same user runs a copy elsewhere.
    struct Suspect {
        QString name;
        bool earlierForm = false;
        QByteArray content;  // of a file in the earlier form, as found
        qint64 allowMs = 0;  // unchanged this long: nobody beats it
        QElapsedTimer since;
    };
    bool create(const QString& board, const QString& name, const QByteArray& content, int intervalSeconds);
    void sweepEarlierRuns(const QString& board);
    void removeFrom(const QString& boardPath);

    QByteArray m_token;
    quint64 m_counter = 0;
    QString m_user;
    QHash<QString, QString> m_names;            // board -> the name of our file there
    QHash<QString, QList<Suspect>> m_suspects;  // board -> other runs' files
};

// What one copy observes of the others' heartbeats.
class HeartbeatMonitor
{
public:
    struct Seen {
        QByteArray content;      // what tells one beat from the next (the names)
        qint64 changedMs = 0;    // monotonic time the last change is dated to
        QDateTime changedLocal;  // local time of the look that saw it
        qint64 writerIntervalMs = 0;
        bool stale = false;
    };

    // One look at the heartbeats beside boardPath: one listing of its folder.
    // nowMs is this copy's monotonic clock, nowLocal its local time (only shown
    // to the user), intervalMs its own refresh interval. A heartbeat is stale
    // when it has not changed for three intervals (the longer of the reader's
    // and the one the writer declares). A change seen now happened after the
    // previous look, so it is dated to that look (at most one interval back): a
    // copy that stops is shown stale between two and three intervals after its
    // last beat. Returns false (nothing changes) when the folder cannot be
    // listed: a board without heartbeats or a share that is away.
    bool look(const QString& boardPath, qint64 nowMs, const QDateTime& nowLocal, qint64 intervalMs);

    // The heartbeat of user beside boardPath as last looked at; none when the
    // user has none (an older copy, a clean exit): never stale.
    std::optional<Seen> seen(const QString& boardPath, const QString& userName) const;
    bool isStale(const QString& boardPath, const QString& userName) const;

private:
    struct Board {
        qint64 lastLookMs = -1;
        QHash<QString, Seen> users;
    };
    QHash<QString, Board> m_boards;
};

// The tooltip of a stale row's login mark: "応答がありません（最終確認 hh:mm）".
QString staleTooltip(const QDateTime& lastChangeLocal);
