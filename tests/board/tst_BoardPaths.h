#pragma once

#include <QObject>

// Which paths of a board list this copy uses, and what a rewrite leaves behind.
class TestBoardPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pathsJudged_data();
    void pathsJudged();
    void privateFileOutsideTheListsFolder_data();
    void privateFileOutsideTheListsFolder();
    void rewriteKeepsPermissionBits_data();
    void rewriteKeepsPermissionBits();
    void fileThatIsNoBoardNotRewritten_data();
    void fileThatIsNoBoardNotRewritten();
};
