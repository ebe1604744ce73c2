/*
 * Declares a QtTest test class whose private slots QTest runs one after another in the order
 * declared; each slot ending in _data fills the rows for the slot of the same name without that
 * suffix, and that slot then runs once per row.
 */
#pragma once

#include <QObject>

/* Q_OBJECT has moc list the slots, which is how QtTest finds them; the class holds no state of its
   own between tests. */
class TestBoardAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingBoard();
    void fiftyRowsReadAndWrittenWhole_data();
    void fiftyRowsReadAndWrittenWhole();
    void waitRestoreOrDamaged_data();
    void waitRestoreOrDamaged();
    void lineCutShortIsReadAgain();
    void halfWrittenBoardWaitedFor_data();
    void halfWrittenBoardWaitedFor();
    void boardLeftAsideIsPutBack_data();
    void boardLeftAsideIsPutBack();
    void unchangedRowsKeepTheirBytes();
    void leftTemporariesAreSweptByTheSharesClock();
    void missingForAMomentWhileClaimed_data();
    void missingForAMomentWhileClaimed();
    void rewrittenBetweenReadAndWrite_data();
    void rewrittenBetweenReadAndWrite();
    void damagedBoardNeverWrittenBack_data();
    void damagedBoardNeverWrittenBack();
    void separatorRowsUntouched_data();
    void separatorRowsUntouched();
    void personInTwoRows();
    void loginAndLogout_data();
    void loginAndLogout();
    void onlyShownAndLoggedInBoards();
    void readOnlyBoardNotWritten();
    void nestedCycleOnSameBoardRefused();
    void cycleWaitsOffTheWindowThread();
    void boardTableReloadedDuringCycle();
    void boardReachedThroughLinks();
    void ikifileWriteKeepsBackup();
    void claimHeldByAnotherCopyIsSaidSo();
    void boardList_data();
    void boardList();
};
