#pragma once

#include "common/TextScramble.h"

#include <QDateTime>
#include <QString>

// The messages waiting in the own "TIM" folder and their dispatch into the mail
// place when their send time has come.
//
// Each message goes out exactly once, even when the program dies mid-run: a
// due file is first renamed to a journal name ("~plj" + its name), its
// dispatch-stamped content is then written whole to a staging file in the mail
// place whose name no fetch pattern matches and no sweep of left-over
// temporary files clears ("~plq…"), a marker ("~pls" + its name) says
// the staging file is complete, and the staging file's rename to a free drop
// name is the one step that delivers. A run meeting a journal resumes it: with
// no marker it writes the staging file again; with the marker and the staging
// file gone, the rename happened and only the journal is cleared.
class ScheduledMail
{
public:
    struct RunResult
    {
        int delivered = 0;
        int error = 0; // errno of the step that stopped the run; 0 when it completed
        QString path; // the file whose operation failed
        QString message; // the scheduled name of the message that did not go out
        bool ok() const { return error == 0; }
    };

    // ownName: the sender's user name, which keeps staging names apart between senders.
    ScheduledMail(QString timFolder, QString rcvFolder, QString mailPlace, QString ownName,
        Scramble::KeySource keys = {});

    static QString nothingWaiting() { return QStringLiteral("99999999999999"); }

    // The smallest send time waiting (interrupted dispatches included), or nothingWaiting().
    QString next() const;

    // Delivers every waiting message whose send time is not later than now14
    // (14 digits), in name order, stamping each with sentAt ("yyyy/MM/dd HH:mm:ss").
    // Stops at the first failure; what is left stays waiting for the next run.
    RunResult dispatchDue(const QString& now14, const QString& sentAt);

    // Takes a waiting message (its scheduled name) out of "TIM", also one whose
    // dispatch stopped half way: its staging file in the mail place goes too.
    // 0 when removed; ENOENT when it had gone out already; another errno when
    // its staging file could not be removed (then nothing changed).
    int remove(const QString& name) const;

    // The addressee in a scheduled file name: from character 15 to the first "." after it.
    static QString addresseeOf(const QString& fileName);
    static bool isScheduledName(const QString& fileName);
    // The scheduled name of a file of "TIM": its own, or that of the message
    // whose dispatch it journals; empty for any other file.
    static QString messageNameOf(const QString& fileName);
    // The send time of a scheduled name as "yyyy/mm/dd hh:mm:ss".
    static QString sendTimeText(const QString& name);

    // The file with its sending time replaced by sentAt; other lines unchanged.
    QByteArray stamped(const QByteArray& bytes, const QString& sentAt, bool* receipt,
        int* mailId) const;

private:
    int dispatchOne(const QString& name, const QString& sentAt, RunResult& result);
    // The staging file of a message in the mail place: its name now, and the
    // one an earlier build used.
    QString stagingPath(const QString& name) const;
    QString earlierStagingPath(const QString& name) const;

    QString m_tim;
    QString m_rcv;
    QString m_mailPlace;
    QString m_ownName;
    Scramble::KeySource m_keys;
};

class AppContext;

// The store of the user's own program folder and mail place.
ScheduledMail scheduledMailOf(const AppContext& ctx);

// The earliest waiting send time, kept in the context.
QString TimerMail_Next(const AppContext& ctx);

// After a failed run the next one waits this long, so a share that is down is
// not tried at every tick.
inline constexpr int DispatchRetrySeconds = 30;

// A failed dispatch run, kept by the caller between checks: what was reported
// (reported once until a run completes) and when the next run may start.
struct DispatchFailure
{
    QString reported;
    QDateTime retryAt;
};

// The due check: when the earliest send time has come, dispatches what is due,
// reports a failure ("(TimerMail_Send)", the message's file in "TIM" and a line
// naming its addressee and send time) once (the same failure again stays
// silent until a run completes) and recomputes the earliest send time after a
// complete run. True when a run took place.
bool TimerMail_Check(AppContext& ctx, DispatchFailure& failure);
