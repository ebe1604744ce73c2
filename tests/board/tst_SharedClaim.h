/*
 * Declares the Qt Test case for the shared claim; Qt Test runs each slot ending in _data first to
 * fill the data table of the slot with the same name, and that slot then runs once per row.
 */
#pragma once

#include <QObject>

/* Q_OBJECT and the private Q_SLOTS section let QTest find these slots through the meta-object and
   call them in the order declared. */
class TestSharedClaim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exclusive_data();
    void exclusive();
    void briefClaimUndescribed_data();
    void briefClaimUndescribed();
    void undescribedClaimTakenOverWhenStale_data();
    void undescribedClaimTakenOverWhenStale();
    void leftBehindClaimIsTaken_data();
    void leftBehindClaimIsTaken();
    void liveClaimOfAnotherMachineIsKept_data();
    void liveClaimOfAnotherMachineIsKept();
    /* A slot with no _data partner, like this one, runs once with no rows. */
    void claimBeingMadeIsKept();
    void releaseLeavesAnotherHoldersClaim();
    void leftBehindBreakerDoesNotBlock_data();
    void leftBehindBreakerDoesNotBlock();
    void liveBreakerIsLeftAlone();
    void twoBreakers_data();
    void twoBreakers();
    void unwritableFolder();
    void replaceKeepsPreviousAndWaitsForBusyTarget_data();
    void replaceKeepsPreviousAndWaitsForBusyTarget();
    void claimStaysAliveWhileABusyWriteRetries();
    void lateHolderFindsTheChange_data();
    void lateHolderFindsTheChange();
    void stoppedHolderNeverUndoesTheNewHolder_data();
    void stoppedHolderNeverUndoesTheNewHolder();
    void refreshLeavesAClaimBrokenMeanwhile();
    void claimAndLeftBreakerTakenInOneStaleAge();
    void leftoversSweptByTheSharesClock_data();
    void leftoversSweptByTheSharesClock();
};
