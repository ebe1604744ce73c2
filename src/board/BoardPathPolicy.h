#pragma once

#include <QString>
#include <QStringList>

// Which board file paths of a board list this copy may read and write. The
// board list is a shared file anybody can edit; a path in it must not make
// this copy rewrite, back up, claim or stand a heartbeat beside a file of the
// user's own elsewhere.
//
// - A board in the board list's folder, or in a folder below it (after links
//   are followed), is used.
// - A path that climbs with ".." (a path component, "/" and "\" alike) is
//   refused outright: it says one folder and means another.
// - Any other board is used only once this user has accepted that path; the
//   accepted paths are remembered in a small file of the program folder.
class BoardPathPolicy
{
public:
    enum class Verdict {
        InListFolder, // in the board list's folder or below it
        Accepted,     // elsewhere, accepted by this user before
        NotAccepted,  // elsewhere, not (yet) accepted
        Refused,      // climbs with ".."; never used
    };

    // listPath: the board list (setting 19); acceptedFile: the file of paths
    // this user accepted, read now (a missing or unreadable file: none).
    BoardPathPolicy(const QString& listPath, const QString& acceptedFile);

    Verdict judge(const QString& boardPath) const;
    static bool usable(Verdict v) { return v == Verdict::InListFolder || v == Verdict::Accepted; }

    // Remembers boardPath as accepted (the file is replaced whole). 0 or the
    // system error. A path that climbs is never remembered (EINVAL).
    int accept(const QString& boardPath);

    // A ".." component, with "\" taken as a separator too.
    static bool climbs(const QString& boardPath);
    // The path as this copy opens it and as it is named to the user: "\" as
    // "/", absolute, without "." components or doubled separators.
    static QString normalised(const QString& boardPath);

    const QStringList& acceptedPaths() const { return m_accepted; }

    // The name of the file of accepted paths in the program folder.
    static QString fileName() { return QStringLiteral("boardpaths.txt"); }

private:
    QString m_listFolder; // links followed; empty when there is no list
    QString m_acceptedFile;
    QStringList m_accepted;
};
