#pragma once

#include "board/BoardFile.h"
#include "core/IniFile.h"
#include "core/BoardRow.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "support/SharedPlace.h"
#include "support/TestContext.h"

#include <QTest>

#include <memory>

// Helpers shared by the board tests.
namespace BoardFixture {

inline BoardRow person(const QString& name, const QString& dest = QString(), const QString& login = QStringLiteral("0"))
{
    return {name, dest, login, QStringLiteral("06/01 08:00"), QStringLiteral("17:00"), QStringLiteral("123"),
            name + QStringLiteral("@example.jp")};
}

inline BoardRow separator(const QString& login = QStringLiteral("9"), const QString& name = QStringLiteral("区切り線"))
{
    return {name, QString(), login, QString(), QString(), QString(), QString()};
}

// Writes a board file as another program would, bypassing the protocol.
inline void writeRaw(const QString& path, const QByteArray& bytes)
{
    QCOMPARE(Fs::writeBytes(path, bytes), 0);
}

inline void writeRows(const QString& path, const QList<BoardRow>& rows)
{
    writeRaw(path, BoardFile::format(rows));
}

inline QList<BoardRow> rowsOf(const QString& path)
{
    return BoardFile::parse(Fs::readBytes(path)).rows;
}

// A user of the boards of a board list: the list, the boards it chose
// (settings 23 and 24, "2" for each board shown and logged in to), the user's
// name, extension and mail address.
inline void storeBoardUser(IniFile& ini, const QString& boardList, const QString& name,
                           const QString& chosen = QStringLiteral("22111111111111111111"))
{
    ini.store(19, boardList);
    ini.store(23, chosen);
    ini.store(24, chosen);
    ini.store(26, name);
    ini.store(27, QStringLiteral("101"));
    ini.store(28, QStringLiteral("yamada@example.jp"));
}

// A test user whose waits on shared files do not sleep.
inline std::unique_ptr<TestUser> quickUser()
{
    auto u = std::make_unique<TestUser>();
    u->ctx().board().waits.pause = [](int) {};
    return u;
}

} // namespace BoardFixture
